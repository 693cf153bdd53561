#include "TargetWriter.h"

#include "AllocationHook.h"
#include "FileAccess.h"
#include "KVError.h"
#include "MemoryPages.h"
#include "Parallel.h"
#include "Timestamp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace kvconv {

namespace {

constexpr std::string_view KHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
constexpr std::string_view KTail = "</data>\r\n</kvx>";
constexpr std::string_view KItemStart = "<item starttime=\"";
constexpr std::string_view KItemMiddle = "\" endtime=\"";
constexpr std::string_view KItemHeadEnd = "\">\r\n";
constexpr std::string_view KEmptyComment = "<comment/>";
constexpr std::string_view KCommentStart = "<comment><![CDATA[";
constexpr std::string_view KCommentEnd = "]]></comment>";
constexpr std::string_view KItemEnd = "\r\n</item>\r\n";
constexpr std::string_view KProjectStart = "<project caption=\"";
constexpr std::string_view KProjectDefault = "\" default=\"1\">\r\n";
constexpr std::string_view KProjectPlain = "\">\r\n";
constexpr std::string_view KProjectEnd = "</project>\r\n";

// A piece of the document under construction. It grows as needed and is
// handed on whole, so that neither many small writes nor many small
// reallocations happen; kept small enough to lie in the processor's cache
// when the system copies it away.
class TDocumentOutput {
public:
    TDocumentOutput() { Grow(KInitialCapacity); }

    // Room for Count more bytes; Advance() then takes what was written.
    char* Room(std::size_t Count) {
        if (Capacity - Used < Count)
            Grow(Used + Count);
        return Buffer.get() + Used;
    }
    void Advance(std::size_t Count) { Used += Count; }

    void Append(std::string_view Bytes) {
        std::memcpy(Room(Bytes.size()), Bytes.data(), Bytes.size());
        Used += Bytes.size();
    }

    const char* Data() const { return Buffer.get(); }
    std::size_t Size() const { return Used; }
    void Clear() { Used = 0; }

private:
    static constexpr std::size_t KInitialCapacity = std::size_t(1) << 19;

    void Grow(std::size_t Needed) {
        AllocationPoint();
        const std::size_t NewCapacity = std::max(Needed, 2 * Capacity);
        std::unique_ptr<char[]> Grown(new char[NewCapacity]);
        if (Used > 0)
            std::memcpy(Grown.get(), Buffer.get(), Used);
        Buffer = std::move(Grown);
        Capacity = NewCapacity;
    }

