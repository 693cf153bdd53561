// A whole conversion from source bytes to the target document, through the
// reader that the probe picks.
#include "FuzzSupport.h"

#include "KVError.h"
#include "TargetWriter.h"

#include <new>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

struct TConversion {
    bool Loaded = false;
    bool Failed = false; // captions beyond memory, or a time without a text
    std::string Document;
};

TConversion Convert(TKVStore& Store, std::string_view Bytes) {
    TConversion Result;
    TRecordingNotifier Notifier;
    try {
        Result.Loaded = LoadSourceBytes(Store, Notifier, Bytes);
        if (Result.Loaded)
            Result.Document = BuildTargetDocument(Store);
    } catch (const std::bad_alloc&) {
        Result.Failed = true;
    } catch (const TKVError& Error) {
        Require(std::string_view(Error.what()) == KTextInvalidFloat,
                "a document fails only for a time that has no text");
        Result.Failed = true;
    }
    // Without a memory failure the reader has nothing to recover from, and a
    // refusal is told exactly once.
    for (const auto& Message : Notifier.Messages)
        Require(Message.first == TMessageKind::Refusal, "only refusals are told");
    if (!Result.Failed)
        Require(Notifier.Messages.size() == (Result.Loaded ? 0u : 1u),
                "one message exactly for a refused file");
    return Result;
}

// Cutting the data off can only lose what stood after the cut: the entries of
// the cut copy are the first entries of the whole, and only the last of them
// may have lost its comment.
void CheckCutCopy(const TKVStore& Whole, const TConversion& WholeResult, const TKVStore& Cut,
                  const TConversion& CutResult) {
    Require(Cut.ItemList.size() <= Whole.ItemList.size(),
            "a cut-off copy yields no more entries than the whole file");
    for (std::size_t Index = 0; Index < Cut.ItemList.size(); ++Index) {
        const bool Last = Index + 1 == Cut.ItemList.size();
        Require(Last ? SameFixedFields(Cut.ItemList[Index], Whole.ItemList[Index]) &&
                           (Cut.ItemList[Index].Comment.empty() ||
                            Cut.ItemList[Index].Comment == Whole.ItemList[Index].Comment)
                     : SameEntry(Cut.ItemList[Index], Whole.ItemList[Index]),
                "a cut-off copy keeps the entries before the cut");
    }
    if (!WholeResult.Failed && !CutResult.Failed)
        Require(Cut.ProjectList.size() <= Whole.ProjectList.size(),
                "a cut-off copy yields no more projects than the whole file");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PinMemoryBudget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes = AsBytes(Data, Size);
    TKVStore Store;
    const TConversion Whole = Convert(Store, Bytes);
    if (!Whole.Document.empty() || (Whole.Loaded && !Whole.Failed)) {
        Require(Whole.Document.starts_with(KHead), "the document begins with the head");
        Require(Whole.Document.ends_with(KTail), "the document ends with </kvx>");
    }
    if (Size == 0)
        return 0;

    TKVStore Other;
    for (const std::size_t CutSize : {Size / 2, Size - 1}) {
        const TConversion Cut = Convert(Other, Bytes.substr(0, CutSize));
        CheckCutCopy(Store, Whole, Other, Cut);
    }
    // A store that held another file converts the same as a fresh one.
    const TConversion Again = Convert(Other, Bytes);
    Require(Again.Loaded == Whole.Loaded && Again.Failed == Whole.Failed &&
                Again.Document == Whole.Document,
            "a second conversion in the same store gives the same document");
    return 0;
}
