// The version-1 body reader alone. The first input byte picks an allocation
// point to fail (255: none), so that the reader's recovery is fuzzed as well.
#include "FuzzSupport.h"

#include "Version1Reader.h"

#include <new>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

constexpr std::uint8_t kNoInjection = 255;

struct Read {
    Store store;
    RecordingNotifier notifier;
    bool captionsRefused = false; // more generated captions than memory allows
    bool injected = false;        // the chosen allocation point was reached
};

void read(Read& result, std::string_view body, std::int64_t failAt) {
    MemoryStream stream;
    stream.loadFromBytes(body);
    clearAllocationPointCounter();
    failAllocationAfter(failAt);
    try {
        readVersion1Body(result.store, result.notifier, stream);
    } catch (const std::bad_alloc&) {
        result.captionsRefused = true;
    }
    failAllocationAfter(-1);
    result.injected = failAt >= 0 && allocationPointsPassed() > failAt;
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

    Read plain;
    read(plain, body, -1);
    require(plain.notifier.messages.empty(), "no message when nothing fails");
    require(plain.store.itemList.size() * 24 + 4 <= body.size() || plain.store.itemList.empty(),
            "every entry stands on 24 bytes of its own");
    if (!plain.captionsRefused)
        for (const Entry& item : plain.store.itemList)
            require(item.project <= 0 ||
                        static_cast<std::size_t>(item.project) <= plain.store.projectList.size(),
                    "every project number in use has a project");

    if (data[0] == kNoInjection)
        return 0;
    Read failing;
    read(failing, body, data[0]);
    const auto& messages = failing.notifier.messages;
    if (!failing.injected) {
        require(messages.empty() && failing.store.itemList.size() == plain.store.itemList.size() &&
                    failing.store.projectList.size() == plain.store.projectList.size(),
                "an injection that is never reached changes nothing");
        return 0;
    }
    // A failure while reading is told once and keeps what was read; a failure
    // while generating captions leaves the reader untold, after everything was read.
    require(messages.size() <= 1, "at most one recovery message");
    require(!messages.empty() || failing.captionsRefused, "an injected failure is not lost");
    if (messages.empty())
        require(failing.store.itemList.size() == plain.store.itemList.size(),
                "captions are generated only after every entry was read");
    else
        require(messages[0].first == MessageKind::Recovery && messages[0].second == kTextRecovery,
                "the recovery message");
    const Store& kept = failing.store;
    require(kept.itemList.size() <= plain.store.itemList.size(), "no entry is invented");
    for (std::size_t index = 0; index < kept.itemList.size(); ++index)
        require(sameEntry(kept.itemList[index], plain.store.itemList[index]),
                "the entries read before the failure are kept unchanged");
    for (std::size_t index = 0; index < kept.projectList.size(); ++index)
        require((index < plain.store.projectList.size() &&
                 kept.projectList[index].caption == plain.store.projectList[index].caption) ||
                    kept.projectList[index].caption == generatedCaption(index + 1),
                "each project is one read from the file or a generated one");
    if (!failing.captionsRefused)
        for (const Entry& item : kept.itemList)
            require(item.project <= 0 ||
                        static_cast<std::size_t>(item.project) <= kept.projectList.size(),
                    "every project number in use has a project after a failure too");
    return 0;
}