    std::unique_ptr<char[]> Buffer;
    std::size_t Capacity = 0;
    std::size_t Used = 0;
};

// Where the finished pieces go, in document order.
class TDocumentSink {
public:
    virtual ~TDocumentSink() = default;
    virtual void Deliver(const char* Data, std::size_t Count) = 0;
};

class TFileSink final : public TDocumentSink {
public:
    explicit TFileSink(TTargetFile& File) : File(File) {}
    void Deliver(const char* Data, std::size_t Count) override { File.Write(Data, Count); }

private:
    TTargetFile& File;
};

class TStringSink final : public TDocumentSink {
public:
    explicit TStringSink(std::string& Text) : Text(Text) {}
    void Deliver(const char* Data, std::size_t Count) override {
        AllocationPoint();
        Text.append(Data, Count);
    }

private:
    std::string& Text;
};

char* Put(char* Out, std::string_view Bytes) {
    std::memcpy(Out, Bytes.data(), Bytes.size());
    return Out + Bytes.size();
}

void PutItem(TDocumentOutput& Output, TTimestampWriter& Times, const TKVListItem& Item) {
    constexpr std::size_t KHeadRoom = KItemStart.size() + KItemMiddle.size() + KItemHeadEnd.size() +
                                      2 * KMaxTimestampLength + KCommentStart.size() +
                                      KEmptyComment.size() + KItemEnd.size();
    char* const Start = Output.Room(KHeadRoom);
    char* Cursor = Put(Start, KItemStart);
    Cursor += Times.Write(Item.StartTime, Cursor);
    Cursor = Put(Cursor, KItemMiddle);
    Cursor += Times.Write(Item.EndTime, Cursor);
    Cursor = Put(Cursor, KItemHeadEnd);
    if (Item.Comment.empty()) {
        Cursor = Put(Cursor, KEmptyComment);
        Cursor = Put(Cursor, KItemEnd);
        Output.Advance(static_cast<std::size_t>(Cursor - Start));
        return;
    }
    Cursor = Put(Cursor, KCommentStart);
    Output.Advance(static_cast<std::size_t>(Cursor - Start));
    Output.Append(Item.Comment);
    Output.Append(KCommentEnd);
    Output.Append(KItemEnd);
}

// The entries in document order: those of project 0, then those of project 1,
// 2 and so on, each group in ItemList order. One counting pass replaces a scan
// of all entries per project. Entries of no listed project are left out.
class TProjectGroups {
public:
    explicit TProjectGroups(const TKVStore& Store) : ProjectCount(Store.ProjectList.size()) {
        const tTKVList& Items = Store.ItemList;
        // Large lists are counted and sorted in parts, one per thread; each
        // part's entries then follow those of the parts before it in every group.
        const std::size_t Parts = ThreadsFor(Items.size(), KEntriesPerPart);
        std::vector<std::vector<std::size_t>> Counts(Parts);
        // Whether a part's entries are all written and already in document
        // order (as a legacy file's always are); its first and last project.
        // One byte each: the parts set them at the same time, and the bits of
        // a vector<bool> share words.
        std::vector<unsigned char> PartInOrder(Parts, 1);
        std::vector<std::int32_t> FirstProject(Parts, 0);
        std::vector<std::int32_t> LastProject(Parts, 0);
        auto PartBegin = [&](std::size_t Part) { return Items.size() * Part / Parts; };
        // Each entry's group (or -1 for none), so that sorting need not read
        // the entries a second time.
        AllocationPoint();
        const std::unique_ptr<std::int32_t[]> Slots(new std::int32_t[Items.size()]);
        RunInParallel(Parts, [&](std::size_t Part) {
            std::vector<std::size_t>& Count = Counts[Part];
            AllocationPoint();
            Count.assign(ProjectCount + 1, 0);
            bool InOrder = true;
            const std::size_t Begin = PartBegin(Part);
            const std::size_t End = PartBegin(Part + 1);
            std::int32_t Previous = Begin < End ? Items[Begin].Project : 0;
            for (std::size_t Index = Begin; Index < End; ++Index) {
                // One entry to a cache line, read in order: fetched well ahead,
                // as the processor's own fetching stops at every page.
                if (End - Index > KCountAhead)
                    __builtin_prefetch(&Items[Index + KCountAhead]);
                const TKVListItem& Item = Items[Index];
                if (!IsWritten(Item)) {
                    Slots[Index] = -1;
                    InOrder = false;
                    continue;
                }
                Slots[Index] = Item.Project;
                // Checked before anything is written, so that a bad time leaves every file alone.
                if (!IsTimestampFormattable(Item.StartTime) ||
                    !IsTimestampFormattable(Item.EndTime))
                    throw TKVError(KTextInvalidFloat);
                ++Count[static_cast<std::size_t>(Item.Project)];
                InOrder = InOrder && Item.Project >= Previous;
                Previous = Item.Project;
            }
            PartInOrder[Part] = InOrder ? 1 : 0;
            if (Begin < End) {
                FirstProject[Part] = Items[Begin].Project;
                LastProject[Part] = Items[End - 1].Project;
            }
        });
        AllocationPoint();
        GroupStart.assign(ProjectCount + 2, 0);
        // Each part's count becomes the place where its next entry of the group goes.
        std::size_t Written = 0;
        for (std::size_t Project = 0; Project <= ProjectCount; ++Project) {
            GroupStart[Project] = Written;
            for (std::vector<std::size_t>& Count : Counts) {
                const std::size_t InPart = Count[Project];
                Count[Project] = Written;
                Written += InPart;
            }
        }
        GroupStart[ProjectCount + 1] = Written;
        // Entries already in document order are written as they stand.
        bool InOrder = true;
        std::int32_t LastSoFar = 0;
        for (std::size_t Part = 0; Part < Parts; ++Part) {
            if (PartBegin(Part) == PartBegin(Part + 1))
                continue;
            InOrder = InOrder && PartInOrder[Part] != 0 && LastSoFar <= FirstProject[Part];
            LastSoFar = LastProject[Part];
        }
        if (InOrder) {
            Listed = Items.data();
            return;
        }
        // Left unset until each part puts its entries in place, so that the
        // parts also share the work of backing it with fresh pages.
        AllocationPoint();
        Ordered.reset(new const TKVListItem*[Written]);
        AdviseLargePages(Ordered.get(), Written * sizeof(Ordered[0]));
        RunInParallel(Parts, [&](std::size_t Part) {
            std::vector<std::size_t>& Next = Counts[Part];
            for (std::size_t Index = PartBegin(Part); Index < PartBegin(Part + 1); ++Index) {
                const std::int32_t Slot = Slots[Index];
                if (Slot >= 0)
                    Ordered[Next[static_cast<std::size_t>(Slot)]++] = &Items[Index];
            }
        });
    }

