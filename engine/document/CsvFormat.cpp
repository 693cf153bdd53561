// CSV: one row per entry after a header row, with a byte-order mark and CR LF
// rows, so that a German spreadsheet opens it by double-click. Separator ';'
// goes with a decimal comma, ',' with a decimal point.
#include "DocumentPieces.h"
#include "StandardText.h"

#include <charconv>
#include <iterator>
#include <vector>

namespace kvconv {

namespace {

const ByteTranslation& csvFieldText() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        built.set('"', "\"\"");
        return built;
    }();
    return translation;
}

class CsvFormat {
public:
    CsvFormat(const Store& store, char separator)
        : m_store(store), m_separator(separator), m_decimalPoint(separator == ';' ? ',' : '.'),
          m_defaultProject(documentDefaultProject(store)) {
        // Only the listed projects' fields are made ahead: generated ones may
        // number in the billions while few of them have an entry.
        m_projectFields.resize(store.projects.size() + 1);
        for (std::size_t project = 0; project <= store.projects.size(); ++project)
            appendProjectFields(m_projectFields[project], project);
    }

    // Empty groups add nothing to the document, so they need not be visited.
    static constexpr bool kSkipsEmptyGroups = true;

    void head(std::string& out, std::uint64_t&) const {
        const char fields[][16] = {"Projektnummer", "Projekt", "Standardprojekt", "Beginn",
                                   "Ende",          "Stunden", "Kommentar"};
        out.append("\xEF\xBB\xBF");
        for (std::size_t field = 0; field < std::size(fields); ++field) {
            if (field > 0)
                out += m_separator;
            out.append(fields[field]);
        }
        out.append("\r\n");
    }

    void projectStart(std::string&, std::size_t, std::uint64_t&) const {}

    void item(std::string& out, const Entry& entry, std::size_t project, std::size_t,
              std::uint64_t&) const {
        if (project < m_projectFields.size())
            out.append(m_projectFields[project]);
        else
            appendProjectFields(out, project);
        char times[2 * kDateTimeLength + 32];
        std::int64_t start = 0;
        std::int64_t end = 0;
        char* cursor = times;
        cursor += putDateTime(cursor, entry.startTime, ' ', start);
        *cursor++ = m_separator;
        cursor += putDateTime(cursor, entry.endTime, ' ', end);
        *cursor++ = m_separator;
        // Hours from the instants the texts show, to two decimals, halves away from zero.
        const std::int64_t span = end - start;
        const std::uint64_t magnitude =
            span < 0 ? 0 - static_cast<std::uint64_t>(span) : static_cast<std::uint64_t>(span);
        const std::uint64_t hundredths = (magnitude + 18000) / 36000;
        if (span < 0 && hundredths != 0)
            *cursor++ = '-';
        out.append(times, static_cast<std::size_t>(cursor - times));
        appendNumber(out, hundredths / 100);
        out += m_decimalPoint;
        out += static_cast<char>('0' + hundredths / 10 % 10);
        out += static_cast<char>('0' + hundredths % 10);
        out += m_separator;
        out += '"';
        csvFieldText().append(out, entry.comment);
        out.append("\"\r\n");
    }

    void projectEnd(std::string&) const {}
    void tail(std::string&) const {}

private:
    void appendProjectFields(std::string& fields, std::size_t project) const {
        appendNumber(fields, project);
        fields += m_separator;
        fields += '"';
        if (project > 0) {
            CaptionRoom room;
            csvFieldText().append(fields, m_store.projectCaption(project, room));
        }
        fields += '"';
        fields += m_separator;
        fields += project > 0 && project == m_defaultProject ? '1' : '0';
        fields += m_separator;
    }

    const Store& m_store;
    char m_separator;
    char m_decimalPoint;
    std::size_t m_defaultProject;
    // Per listed project number (0 = none): the row's first three fields and their separators.
    std::vector<std::string> m_projectFields;
};

} // namespace

DocumentCounts writeCsvDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink) {
    return writePieces(groups, CsvFormat(store, options.csvSeparator), sink);
}

} // namespace kvconv
