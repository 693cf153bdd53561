// JSON: one object with the default project, the projects and the entries;
// entries of no listed project come last and carry their own number. Control
// characters below 0x20 are escaped; DEL and C1 become U+FFFD.
#include "document/DocumentPieces.h"
#include "document/FormatWriters.h"
#include "document/StandardText.h"

namespace kvconv {

namespace {

// Writes the store as one JSON object in which all entries share a single flat array. JsonFormat
// supplies the pieces and writePieces puts them together: head lists the projects and leaves the
// entries array open, each item appends one entry, and tail closes what head opened, so the text
// is valid only in that order. Captions and comments pass through one translation table built on
// first use, and what it reports is added to the caller's replaced count.
const ByteTranslation& jsonStringText() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        constexpr std::string_view kHex = "0123456789abcdef";
        for (unsigned byte = 0; byte < 0x20; ++byte) {
            const char text[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            built.set(static_cast<unsigned char>(byte), {text, sizeof text});
        }
        built.set('"', "\\\"");
        built.set('\\', "\\\\");
        built.set('\n', "\\n");
        built.set('\r', "\\r");
        built.set('\t', "\\t");
        replaceDeleteAndC1(built);
        return built;
    }();
    return translation;
}

class JsonFormat {
public:
    JsonFormat(const Store& store, const EntryGroups& groups)
        : m_store(store), m_unlistedGroup(groups.unlistedGroup()) {}

    void head(PieceText& out, std::uint64_t& replaced) const {
        out.append("{\"defaultProject\":");
        const std::size_t defaultProject = documentDefaultProject(m_store);
        // Projects count from 1, which leaves 0 to mean that there is no default.
        if (defaultProject == 0)
            out.append("null");
        else
            appendNumber(out, defaultProject);
        out.append(",\"projects\":[");
        CaptionRoom room;
        for (std::size_t project = 1; project <= m_store.projectCount(); ++project) {
            out.append(project == 1 ? "\n{\"number\":" : ",\n{\"number\":");
            appendNumber(out, project);
            out.append(",\"caption\":\"");
            replaced += jsonStringText().append(out, m_store.projectCaption(project, room));
            out.append("\"}");
        }
        out.append("\n],\"entries\":[\n");
    }

    void projectStart(std::string&, std::size_t, std::uint64_t&) const {}

    void item(PieceText& out, const Entry& entry, std::size_t group, std::size_t index,
              std::uint64_t& replaced) const {
        // Everything up to the comment is put together on the stack and appended at once.
        char head[96 + 2 * kNumberLength + 2 * kDateTimeLength];
        // All groups share one array, so the comma is right only if index runs on across groups.
        // The fixed texts and the quotes around both times take at most 64 of the 96 bytes; longer
        // keys must be counted against that.
        char* cursor = putBytes(head, index > 0 ? ",\n{\"project\":" : "{\"project\":");
        // A listed group's number is its project number. The unlisted group can mix projects, so
        // there the entry's own number is written.
        cursor = putSignedNumber(
            cursor, group == m_unlistedGroup ? entry.project : static_cast<std::int64_t>(group));
        const ShownTime start = showTime(entry.startTime);
        const ShownTime end = showTime(entry.endTime);
        cursor = putBytes(cursor, ",\"start\":");
        cursor = putTime(cursor, start);
        cursor = putBytes(cursor, ",\"end\":");
        cursor = putTime(cursor, end);
        cursor = putBytes(cursor, ",\"durationSeconds\":");
        std::int64_t seconds = 0;
        // An unknown duration becomes null, which keeps it apart from a real duration of 0.
        if (shownDuration(start, end, seconds))
            cursor = putSignedNumber(cursor, seconds);
        else
            cursor = putBytes(cursor, "null");
        cursor = putBytes(cursor, ",\"comment\":\"");
        out.append(head, static_cast<std::size_t>(cursor - head));
        replaced += jsonStringText().append(out, entry.comment);
        out.append("\"}");
    }

    void projectEnd(std::string&) const {}
    void tail(PieceText& out) const { out.append("\n]}\n"); }

private:
    static char* putTime(char* out, const ShownTime& time) {
        if (!time.hasDate)
            return putBytes(out, "null");
        *out++ = '"';
        // putDateTime returns a length, not the new end as putBytes does, hence the addition.
        out += putDateTime(out, time, 'T');
        *out++ = '"';
        return out;
    }

    const Store& m_store;
    std::size_t m_unlistedGroup;
};

} // namespace

DocumentCounts writeJsonDocument(const Store& store, const EntryGroups& groups,
                                 const DocumentOptions&, DocumentSink& sink) {
    requireRoomForGeneratedProjects(store);
    return writePieces(groups, JsonFormat(store, groups), sink);
}

} // namespace kvconv