    std::size_t Projects() const { return ProjectCount; }
    std::size_t GroupBegin(std::size_t Project) const { return GroupStart[Project]; }
    std::size_t GroupEnd(std::size_t Project) const { return GroupStart[Project + 1]; }

    // Entries Begin to End (exclusive) in document order.
    void WriteEntries(TDocumentOutput& Output, TTimestampWriter& Times, std::size_t Begin,
                      std::size_t End) const {
        for (std::size_t Index = Begin; Index < End; ++Index) {
            // A group's entries lie scattered over the whole store, so waiting
            // for memory would dominate: fetch the entries ahead (the fields
            // written reach into a second cache line), and the first and last
            // bytes of their comments once the entries have arrived. Fetching
            // runs on across the ends of groups and pieces alike.
            if (Index + KPrefetchEntries < Size()) {
                const TKVListItem* Ahead = Entry(Index + KPrefetchEntries);
                __builtin_prefetch(Ahead);
                __builtin_prefetch(reinterpret_cast<const char*>(&Ahead->Comment + 1) - 1);
            }
            if (Index + KPrefetchComments < Size()) {
                const TKVString& Ahead = Entry(Index + KPrefetchComments)->Comment;
                __builtin_prefetch(Ahead.data());
                __builtin_prefetch(Ahead.data() + Ahead.size());
            }
            PutItem(Output, Times, *Entry(Index));
        }
    }

private:
    bool IsWritten(const TKVListItem& Item) const {
        return Item.Project >= 0 && static_cast<std::size_t>(Item.Project) <= ProjectCount;
    }

    std::size_t Size() const { return GroupStart[ProjectCount + 1]; }
    const TKVListItem* Entry(std::size_t Index) const {
        return Listed != nullptr ? Listed + Index : Ordered[Index];
    }

    static constexpr std::size_t KPrefetchEntries = 16;
    static constexpr std::size_t KPrefetchComments = 8;
    static constexpr std::size_t KEntriesPerPart = std::size_t(1) << 16;
    static constexpr std::size_t KCountAhead = 32;

