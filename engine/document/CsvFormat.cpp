// CSV: one row per entry after a header row, with a byte-order mark and CR LF
// rows, so that a German spreadsheet opens it by double-click. Separator ';'
// goes with a decimal comma, ',' with a decimal point. Texts are quoted; one
// that a spreadsheet would take for a formula gets a ' in front (see
// isGuarded), unless the options ask for raw texts. Control bytes other than
// tab, LF and CR, which spreadsheets and data-frame readers drop or stop at,
// become U+FFFD.
#include "DocumentPieces.h"
#include "StandardText.h"

#include <iterator>
#include <vector>

namespace kvconv {

namespace {

const ByteTranslation& csvFieldText() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        replaceControlCharacters(built);
        built.set('"', "\"\"");
        return built;
    }();
    return translation;
}

// A text that begins with = + - @ tab or CR is a formula to Calc or Excel
// when the file is opened; one that begins with ' is guarded too, so that
// taking one ' from the front of every text that begins with ' undoes it.
bool isGuarded(std::string_view text) {
    if (text.empty())
        return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
        return true;
    default:
        return false;
    }
}

class CsvFormat {
public:
    CsvFormat(const Store& store, const EntryGroups& groups, const DocumentOptions& options)
        : m_store(store), m_separator(options.csvSeparator),
          m_decimalPoint(m_separator == ';' ? ',' : '.'), m_raw(options.csvRaw),
          m_unlistedGroup(groups.unlistedGroup()), m_defaultProject(documentDefaultProject(store)) {
        // Only the listed projects' fields are made ahead: generated ones may
        // number in the billions while few of them have an entry.
        m_projectFields.resize(store.projects.size() + 1);
        m_projectReplaced.resize(store.projects.size() + 1);
        for (std::size_t project = 0; project <= store.projects.size(); ++project)
            m_projectReplaced[project] = appendProjectFields(m_projectFields[project], project);
    }

    // Empty groups add nothing to the document, so they need not be visited.
    static constexpr bool kSkipsEmptyGroups = true;

    void head(PieceText& out, std::uint64_t&) const {
        const char fields[][16] = {"Projektnummer", "Projekt", "Standardprojekt",
                                   "Datum",         "Beginn",  "Ende",
                                   "Dauer",         "Stunden", "Kommentar"};
        out.append("\xEF\xBB\xBF");
        for (std::size_t field = 0; field < std::size(fields); ++field) {
            if (field > 0)
                out += m_separator;
            out.append(fields[field]);
        }
        out.append("\r\n");
    }

    void projectStart(std::string&, std::size_t, std::uint64_t&) const {}

    void item(PieceText& out, const Entry& entry, std::size_t group, std::size_t,
              std::uint64_t& replaced) const {
        char fields[4 * kDateTimeLength + 3 * kNumberLength + 16];
        char* cursor = fields;
        if (group == m_unlistedGroup) {
            cursor = putSignedNumber(cursor, entry.project);
            *cursor++ = m_separator;
            cursor = putBytes(cursor, "\"\"");
            *cursor++ = m_separator;
            *cursor++ = '0';
            *cursor++ = m_separator;
        } else if (group < m_projectFields.size()) {
            out.append(m_projectFields[group]);
            replaced += m_projectReplaced[group];
        } else {
            replaced += appendProjectFields(out, group);
        }
        const ShownTime start = showTime(entry.startTime);
        const ShownTime end = showTime(entry.endTime);
        // The date: the start's text up to its space.
        cursor += putDateTime(cursor, start, ' ') > 0 ? 10 : 0;
        *cursor++ = m_separator;
        cursor += putDateTime(cursor, start, ' ');
        *cursor++ = m_separator;
        cursor += putDateTime(cursor, end, ' ');
        *cursor++ = m_separator;
        std::int64_t seconds = 0;
        const bool hasDuration = shownDuration(start, end, seconds);
        if (hasDuration)
            cursor = putDuration(cursor, seconds);
        *cursor++ = m_separator;
        if (hasDuration)
            cursor = putHours(cursor, seconds, m_decimalPoint);
        *cursor++ = m_separator;
        out.append(fields, static_cast<std::size_t>(cursor - fields));
        replaced += appendText(out, entry.comment);
        out.append("\r\n");
    }

    void projectEnd(std::string&) const {}
    void tail(std::string&) const {}

private:
    // A project's number, caption and default mark with their separators;
    // returns the characters replaced.
    std::uint64_t appendProjectFields(std::string& fields, std::size_t project) const {
        appendNumber(fields, project);
        fields += m_separator;
        std::uint64_t replaced = 0;
        if (project > 0) {
            CaptionRoom room;
            replaced = appendText(fields, m_store.projectCaption(project, room));
        } else {
            fields += "\"\"";
        }
        fields += m_separator;
        fields += project > 0 && project == m_defaultProject ? '1' : '0';
        fields += m_separator;
        return replaced;
    }

    // Into the piece (handed on when long) or into a row's fields kept for later.
    template <typename Text> std::uint64_t appendText(Text& out, std::string_view text) const {
        out += '"';
        if (!m_raw && isGuarded(text))
            out += '\'';
        const std::uint64_t replaced = csvFieldText().append(out, text);
        out += '"';
        return replaced;
    }

    const Store& m_store;
    char m_separator;
    char m_decimalPoint;
    bool m_raw;
    std::size_t m_unlistedGroup;
    std::size_t m_defaultProject;
    // Per listed project number (0 = none): the row's first three fields and
    // their separators, and the characters replaced in them.
    std::vector<std::string> m_projectFields;
    std::vector<std::uint64_t> m_projectReplaced;
};

} // namespace

DocumentCounts writeCsvDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink) {
    return writePieces(groups, CsvFormat(store, groups, options), sink);
}

} // namespace kvconv
