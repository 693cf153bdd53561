// The JSON array that `timew import` reads: one interval per entry, sorted
// by start, start and end in UTC ("YYYYMMDDTHHMMSSZ", as Timewarrior stores
// them), the project's caption as the one tag, the comment as the
// annotation, each on one line: Timewarrior's database breaks at a line
// break, and its import fails at a backslash or an empty tag.
#include "document/FormatWriters.h"
#include "document/exchange/ExchangeText.h"
#include "document/exchange/ZoneClock.h"
#include "texts/ConversionTexts.h"

namespace kvconv {

namespace {

// JSON strings; the control characters left after white space became one
// space, DEL and C1 as U+FFFD.
ByteTranslation timewarriorTranslation() {
    ByteTranslation translation;
    replaceControlCharacters(translation);
    translation.set('"', "\\\"");
    return translation;
}

class TimewarriorFormat {
public:
    explicit TimewarriorFormat(const Store& store)
        : m_store(store), m_text(timewarriorTranslation(), "\\", "/"),
          m_tags(store, [this](const Entry& entry) { return tagOf(entry); }) {}
    // Its project names call back into it.
    TimewarriorFormat(const TimewarriorFormat&) = delete;
    TimewarriorFormat& operator=(const TimewarriorFormat&) = delete;

    void head(PieceText& out) const { out.append("[\n"); }

    void item(PieceText& out, std::size_t index, const TimedEntry& timed,
              ExchangeTally& tally) const {
        const Entry& entry = *timed.entry;
        char line[80];
        char* cursor = putBytes(line, index > 0 ? ",\n{\"start\":\"" : "{\"start\":\"");
        cursor = putUtcStamp(cursor, timed.start);
        cursor = putBytes(cursor, "\",\"end\":\"");
        cursor = putUtcStamp(cursor, timed.end);
        cursor = putBytes(cursor, "\",\"tags\":[\"");
        out.append(line, static_cast<std::size_t>(cursor - line));
        m_tags.append(out, entry, tally);
        out.append("\"]");
        const std::size_t beforeAnnotation = out.size();
        out.append(",\"annotation\":\"");
        if (m_text.append(out, entry.comment, tally))
            out.append("\"");
        else
            out.resize(beforeAnnotation);
        out.append("}");
    }

    void tail(PieceText& out) const { out.append("\n]\n"); }

private:
    // An empty tag fails the import: a caption that leaves nothing is numbered.
    ProjectNames::Name tagOf(const Entry& entry) const {
        return oneLineProjectName(m_store, entry, m_text);
    }

    const Store& m_store;
    OneLineText m_text;
    ProjectNames m_tags;
};

} // namespace

DocumentCounts writeTimewarriorDocument(const Store& store, const EntryGroups& groups,
                                        const DocumentOptions& options, DocumentSink& sink) {
    const ZoneClock clock(options.timeZone);
    DocumentCounts counts;
    const TimeOrder order = orderInUtc(groups, clock, counts);
    ExchangeTally tally;
    writeInTimeOrder(order, TimewarriorFormat(store), sink, tally);
    addTimeOrderCounts(groups, order, tally, counts);
    counts.adaptedCharactersKind = kTextAdaptedForTimewarrior;
    noteOverlaps(store, order, kTextOverlapInTimewarrior, counts);
    return counts;
}

} // namespace kvconv