    std::size_t ProjectCount;
    std::vector<std::size_t> GroupStart;
    std::unique_ptr<const TKVListItem*[]> Ordered;
    // The store's own list where that is already in document order; Ordered then stays empty.
    const TKVListItem* Listed = nullptr;
};

// One piece of the document: from entry FirstEntry of project FirstProject up
// to entry EndEntry (exclusive) of project LastProject, entries counted in
// document order. A piece that begins at the start of a group carries the
// group's project element head, one that ends at its end carries its close;
// a group is only ever cut between two of its entries.
struct TPiece {
    std::size_t FirstProject = 0;
    std::size_t FirstEntry = 0;
    std::size_t LastProject = 0;
    std::size_t EndEntry = 0;
};

// Cuts the document into pieces of about the same size, so that they can be
// formatted apart and written in order.
std::vector<TPiece> CutDocument(const TProjectGroups& Groups) {
    // Rough sizes: an entry's element takes about three times a project's head and close.
    constexpr std::size_t KEntryUnits = 3;
    constexpr std::size_t KProjectUnits = 1;
    constexpr std::size_t KPieceUnits = 12288;
    std::vector<TPiece> Pieces;
    TPiece Piece;
    std::size_t Units = 0;
    auto Cut = [&](std::size_t Project, std::size_t Entry, std::size_t NextProject) {
        Piece.LastProject = Project;
        Piece.EndEntry = Entry;
        AllocationPoint();
        Pieces.push_back(Piece);
        Piece.FirstProject = NextProject;
        Piece.FirstEntry = Entry;
        Units = 0;
    };
    for (std::size_t Project = 0; Project <= Groups.Projects(); ++Project) {
        if (Project > 0) {
            if (Units >= KPieceUnits)
                Cut(Project - 1, Groups.GroupBegin(Project), Project);
            Units += KProjectUnits;
        }
        std::size_t Entry = Groups.GroupBegin(Project);
        const std::size_t End = Groups.GroupEnd(Project);
        for (;;) {
            const std::size_t Room = Units < KPieceUnits ? (KPieceUnits - Units) / KEntryUnits : 0;
            const std::size_t Take = std::max<std::size_t>(Room, 1);
            if (End - Entry <= Take) {
                Units += (End - Entry) * KEntryUnits;
                break;
            }
            Entry += Take;
            Cut(Project, Entry, Project);
        }
    }
    Cut(Groups.Projects(), Groups.GroupEnd(Groups.Projects()), 0);
    return Pieces;
}

void FormatPiece(const TKVStore& Store, const TProjectGroups& Groups, const TPiece& Piece,
                 bool IsFirst, bool IsLast, TDocumentOutput& Output, TTimestampWriter& Times) {
    if (IsFirst)
        Output.Append(KHead);
    for (std::size_t Project = Piece.FirstProject; Project <= Piece.LastProject; ++Project) {
        const std::size_t Begin =
            Project == Piece.FirstProject ? Piece.FirstEntry : Groups.GroupBegin(Project);
        const std::size_t End =
            Project == Piece.LastProject ? Piece.EndEntry : Groups.GroupEnd(Project);
        if (Project > 0 && Begin == Groups.GroupBegin(Project)) {
            Output.Append(KProjectStart);
            Output.Append(Store.ProjectList[Project - 1].Caption);
            const bool IsDefault = Store.DefaultProject > 0 &&
                                   static_cast<std::size_t>(Store.DefaultProject) == Project;
            Output.Append(IsDefault ? KProjectDefault : KProjectPlain);
        }
        Groups.WriteEntries(Output, Times, Begin, End);
        if (Project > 0 && End == Groups.GroupEnd(Project))
            Output.Append(KProjectEnd);
    }
    if (IsLast)
        Output.Append(KTail);
}

// A second thread pays off only from a few pieces on.
constexpr std::size_t KPiecesPerThread = 4;

// The turn to deliver, passed from piece to piece. A thread whose turn is
// near watches for it rather than sleeping: being woken by the system costs
// more than the wait itself, which is about the time that the system takes
// to copy one piece. Between looks it yields, so that a thread it waits for
// on the same processor goes on; only past a while does it sleep. (Sleeping
// uses a lock and condition of its own: the library's waiting on atomics of
// this compiler generation can miss a wake-up where it has no futex.)
class TTurns {
public:
    // False when the work has failed and the turn will not come.
    bool WaitFor(std::size_t Index) {
        const auto Until = std::chrono::steady_clock::now() + KWatchTime;
        for (unsigned Look = 1;; ++Look) {
            const std::size_t Current = Next.load();
            if (Current == Index)
                return true;
            if (Current == KFailed)
                return false;
            if (Look % 16 == 0 && std::chrono::steady_clock::now() > Until)
                break;
            std::this_thread::yield();
        }
        std::unique_lock<std::mutex> Guard(Lock);
        // Counted before Next is looked at again, so that a change made after
        // this look finds a sleeper to wake.
        Sleepers.fetch_add(1);
        Woken.wait(Guard, [&] {
            const std::size_t Current = Next.load();
            return Current == Index || Current == KFailed;
        });
        Sleepers.fetch_sub(1);
        return Next.load() == Index;
    }
    // Once failed, the turns stop for good.
    void Pass(std::size_t Index) {
        std::size_t Expected = Index;
        Next.compare_exchange_strong(Expected, Index + 1);
        WakeSleepers();
    }
    void Fail() {
        Next.store(KFailed);
        WakeSleepers();
    }

private:
    static constexpr std::size_t KFailed = SIZE_MAX;
    static constexpr std::chrono::microseconds KWatchTime{300};

