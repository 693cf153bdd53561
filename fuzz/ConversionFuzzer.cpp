// A whole conversion from source bytes to the target document, through the
// program's loader and the reader that its probe picks, on a mapped file and
// on a file read into memory.
#include "FuzzSupport.h"

#include "base/ConversionError.h"

#include <new>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

struct Conversion {
    bool loaded = false;
    bool failed = false; // captions beyond memory, or a time without a text
    std::string document;
};

Conversion convert(Store& store, std::string_view bytes, SourceWay way) {
    Conversion result;
    SourceReading reading;
    // Outlives every store that maps a source while it counts.
    static std::atomic<std::uint64_t> lostReads{0};
    const std::uint64_t lostBefore = lostReads.load();
    try {
        reading = loadSource(store, bytes, way, &lostReads);
        result.loaded = !reading.refusal;
        if (result.loaded)
            result.document = documentOf(store);
    } catch (const std::bad_alloc&) {
        result.failed = true;
    } catch (const ConversionError& error) {
        require(std::string_view(error.what()) == kTextInvalidFloat,
                "a document fails only for a time that has no text");
        result.failed = true;
    }
    require(lostReads.load() == lostBefore, "a source left alone reads without faults");
    // Without a memory failure the reader has nothing to recover from, and a
    // refusal is one of the header's and says why.
    require(!reading.recovered, "no recovery without a memory failure");
    require(!reading.refusal || ((reading.refusal.reason == Refusal::Reason::UnsupportedVersion ||
                                  reading.refusal.reason == Refusal::Reason::UnsupportedFormat) &&
                                 !reading.refusal.text.empty()),
            "a refused file is refused for its header, with a text");
    return result;
}

// Cutting the data off can only lose what stood after the cut: the entries of
// the cut copy are the first entries of the whole, and only the last of them
// may have lost its comment.
void checkCutCopy(const Store& whole, const Conversion& wholeResult, const Store& cut,
                  const Conversion& cutResult) {
    require(cut.entries.size() <= whole.entries.size(),
            "a cut-off copy yields no more entries than the whole file");
    for (std::size_t index = 0; index < cut.entries.size(); ++index) {
        const bool last = index + 1 == cut.entries.size();
        require(last ? sameFixedFields(cut.entries[index], whole.entries[index]) &&
                           (cut.entries[index].comment.empty() ||
                            cut.entries[index].comment == whole.entries[index].comment)
                     : sameEntry(cut.entries[index], whole.entries[index]),
                "a cut-off copy keeps the entries before the cut");
    }
    if (!wholeResult.failed && !cutResult.failed)
        require(cut.projectCount() <= whole.projectCount(),
                "a cut-off copy yields no more projects than the whole file");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pinMemoryBudget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = asBytes(data, size);
    Store store;
    const Conversion whole = convert(store, bytes, SourceWay::Mapped);
    if (!whole.document.empty() || (whole.loaded && !whole.failed)) {
        require(whole.document.starts_with(kHead), "the document begins with the head");
        require(whole.document.ends_with(kTail), "the document ends with </kvx>");
    }
    if (size == 0)
        return 0;

    // The cut copies are taken in both ways; the whole stays mapped meanwhile.
    Store other;
    const Conversion firstCut = convert(other, bytes.substr(0, size / 2), SourceWay::Read);
    checkCutCopy(store, whole, other, firstCut);
    const Conversion lastCut = convert(other, bytes.substr(0, size - 1), SourceWay::Mapped);
    checkCutCopy(store, whole, other, lastCut);
    // A store that held another file converts the same as a fresh one, and a
    // file read into memory the same as one mapped.
    const Conversion again = convert(other, bytes, SourceWay::Read);
    require(again.loaded == whole.loaded && again.failed == whole.failed &&
                again.document == whole.document,
            "a second conversion in the same store, the other way, gives the same document");
    require(sameStore(other, store), "both ways load the same store");
    return 0;
}
