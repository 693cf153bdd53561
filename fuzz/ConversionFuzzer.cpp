// A whole conversion from source bytes to the target document, through the
// reader that the probe picks.
#include "FuzzSupport.h"

#include "KVError.h"
#include "TargetWriter.h"

#include <new>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

struct Conversion {
    bool loaded = false;
    bool failed = false; // captions beyond memory, or a time without a text
    std::string document;
};

Conversion convert(Store& store, std::string_view bytes) {
    Conversion result;
    RecordingNotifier notifier;
    try {
        result.loaded = loadSourceBytes(store, notifier, bytes);
        if (result.loaded)
            result.document = buildTargetDocument(store);
    } catch (const std::bad_alloc&) {
        result.failed = true;
    } catch (const ConversionError& error) {
        require(std::string_view(error.what()) == kTextInvalidFloat,
                "a document fails only for a time that has no text");
        result.failed = true;
    }
    // Without a memory failure the reader has nothing to recover from, and a
    // refusal is told exactly once.
    for (const auto& message : notifier.messages)
        require(message.first == MessageKind::Refusal, "only refusals are told");
    if (!result.failed)
        require(notifier.messages.size() == (result.loaded ? 0u : 1u),
                "one message exactly for a refused file");
    return result;
}

// Cutting the data off can only lose what stood after the cut: the entries of
// the cut copy are the first entries of the whole, and only the last of them
// may have lost its comment.
void checkCutCopy(const Store& whole, const Conversion& wholeResult, const Store& cut,
                  const Conversion& cutResult) {
    require(cut.itemList.size() <= whole.itemList.size(),
            "a cut-off copy yields no more entries than the whole file");
    for (std::size_t index = 0; index < cut.itemList.size(); ++index) {
        const bool last = index + 1 == cut.itemList.size();
        require(last ? sameFixedFields(cut.itemList[index], whole.itemList[index]) &&
                           (cut.itemList[index].comment.empty() ||
                            cut.itemList[index].comment == whole.itemList[index].comment)
                     : sameEntry(cut.itemList[index], whole.itemList[index]),
                "a cut-off copy keeps the entries before the cut");
    }
    if (!wholeResult.failed && !cutResult.failed)
        require(cut.projectList.size() <= whole.projectList.size(),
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
    const Conversion whole = convert(store, bytes);
    if (!whole.document.empty() || (whole.loaded && !whole.failed)) {
        require(whole.document.starts_with(kHead), "the document begins with the head");
        require(whole.document.ends_with(kTail), "the document ends with </kvx>");
    }
    if (size == 0)
        return 0;

    Store other;
    for (const std::size_t cutSize : {size / 2, size - 1}) {
        const Conversion cut = convert(other, bytes.substr(0, cutSize));
        checkCutCopy(store, whole, other, cut);
    }
    // A store that held another file converts the same as a fresh one.
    const Conversion again = convert(other, bytes);
    require(again.loaded == whole.loaded && again.failed == whole.failed &&
                again.document == whole.document,
            "a second conversion in the same store gives the same document");
    return 0;
}
