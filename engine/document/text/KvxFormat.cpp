// The .kvx document, byte for byte as the programs that read it expect:
// captions and comments go in unchanged, without escaping.
#include "document/DocumentPieces.h"
#include "document/FormatWriters.h"
#include "document/StandardText.h"
#include "model/Store.h"
#include "time/Timestamp.h"

#include <cstring>
#include <string_view>

namespace kvconv {

namespace {

// Builds the document from fixed byte strings with CRLF line ends, copying captions and comments
// between them. KvxFormat keeps nothing but a reference to the store; its head and tail, and its
// projectStart and projectEnd, write matching halves of elements, so writePieces has to receive
// them properly nested. As no character is replaced here, the replaced counters are left
// untouched.
constexpr std::string_view kHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
constexpr std::string_view kTail = "</data>\r\n</kvx>";
constexpr std::string_view kItemStart = "<item starttime=\"";
constexpr std::string_view kItemMiddle = "\" endtime=\"";
constexpr std::string_view kItemHeadEnd = "\">\r\n";
constexpr std::string_view kEmptyComment = "<comment/>";
constexpr std::string_view kCommentStart = "<comment><![CDATA[";
constexpr std::string_view kCommentEnd = "]]></comment>";
constexpr std::string_view kItemEnd = "\r\n</item>\r\n";
constexpr std::string_view kProjectStart = "<project caption=\"";
constexpr std::string_view kProjectDefault = "\" default=\"1\">\r\n";
constexpr std::string_view kProjectPlain = "\">\r\n";
constexpr std::string_view kProjectEnd = "</project>\r\n";

// Copies without a terminating zero and returns the next free position, so calls can be chained.
// It checks no bounds: the caller's buffer must have the room.
char* put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

class KvxFormat {
public:
    explicit KvxFormat(const Store& store) : m_store(store) {}
    void head(PieceText& out, std::uint64_t&) const { out.append(kHead); }
    void projectStart(PieceText& out, std::size_t project, std::uint64_t&) const {
        out.append(kProjectStart);
        CaptionRoom room;
        appendInParts(out, m_store.projectCaption(project, room));
        // The sign is tested before the cast, which would turn -1 into the largest std::size_t.
        // With 0 or less, no project is marked as the default.
        const bool isDefault = m_store.defaultProject > 0 &&
                               static_cast<std::size_t>(m_store.defaultProject) == project;
        out.append(isDefault ? kProjectDefault : kProjectPlain);
    }
    void item(PieceText& out, const Entry& entry, std::size_t, std::size_t, std::uint64_t&) const {
        // Sized for the longest case, an item without a comment: 17 + 11 + 4 + 10 + 11 = 53 bytes
        // of fixed text plus two timestamps. Any text added to the head needs its size added here.
        char head[kItemStart.size() + kItemMiddle.size() + kItemHeadEnd.size() +
                  2 * kMaxTimestampLength + kEmptyComment.size() + kItemEnd.size()];
        char* cursor = put(head, kItemStart);
        cursor += formatTimestampTo(entry.startTime, cursor);
        cursor = put(cursor, kItemMiddle);
        cursor += formatTimestampTo(entry.endTime, cursor);
        cursor = put(cursor, kItemHeadEnd);
        // Without a comment the whole item fits the stack buffer and goes out in one append.
        // Otherwise only the head does, since a comment's length has no bound here, and the
        // closing texts follow separately.
        if (entry.comment.empty()) {
            cursor = put(cursor, kEmptyComment);
            cursor = put(cursor, kItemEnd);
            out.append(head, static_cast<std::size_t>(cursor - head));
            return;
        }
        out.append(head, static_cast<std::size_t>(cursor - head));
        out.append(kCommentStart);
        appendInParts(out, entry.comment);
        out.append(kCommentEnd);
        out.append(kItemEnd);
    }
    void projectEnd(PieceText& out) const { out.append(kProjectEnd); }
    void tail(PieceText& out) const { out.append(kTail); }

private:
    const Store& m_store;
};

} // namespace

DocumentCounts writeKvxDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions&, DocumentSink& sink) {
    requireRoomForGeneratedProjects(store);
    return writePieces(groups, KvxFormat(store), sink);
}

} // namespace kvconv
