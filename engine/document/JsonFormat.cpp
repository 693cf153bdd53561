// JSON: one object with the default project, the projects and the entries.
#include "DocumentPieces.h"
#include "StandardText.h"

#include <charconv>

namespace kvconv {

namespace {

// Built on the first call and then shared: C++ initialises a local static once even when several
// threads arrive together. Bytes not set here keep the Windows-1252 to UTF-8 text from the
// constructor.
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
        return built;
    }();
    return translation;
}

// Keeps only a reference, so the store must outlive the object.
class JsonFormat {
public:
    explicit JsonFormat(const Store& store) : m_store(store) {}

    void head(std::string& out, std::uint64_t&) const {
        out.append("{\"defaultProject\":");
        const std::size_t defaultProject = documentDefaultProject(m_store);
        if (defaultProject == 0)
            out.append("null");
        else
            appendNumber(out, defaultProject);
        out.append(",\"projects\":[");
        CaptionRoom room;
        // Listed projects count from 1; number 0 stands for no project and gets no object here,
        // though entries may still carry it.
        for (std::size_t project = 1; project <= m_store.projectCount(); ++project) {
            out.append(project == 1 ? "\n{\"number\":" : ",\n{\"number\":");
            appendNumber(out, project);
            out.append(",\"caption\":\"");
            jsonStringText().append(out, m_store.projectCaption(project, room));
            out.append("\"}");
        }
        out.append("\n],\"entries\":[\n");
    }

    // Entries are not nested under projects: each one names its project by number, so project
    // boundaries add no text.
    void projectStart(std::string&, std::size_t, std::uint64_t&) const {}

    void item(std::string& out, const Entry& entry, std::size_t project, std::size_t index,
              std::uint64_t&) const {
        // Everything up to the comment is put together on the stack and appended at once.
        char head[64 + 20 + 2 * kDateTimeLength];
        // The comma goes before every entry but the one with index 0, so no entry needs to know
        // whether another follows.
        char* cursor = putBytes(head, index > 0 ? ",\n{\"project\":" : "{\"project\":");
        cursor = std::to_chars(cursor, head + sizeof head, project).ptr;
        std::int64_t instant = 0;
        cursor = putBytes(cursor, ",\"start\":\"");
        cursor += putDateTime(cursor, entry.startTime, 'T', instant);
        cursor = putBytes(cursor, "\",\"end\":\"");
        cursor += putDateTime(cursor, entry.endTime, 'T', instant);
        cursor = putBytes(cursor, "\",\"comment\":\"");
        out.append(head, static_cast<std::size_t>(cursor - head));
        jsonStringText().append(out, entry.comment);
        out.append("\"}");
    }

    void projectEnd(std::string&) const {}
    // Closes the entries array and the object, both opened by head.
    void tail(std::string& out) const { out.append("\n]}\n"); }

private:
    const Store& m_store;
};

} // namespace

DocumentCounts writeJsonDocument(const Store& store, const EntryGroups& groups,
                                 const DocumentOptions&, DocumentSink& sink) {
    requireRoomForGeneratedProjects(store);
    return writePieces(groups, JsonFormat(store), sink);
}

} // namespace kvconv
