// The version-1 body reader, behind the six header bytes of a supported file
// and through the program's loader. The first input byte picks the way the
// file is taken in (its high bit: mapped) and an allocation point to fail
// (its low seven bits; 127: none), so that the reader's recovery is fuzzed as well.
#include "FuzzSupport.h"

#include "base/ConversionError.h"

#include <new>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

constexpr std::uint8_t kMappedBit = 0x80;
constexpr std::uint8_t kNoInjection = 0x7F;
const std::string kSignedHeader("\x03kvf\x01\x00", 6);

struct Read {
    Store store;
    SourceReading reading;
    bool loaded = false;
    bool captionsRefused = false; // more generated captions than memory allows
    bool streamRefused = false;   // the file could not be taken into memory
    bool injected = false;        // the chosen allocation point was reached
};

void read(Read& result, const std::string& file, SourceWay way, std::int64_t failAt) {
    clearAllocationPointCounter();
    failAllocationAfter(failAt);
    try {
        result.reading = loadSource(result.store, file, way);
        result.loaded = !result.reading.refusal;
    } catch (const std::bad_alloc&) {
        result.captionsRefused = true;
    } catch (const ConversionError& error) {
        require(std::string_view(error.what()) == kTextOutOfMemoryExpanding,
                "taking the file in fails only for memory");
        result.streamRefused = true;
    }
    failAllocationAfter(-1);
    result.injected = failAt >= 0 && allocationPointsPassed() > failAt;
    require(result.loaded || result.streamRefused || result.captionsRefused,
            "a supported header is never refused");
}

std::string generatedCaption(std::size_t number) { return "Project " + std::to_string(number); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pinMemoryBudget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view body = asBytes(data + 1, size - 1);
    const std::string file = kSignedHeader + std::string(body);
    const SourceWay way = (data[0] & kMappedBit) != 0 ? SourceWay::Mapped : SourceWay::Read;
    const std::uint8_t failAt = data[0] & ~kMappedBit;

    Read plain;
    read(plain, file, way, -1);
    require(!plain.streamRefused, "a small file is taken in");
    require(!plain.reading.recovered, "no recovery when nothing fails");
    require(plain.store.entries.size() * 24 + 4 <= body.size() || plain.store.entries.empty(),
            "every entry stands on 24 bytes of its own");
    if (!plain.captionsRefused)
        for (const Entry& entry : plain.store.entries)
            require(entry.project <= 0 ||
                        static_cast<std::size_t>(entry.project) <= plain.store.projectCount(),
                    "every project number in use has a project");
    {
        Read otherWay;
        read(otherWay, file, way == SourceWay::Mapped ? SourceWay::Read : SourceWay::Mapped, -1);
        require(otherWay.captionsRefused == plain.captionsRefused &&
                    sameStore(otherWay.store, plain.store),
                "a mapped file and a file read into memory give the same store");
    }

    if (failAt == kNoInjection)
        return 0;
    Read failing;
    read(failing, file, way, failAt);
    const bool recovered = failing.reading.recovered;
    const Store& kept = failing.store;
    if (!failing.injected) {
        require(!recovered && !failing.streamRefused &&
                    failing.captionsRefused == plain.captionsRefused &&
                    sameStore(kept, plain.store),
                "an injection that is never reached changes nothing");
        return 0;
    }
    if (failing.streamRefused) {
        // Nothing is read from a file that could not be taken in.
        require(way == SourceWay::Read, "a mapped file is not copied");
        require(!recovered && kept.entries.empty() && kept.projects.empty(),
                "a file that was not taken in is not read");
        return 0;
    }
    // A failure while reading is a recovery that keeps what was read; a failure
    // while generating captions leaves the reader unrecovered, after everything was read.
    require(recovered || failing.captionsRefused, "an injected failure is not lost");
    if (!recovered)
        require(kept.entries.size() == plain.store.entries.size(),
                "captions are generated only after every entry was read");
    require(kept.entries.size() <= plain.store.entries.size(), "no entry is invented");
    for (std::size_t index = 0; index < kept.entries.size(); ++index)
        require(sameEntry(kept.entries[index], plain.store.entries[index]),
                "the entries read before the failure are kept unchanged");
    for (std::size_t index = 0; index < kept.projects.size(); ++index)
        require((index < plain.store.projects.size() &&
                 kept.projects[index].caption == plain.store.projects[index].caption) ||
                    kept.projects[index].caption == generatedCaption(index + 1),
                "each project is one read from the file or a generated one");
    if (!failing.captionsRefused)
        for (const Entry& entry : kept.entries)
            require(entry.project <= 0 ||
                        static_cast<std::size_t>(entry.project) <= kept.projectCount(),
                    "every project number in use has a project after a failure too");
    return 0;
}
