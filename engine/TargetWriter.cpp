#include "TargetWriter.h"

#include "AllocationHook.h"
#include "FileAccess.h"
#include "KVError.h"
#include "Timestamp.h"

#include <cstring>
#include <memory>
#include <string_view>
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

// The document is produced in chunks and handed on chunk by chunk, so that
// neither many small writes nor many small reallocations happen. A chunk
// still lies in the processor's cache when the system copies it away: a
// chunk of a MiB measured clearly slower on a document of a million entries.
class TDocumentOutput {
public:
    static constexpr std::size_t KChunkSize = std::size_t(1) << 16;

    TDocumentOutput() : Chunk(new char[KChunkSize]) {}
    virtual ~TDocumentOutput() = default;

    // Room for Count (at most KChunkSize) bytes; Advance() then takes what was written.
    char* Room(std::size_t Count) {
        if (KChunkSize - Used < Count)
            Flush();
        return Chunk.get() + Used;
    }
    void Advance(std::size_t Count) { Used += Count; }

    void Append(std::string_view Bytes) {
        if (Bytes.size() > KChunkSize - Used) {
            Flush();
            if (Bytes.size() >= KChunkSize) {
                Deliver(Bytes.data(), Bytes.size());
                return;
            }
        }
        std::memcpy(Chunk.get() + Used, Bytes.data(), Bytes.size());
        Used += Bytes.size();
    }

    void Flush() {
        if (Used > 0)
            Deliver(Chunk.get(), Used);
        Used = 0;
    }

protected:
    virtual void Deliver(const char* Data, std::size_t Count) = 0;

private:
    std::unique_ptr<char[]> Chunk;
    std::size_t Used = 0;
};

class TFileOutput final : public TDocumentOutput {
public:
    explicit TFileOutput(TTargetFile& File) : File(File) {}

protected:
    void Deliver(const char* Data, std::size_t Count) override { File.Write(Data, Count); }

private:
    TTargetFile& File;
};

class TStringOutput final : public TDocumentOutput {
public:
    explicit TStringOutput(std::string& Text) : Text(Text) {}

protected:
    void Deliver(const char* Data, std::size_t Count) override {
        AllocationPoint();
        Text.append(Data, Count);
    }

private:
    std::string& Text;
};

class TStreamOutput final : public TDocumentOutput {
public:
    explicit TStreamOutput(TMemoryStream& Stream) : Stream(Stream) {}

protected:
    void Deliver(const char* Data, std::size_t Count) override {
        Stream.Write(Data, static_cast<std::int64_t>(Count));
    }

private:
    TMemoryStream& Stream;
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
    explicit TProjectGroups(const TKVStore& Store) {
        const std::size_t ProjectCount = Store.ProjectList.size();
        AllocationPoint();
        GroupStart.assign(ProjectCount + 2, 0);
        std::size_t Written = 0;
        for (const TKVListItem& Item : Store.ItemList) {
            if (!IsWritten(Item, ProjectCount))
                continue;
            // Checked before anything is written, so that a bad time leaves every file alone.
            if (!IsTimestampFormattable(Item.StartTime) || !IsTimestampFormattable(Item.EndTime))
                throw TKVError(KTextInvalidFloat);
            ++GroupStart[static_cast<std::size_t>(Item.Project) + 1];
            ++Written;
        }
        for (std::size_t Group = 1; Group < GroupStart.size(); ++Group)
            GroupStart[Group] += GroupStart[Group - 1];
        AllocationPoint();
        Ordered.reserve(Written);
        AdviseLargePages(Ordered.data(), Written * sizeof(Ordered[0]));
        Ordered.resize(Written);
        std::vector<std::size_t> Next(GroupStart.begin(), GroupStart.end() - 1);
        for (const TKVListItem& Item : Store.ItemList)
            if (IsWritten(Item, ProjectCount))
                Ordered[Next[static_cast<std::size_t>(Item.Project)]++] = &Item;
    }

    void WriteGroup(TDocumentOutput& Output, TTimestampWriter& Times, std::size_t Project) const {
        const std::size_t End = GroupStart[Project + 1];
        for (std::size_t Index = GroupStart[Project]; Index < End; ++Index) {
            // A group's entries lie scattered over the whole store, so waiting
            // for memory would dominate: fetch the entries ahead (the fields
            // written reach into a second cache line), and the first and last
            // bytes of their comments once the entries have arrived. The next
            // group follows in the same order, so fetching runs on into it.
            if (Index + KPrefetchEntries < Ordered.size()) {
                const TKVListItem* Ahead = Ordered[Index + KPrefetchEntries];
                __builtin_prefetch(Ahead);
                __builtin_prefetch(reinterpret_cast<const char*>(&Ahead->Comment + 1) - 1);
            }
            if (Index + KPrefetchComments < Ordered.size()) {
                const std::string& Ahead = Ordered[Index + KPrefetchComments]->Comment;
                __builtin_prefetch(Ahead.data());
                __builtin_prefetch(Ahead.data() + Ahead.size());
            }
            PutItem(Output, Times, *Ordered[Index]);
        }
    }

private:
    static bool IsWritten(const TKVListItem& Item, std::size_t ProjectCount) {
        return Item.Project >= 0 && static_cast<std::size_t>(Item.Project) <= ProjectCount;
    }

    static constexpr std::size_t KPrefetchEntries = 16;
    static constexpr std::size_t KPrefetchComments = 8;

    std::vector<std::size_t> GroupStart;
    std::vector<const TKVListItem*> Ordered;
};

void WriteDocument(const TKVStore& Store, const TProjectGroups& Groups, TDocumentOutput& Output) {
    TTimestampWriter Times;
    Output.Append(KHead);
    Groups.WriteGroup(Output, Times, 0);
    const std::size_t ProjectCount = Store.ProjectList.size();
    for (std::size_t Number = 1; Number <= ProjectCount; ++Number) {
        Output.Append(KProjectStart);
        Output.Append(Store.ProjectList[Number - 1].Caption);
        const bool IsDefault =
            Store.DefaultProject > 0 && static_cast<std::size_t>(Store.DefaultProject) == Number;
        Output.Append(IsDefault ? KProjectDefault : KProjectPlain);
        Groups.WriteGroup(Output, Times, Number);
        Output.Append(KProjectEnd);
    }
    Output.Append(KTail);
    Output.Flush();
}

} // namespace

void WriteTargetFile(const TKVStore& Store, const std::string& Path) {
    const TProjectGroups Groups(Store);
    TTargetFile File(Path);
    TFileOutput Output(File);
    WriteDocument(Store, Groups, Output);
    File.Commit();
}

std::string BuildTargetDocument(const TKVStore& Store) {
    const TProjectGroups Groups(Store);
    std::string Document;
    TStringOutput Output(Document);
    WriteDocument(Store, Groups, Output);
    return Document;
}

void WriteItems(TMemoryStream& Stream, const tPKVList& List) {
    TStreamOutput Output(Stream);
    TTimestampWriter Times;
    for (const TKVListItem* Item : List)
        PutItem(Output, Times, *Item);
    Output.Flush();
}

} // namespace kvconv