    void WakeSleepers() {
        if (Sleepers.load() == 0)
            return;
        // Taking the lock waits out a sleeper between its look and its sleep.
        { const std::lock_guard<std::mutex> Guard(Lock); }
        Woken.notify_all();
    }

    std::atomic<std::size_t> Next{0};
    std::atomic<unsigned> Sleepers{0};
    std::mutex Lock;
    std::condition_variable Woken;
};

// Each thread formats the next piece nobody has taken yet and then waits for
// its turn to deliver it: while one thread hands a piece to the system, the
// other is already formatting.
void WriteDocument(const TKVStore& Store, const TProjectGroups& Groups, TDocumentSink& Sink) {
    const std::vector<TPiece> Pieces = CutDocument(Groups);
    std::atomic<std::size_t> NextPiece{0};
    TTurns Turns;
    auto Work = [&](std::size_t) {
        try {
            TDocumentOutput Output;
            TTimestampWriter Times;
            for (;;) {
                const std::size_t Index = NextPiece.fetch_add(1);
                if (Index >= Pieces.size())
                    return;
                Output.Clear();
                FormatPiece(Store, Groups, Pieces[Index], Index == 0, Index + 1 == Pieces.size(),
                            Output, Times);
                if (!Turns.WaitFor(Index))
                    return;
                Sink.Deliver(Output.Data(), Output.Size());
                Turns.Pass(Index);
            }
        } catch (...) {
            Turns.Fail();
            throw;
        }
    };
    RunInParallel(ThreadsFor(Pieces.size(), KPiecesPerThread), Work);
}

} // namespace

void WriteTargetFile(const TKVStore& Store, const std::string& Path) {
    WriteTargetFile(Store, Path, [] {});
}

void WriteTargetFile(const TKVStore& Store, const std::string& Path,
                     const std::function<void()>& BeforeCommit) {
    const TProjectGroups Groups(Store);
    TTargetFile File(Path);
    TFileSink Sink(File);
    WriteDocument(Store, Groups, Sink);
    BeforeCommit();
    File.Commit();
}

std::string BuildTargetDocument(const TKVStore& Store) {
    const TProjectGroups Groups(Store);
    std::string Document;
    TStringSink Sink(Document);
    WriteDocument(Store, Groups, Sink);
    return Document;
}

void WriteItems(TMemoryStream& Stream, const tPKVList& List) {
    constexpr std::size_t KDeliverySize = std::size_t(1) << 16;
    TDocumentOutput Output;
    TTimestampWriter Times;
    for (const TKVListItem* Item : List) {
        PutItem(Output, Times, *Item);
        if (Output.Size() >= KDeliverySize) {
            Stream.Write(Output.Data(), static_cast<std::int64_t>(Output.Size()));
            Output.Clear();
        }
    }
    Stream.Write(Output.Data(), static_cast<std::int64_t>(Output.Size()));
}

} // namespace kvconv
