// CSV: one row per entry after a header row, with a byte-order mark and CR LF
// rows, so that a German spreadsheet opens it by double-click. Separator ';'
// goes with a decimal comma, ',' with a decimal point. Texts are quoted; one
// that a spreadsheet would take for a formula gets a ' in front (see
// isGuarded), unless the options ask for raw texts. Control bytes other than
// tab, LF and CR, which spreadsheets and data-frame readers drop or stop at,
// become U+FFFD.
#include "document/Billing.h"
#include "document/Columns.h"
#include "document/DocumentPieces.h"
#include "document/FormatWriters.h"
#include "document/StandardText.h"

#include <array>
#include <utility>
#include <vector>

namespace kvconv {

namespace {

// The CSV's columns, the header row's words.
constexpr std::array<FieldColumn<EntryField>, 9> kCsvColumns = {{
    {"Projektnummer", EntryField::ProjectNumber},
    {"Projekt", EntryField::Caption},
    {"Standardprojekt", EntryField::IsDefaultProject},
    {"Datum", EntryField::Date},
    {"Beginn", EntryField::Start},
    {"Ende", EntryField::End},
    {"Dauer", EntryField::Duration},
    {"Stunden", EntryField::Hours},
    {"Kommentar", EntryField::Comment},
}};

// The columns of the project come first, so that their fields are made once
// per project and the entry's follow them.
constexpr std::size_t projectColumns() {
    std::size_t leading = 0;
    while (leading < kCsvColumns.size() && isProjectField(kCsvColumns[leading].field))
        ++leading;
    return leading;
}
constexpr std::size_t kProjectColumns = projectColumns();
static_assert(
    [] {
        for (std::size_t column = kProjectColumns; column < kCsvColumns.size(); ++column)
            if (isProjectField(kCsvColumns[column].field))
                return false;
        return true;
    }(),
    "a project's column after an entry's");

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
    // The project fields of the group a thread writes, made when its first
    // entry of that group comes: made for every listed project ahead, they
    // would take more memory than the document's entries where a source lists
    // millions of projects.
    struct ThreadState {
        bool made = false;
        std::size_t group = 0;
        std::string fields;
        std::uint64_t replaced = 0;
    };

    CsvFormat(const Store& store, const EntryGroups& groups, const DocumentOptions& options)
        : m_store(store), m_separator(options.csvSeparator),
          m_decimalPoint(m_separator == ';' ? ',' : '.'), m_raw(options.csvRaw),
          m_unlistedGroup(groups.unlistedGroup()), m_defaultProject(documentDefaultProject(store)),
          m_billing(options.billing), m_billedColumns(billedEntryColumns(options.billing)) {}

    // Empty groups add nothing to the document, so they need not be visited.
    static constexpr bool kSkipsEmptyGroups = true;

    void head(PieceText& out, std::uint64_t&) const {
        out.append("\xEF\xBB\xBF");
        for (std::size_t column = 0; column < kCsvColumns.size(); ++column) {
            if (column > 0)
                out += m_separator;
            out.append(kCsvColumns[column].header);
        }
        for (const FieldColumn<EntryField>& column : m_billedColumns) {
            out += m_separator;
            out.append(column.header);
        }
        out.append("\r\n");
    }

    void projectStart(std::string&, std::size_t, std::uint64_t&) const {}

