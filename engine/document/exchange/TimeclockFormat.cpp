// The timeclock file that hledger and Ledger read: for each entry, in time
// order, "i DATE TIME ACCOUNT  DESCRIPTION" and "o DATE TIME", seconds
// included (Ledger needs them), the wall clock as the source shows it (both
// programs count wall-clock time). The project's caption is the account,
// the comment the description, each on one line.
#include "document/FormatWriters.h"
#include "document/exchange/ExchangeText.h"
#include "texts/ConversionTexts.h"

namespace kvconv {

namespace {

// Control characters become U+FFFD, as in the other documents.
ByteTranslation timeclockTranslation() {
    ByteTranslation translation;
    replaceControlCharacters(translation);
    return translation;
}

class TimeclockFormat {
public:
    explicit TimeclockFormat(const Store& store)
        : m_store(store), m_account(timeclockTranslation(), "", ""),
          // Both programs end the description at ";", where a note begins.
          m_description(timeclockTranslation(), ";", ","),
          m_accounts(store, [this](const Entry& entry) { return accountOf(entry); }) {}
    // Its project names call back into it.
    TimeclockFormat(const TimeclockFormat&) = delete;
    TimeclockFormat& operator=(const TimeclockFormat&) = delete;

    void head(PieceText&) const {}

    void item(PieceText& out, std::size_t, const TimedEntry& timed, ExchangeTally& tally) const {
        const Entry& entry = *timed.entry;
        char line[8 + kDateTimeLength];
        char* cursor = putBytes(line, "i ");
        cursor = putWallClock(cursor, timed.start);
        *cursor++ = ' ';
        out.append(line, static_cast<std::size_t>(cursor - line));
        m_accounts.append(out, entry, tally);
        const std::size_t beforeDescription = out.size();
        out.append("  ");
        if (!m_description.append(out, entry.comment, tally))
            out.resize(beforeDescription);
        cursor = putBytes(line, "\no ");
        cursor = putWallClock(cursor, timed.end);
        *cursor++ = '\n';
        out.append(line, static_cast<std::size_t>(cursor - line));
    }

    void tail(PieceText&) const {}

private:
    // Two spaces end an account in both programs: the caption is written on one line.
    ProjectNames::Name accountOf(const Entry& entry) const {
        return oneLineProjectName(m_store, entry, m_account);
    }

    const Store& m_store;
    OneLineText m_account;
    OneLineText m_description;
    ProjectNames m_accounts;
};

} // namespace

DocumentCounts writeTimeclockDocument(const Store& store, const EntryGroups& groups,
                                      const DocumentOptions&, DocumentSink& sink) {
    const TimeOrder order = orderByTime(groups);
    ExchangeTally tally;
    writeInTimeOrder(order, TimeclockFormat(store), sink, tally);
    DocumentCounts counts;
    addTimeOrderCounts(groups, order, tally, counts);
    counts.adaptedCharactersKind = kTextAdaptedForTimeclock;
    noteOverlaps(store, order, kTextOverlapInTimeclock, counts);
    return counts;
}

} // namespace kvconv
