// Standard XML: the elements, attributes and order of the .kvx document,
// declared UTF-8; characters XML 1.0 forbids become U+FFFD. Each item also
// carries its duration in seconds; entries of no listed project follow the
// last project, directly in <data>, each item with its project number.
#include "document/DocumentPieces.h"
#include "document/FormatWriters.h"
#include "document/StandardText.h"

namespace kvconv {

namespace {

// Writes the store as XML, escaping text through one of two tables that are each built once, on
// first use. Captions take the attribute table and comments the element table; both add to the
// caller's replaced count. The format remembers the number of the unlisted group, and item
// compares against it to decide whether an entry must name its project itself or is already
// covered by the project element that projectStart opened and projectEnd closes.
ByteTranslation xmlTranslation(bool inAttribute) {
    ByteTranslation translation;
    // Runs before the single settings below, so that those for CR, tab and LF have the last word.
    replaceControlCharacters(translation);
    translation.set('&', "&amp;");
    translation.set('<', "&lt;");
    // XML does not allow the sequence ]]> in element text, so this sign is escaped along with the
    // opening one.
    translation.set('>', "&gt;");
    translation.set('"', "&quot;");
    // A parser turns a raw CR into LF, and tab and LF in an attribute into spaces.
    translation.set('\r', "&#13;");
    // Element text gets neither setting, because a parser keeps tab and LF there as they are.
    if (inAttribute) {
        translation.set('\t', "&#9;");
        translation.set('\n', "&#10;");
    }
    return translation;
}

const ByteTranslation& xmlAttributeText() {
    static const ByteTranslation translation = xmlTranslation(true);
    return translation;
}

const ByteTranslation& xmlElementText() {
    static const ByteTranslation translation = xmlTranslation(false);
    return translation;
}

class XmlFormat {
public:
    XmlFormat(const Store& store, const EntryGroups& groups)
        : m_store(store), m_unlistedGroup(groups.unlistedGroup()) {}

    void head(PieceText& out, std::uint64_t&) const {
        out.append(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvx version=\"1.0\">\r\n<data>\r\n");
    }

    void projectStart(PieceText& out, std::size_t project, std::uint64_t& replaced) const {
        out.append("<project caption=\"");
        CaptionRoom room;
        replaced += xmlAttributeText().append(out, m_store.projectCaption(project, room));
        // With no default project the function gives 0, which matches no project number, so none
        // is marked.
        out.append(project == documentDefaultProject(m_store) ? "\" default=\"1\">\r\n"
                                                              : "\">\r\n");
    }

    void item(PieceText& out, const Entry& entry, std::size_t group, std::size_t,
              std::uint64_t& replaced) const {
        // The fixed texts take at most 62 of the 96 bytes. The two numbers are the project,
        // present only for unlisted entries, and the duration.
        char head[96 + 2 * kNumberLength + 2 * kMaxTimestampLength];
        char* cursor = putBytes(head, "<item ");
        if (group == m_unlistedGroup) {
            cursor = putBytes(cursor, "project=\"");
            cursor = putSignedNumber(cursor, entry.project);
            cursor = putBytes(cursor, "\" ");
        }
        const ShownTime start = showTime(entry.startTime);
        const ShownTime end = showTime(entry.endTime);
        cursor = putBytes(cursor, "starttime=\"");
        // A time without a date leaves the attribute in place but empty, so every item has the
        // same time attributes.
        if (start.hasDate)
            cursor = putBytes(cursor, {start.digits, start.length});
        cursor = putBytes(cursor, "\" endtime=\"");
        if (end.hasDate)
            cursor = putBytes(cursor, {end.digits, end.length});
        cursor = putBytes(cursor, "\" durationseconds=\"");
        std::int64_t seconds = 0;
        // An unknown duration likewise stays empty, while a real duration of zero is written as 0.
        if (shownDuration(start, end, seconds))
            cursor = putSignedNumber(cursor, seconds);
        cursor = putBytes(cursor, "\">\r\n");
        out.append(head, static_cast<std::size_t>(cursor - head));
        if (entry.comment.empty()) {
            out.append("<comment/>\r\n</item>\r\n");
            return;
        }
        out.append("<comment>");
        replaced += xmlElementText().append(out, entry.comment);
        out.append("</comment>\r\n</item>\r\n");
    }

    void projectEnd(PieceText& out) const { out.append("</project>\r\n"); }
    void tail(PieceText& out) const { out.append("</data>\r\n</kvx>\r\n"); }

private:
    const Store& m_store;
    // Read once from the groups at construction, so the groups themselves need not be kept.
    std::size_t m_unlistedGroup;
};

} // namespace

DocumentCounts writeXmlDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions&, DocumentSink& sink) {
    // Comes before writePieces, so nothing has reached the sink yet when this check is made.
    requireRoomForGeneratedProjects(store);
    return writePieces(groups, XmlFormat(store, groups), sink);
}

} // namespace kvconv