    void item(PieceText& out, const Entry& entry, std::size_t group, std::size_t,
              std::uint64_t& replaced, ThreadState& cache) const {
        if (group == m_unlistedGroup) {
            appendUnlistedProjectFields(out, entry.project);
        } else {
            // A group's entries follow each other within a piece.
            if (!cache.made || cache.group != group) {
                cache.made = false;
                cache.fields.clear();
                cache.replaced = appendProjectFields(cache.fields, group);
                cache.made = true;
                cache.group = group;
            }
            out.append(cache.fields);
            replaced += cache.replaced;
        }
        const ShownTime start = showTime(entry.startTime);
        const ShownTime end = showTime(entry.endTime);
        std::int64_t seconds = 0;
        const bool hasDuration = shownDuration(start, end, seconds);
        // The fields of numbers go through a buffer on the stack, texts
        // straight to `out`. Which field a column holds is decided when the
        // program is built.
        // Measured: a switch per column at run time: 3 to 9 % more processor time for a million
        // rows.
        char fields[4 * kDateTimeLength + 3 * kNumberLength + 16];
        char* cursor = fields;
        [&]<std::size_t... Offsets>(std::index_sequence<Offsets...>) {
            (
                [&] {
                    constexpr std::size_t kColumn = kProjectColumns + Offsets;
                    constexpr EntryField kField = kCsvColumns[kColumn].field;
                    if constexpr (kColumn > kProjectColumns)
                        *cursor++ = m_separator;
                    if constexpr (kField == EntryField::Date) {
                        // The start's text up to its space.
                        cursor += putDateTime(cursor, start, ' ') > 0 ? 10 : 0;
                    } else if constexpr (kField == EntryField::Start) {
                        cursor += putDateTime(cursor, start, ' ');
                    } else if constexpr (kField == EntryField::End) {
                        cursor += putDateTime(cursor, end, ' ');
                    } else if constexpr (kField == EntryField::Duration) {
                        if (hasDuration)
                            cursor = putDuration(cursor, seconds);
                    } else if constexpr (kField == EntryField::Hours) {
                        if (hasDuration)
                            cursor = putHours(cursor, seconds, m_decimalPoint);
                    } else if constexpr (kField == EntryField::Comment) {
                        out.append(fields, static_cast<std::size_t>(cursor - fields));
                        cursor = fields;
                        replaced += appendText(out, entry.comment);
                    }
                }(),
                ...);
        }
        (std::make_index_sequence<kCsvColumns.size() - kProjectColumns>());
        out.append(fields, static_cast<std::size_t>(cursor - fields));
        // The columns billing rules add, chosen when the document begins:
        // without rules a row costs one test more.
        if (!m_billedColumns.empty())
            appendBilledFields(out, start, end);
        out.append("\r\n");
    }

    void projectEnd(std::string&) const {}
    void tail(std::string&) const {}

private:
    // The billed start, end, duration, hours and amount, each after a separator.
    void appendBilledFields(PieceText& out, const ShownTime& start, const ShownTime& end) const {
        const ShownTime billedStart = billedTime(m_billing, start, false);
        const ShownTime billedEnd = billedTime(m_billing, end, true);
        std::int64_t seconds = 0;
        const bool hasDuration = shownDuration(billedStart, billedEnd, seconds);
        char fields[2 * kDateTimeLength + 3 * kNumberLength + 8];
        char* cursor = fields;
        for (const FieldColumn<EntryField>& column : m_billedColumns) {
            *cursor++ = m_separator;
            switch (column.field) {
            case EntryField::BilledStart:
                cursor += putDateTime(cursor, billedStart, ' ');
                break;
            case EntryField::BilledEnd:
                cursor += putDateTime(cursor, billedEnd, ' ');
                break;
            case EntryField::BilledDuration:
                if (hasDuration)
                    cursor = putDuration(cursor, seconds);
                break;
            case EntryField::BilledHours:
                if (hasDuration)
                    cursor = putHours(cursor, seconds, m_decimalPoint);
                break;
            case EntryField::Amount:
                if (hasDuration)
                    cursor = putCents(cursor, billedCents(m_billing, seconds), m_decimalPoint);
                break;
            default:
                break;
            }
        }
        out.append(fields, static_cast<std::size_t>(cursor - fields));
    }

    // A project's fields with their separators; returns the characters replaced.
    std::uint64_t appendProjectFields(std::string& fields, std::size_t project) const {
        std::uint64_t replaced = 0;
        for (std::size_t column = 0; column < kProjectColumns; ++column) {
            switch (kCsvColumns[column].field) {
            case EntryField::ProjectNumber:
                appendNumber(fields, project);
                break;
            case EntryField::Caption:
                if (project > 0) {
                    CaptionRoom room;
                    replaced += appendText(fields, m_store.projectCaption(project, room));
                } else {
                    fields += "\"\"";
                }
                break;
            case EntryField::IsDefaultProject:
                fields += project > 0 && project == m_defaultProject ? '1' : '0';
                break;
            default:
                break;
            }
            fields += m_separator;
        }
        return replaced;
    }

    // The same for an entry of no listed project: its own number, no caption.
    void appendUnlistedProjectFields(std::string& fields, std::int32_t project) const {
        char number[kNumberLength];
        for (std::size_t column = 0; column < kProjectColumns; ++column) {
            switch (kCsvColumns[column].field) {
            case EntryField::ProjectNumber:
                fields.append(number,
                              static_cast<std::size_t>(putSignedNumber(number, project) - number));
                break;
            case EntryField::Caption:
                fields += "\"\"";
                break;
            case EntryField::IsDefaultProject:
                fields += '0';
                break;
            default:
                break;
            }
            fields += m_separator;
        }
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
    BillingRules m_billing;
    std::vector<FieldColumn<EntryField>> m_billedColumns;
};

} // namespace

DocumentCounts writeCsvDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink) {
    return writePieces(groups, CsvFormat(store, groups, options), sink);
}

} // namespace kvconv
