#include "Version1Reader.h"

#include "AllocationHook.h"
#include "ByteOrder.h"
#include "MemoryPages.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <new>

namespace kvconv {

namespace {

constexpr std::int64_t KEntryFixedSize = 24;
// How far ahead of the entry at hand the loaded bytes are fetched.
constexpr std::size_t KReadAhead = 2048;
// How many entries ahead of the one appended the list is fetched for writing.
constexpr std::size_t KWriteAhead = 16;
// What one generated caption may cost: its record and text in the project
// list, its share of the writer's grouping and its element in the document.
constexpr std::uint64_t KBytesPerGeneratedCaption = 128;

bool ReadUInt32(TMemoryStream& Stream, std::uint32_t& Value) {
    unsigned char Bytes[4];
    if (Stream.Read(Bytes, 4) < 4)
        return false;
    Value = DecodeUInt32(Bytes);
    return true;
}

bool ReadInt32(TMemoryStream& Stream, std::int32_t& Value) {
    unsigned char Bytes[4];
    if (Stream.Read(Bytes, 4) < 4)
        return false;
    Value = DecodeInt32(Bytes);
    return true;
}

// Takes a text of Length (> 0) bytes at Position; the text shares the loaded
// bytes. A length that claims more than the data still holds is cut-off data,
// not a reason to reserve it: the rest is consumed and false tells that no
// text arrived.
bool TakeText(const TMemoryStream& Stream, std::size_t Size, std::size_t& Position,
              std::int32_t Length, TKVString& Text) {
    if (static_cast<std::size_t>(Length) > Size - Position) {
        Position = Size;
        return false;
    }
    Text = Stream.Share(Position, static_cast<std::size_t>(Length));
    Position += static_cast<std::size_t>(Length);
    return true;
}

bool ReadText(TMemoryStream& Stream, std::int32_t Length, TKVString& Text) {
    auto Position = static_cast<std::size_t>(Stream.Position());
    const bool Taken =
        TakeText(Stream, static_cast<std::size_t>(Stream.Size()), Position, Length, Text);
    Stream.SetPosition(static_cast<std::int64_t>(Position));
    return Taken;
}

// The counts are not trusted beyond what the remaining data can hold.
std::uint64_t Plausible(std::uint64_t Count, std::int64_t Remaining, std::int64_t SmallestRecord) {
    return std::min<std::uint64_t>(Count, static_cast<std::uint64_t>(Remaining / SmallestRecord));
}

void ReadEntries(TKVStore& Store, TMemoryStream& Stream, std::int32_t& HighestProject) {
    std::uint32_t EntryCount = 0;
    if (!ReadUInt32(Stream, EntryCount))
        return;
    Store.ReserveItems(Plausible(EntryCount, Stream.Remaining(), KEntryFixedSize + 4));
    const TPrefault Prefault(Store.ItemList.data() + Store.ItemList.size(),
                             (Store.ItemList.capacity() - Store.ItemList.size()) *
                                 sizeof(TKVListItem));
    // Entries are decoded where they lie in the loaded bytes, which saves
    // copying each one out first; the stream's position follows at the end.
    const auto* const Bytes = reinterpret_cast<const unsigned char*>(Stream.View().data());
    const auto Size = static_cast<std::size_t>(Stream.Size());
    auto Position = static_cast<std::size_t>(Stream.Position());
    try {
        for (std::uint64_t Index = 0; Index < EntryCount && Position < Size; ++Index) {
            // A cut-off entry ends the data.
            if (Size - Position < KEntryFixedSize) {
                Position = Size;
                break;
            }
            // The entries come one after another, each a few dozen bytes:
            // fetching well ahead keeps the reading from waiting at the start
            // of every page.
            if (Size - Position > KReadAhead)
                __builtin_prefetch(Bytes + Position + KReadAhead);
            const unsigned char* const Fixed = Bytes + Position;
            Position += KEntryFixedSize;
            TKVListItem Item;
            Item.StartTime = DecodeDouble(Fixed);
            Item.EndTime = DecodeDouble(Fixed + 8);
            Item.Project = DecodeInt32(Fixed + 16);
            std::copy(Fixed + 20, Fixed + 24, Item.Extra.begin());
            // Counted before the comment, so that an entry whose comment fails still gets its
            // project.
            HighestProject = std::max(HighestProject, Item.Project);
            if (Size - Position < 4) {
                Position = Size;
            } else {
                const std::int32_t CommentLength = DecodeInt32(Bytes + Position);
                Position += 4;
                if (CommentLength > 0)
                    TakeText(Stream, Size, Position, CommentLength, Item.Comment);
            }
            Store.AddListItem(std::move(Item));
            // The list's next places are fetched for writing ahead as well,
            // so that appending does not wait for each of their cache lines.
            if (Store.ItemList.capacity() - Store.ItemList.size() > KWriteAhead)
                __builtin_prefetch(Store.ItemList.data() + Store.ItemList.size() + KWriteAhead, 1);
        }
    } catch (...) {
        Stream.SetPosition(static_cast<std::int64_t>(Position));
        throw;
    }
    Stream.SetPosition(static_cast<std::int64_t>(Position));
}

void ReadProjects(TKVStore& Store, TMemoryStream& Stream, std::int64_t& ProjectsRead) {
    std::uint32_t ProjectCount = 0;
    if (!ReadUInt32(Stream, ProjectCount))
        return;
    Store.ReserveProjects(Plausible(ProjectCount, Stream.Remaining(), 4));
    for (std::uint64_t Index = 0; Index < ProjectCount; ++Index) {
        if (Stream.Remaining() == 0)
            break;
        std::int32_t CaptionLength = 0;
        if (!ReadInt32(Stream, CaptionLength) || CaptionLength < 0)
            continue;
        tprjItem Project;
        if (CaptionLength > 0 && !ReadText(Stream, CaptionLength, Project.Caption))
            continue;
        Store.AddProject(std::move(Project));
        ++ProjectsRead;
    }
}

void GenerateCaptions(TKVStore& Store, std::int64_t ProjectsRead, std::int32_t HighestProject) {
    if (HighestProject <= ProjectsRead)
        return;
    const auto Missing = static_cast<std::uint64_t>(HighestProject - ProjectsRead);
    // Up to 2^31 captions may be asked for. Where they and the document made
    // from them cannot fit, say so now rather than let the system kill the process.
    if (Missing > AvailableMemoryBytes() / KBytesPerGeneratedCaption)
        throw std::bad_alloc();
    AllocationPoint();
    Store.ProjectList.reserve(Store.ProjectList.size() + Missing);
    AdviseLargePages(Store.ProjectList.data(), Store.ProjectList.capacity() * sizeof(tprjItem));
    // Up to 2^31 captions: each is put together in one buffer and kept with
    // the others in a few large blocks rather than allocated one by one.
    TKVTextPool Pool;
    char Caption[32] = "Project ";
    constexpr std::size_t KPrefixLength = 8;
    for (std::int64_t Number = ProjectsRead + 1; Number <= HighestProject; ++Number) {
        char* const End =
            std::to_chars(Caption + KPrefixLength, Caption + sizeof Caption, Number).ptr;
        Store.AddProject(tprjItem{Pool.Add({Caption, static_cast<std::size_t>(End - Caption)})});
    }
}

} // namespace

void ReadVersion1Body(TKVStore& Store, TNotifier& Notifier, TMemoryStream& Stream) {
    std::int64_t ProjectsRead = 0;
    std::int32_t HighestProject = 0;
    try {
        ReadEntries(Store, Stream, HighestProject);
        ReadProjects(Store, Stream, ProjectsRead);
        std::int32_t DefaultProject = 0;
        if (ReadInt32(Stream, DefaultProject))
            Store.DefaultProject = DefaultProject;
    } catch (const std::exception&) {
        // Only memory can fail here; what was read up to that point is kept and used.
        Notifier.ShowMessage(TMessageKind::Recovery, KTextRecovery);
    }
    GenerateCaptions(Store, ProjectsRead, HighestProject);
}

} // namespace kvconv
