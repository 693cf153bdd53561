// The kinds of document the engine writes, in one table: each row names a
// format for the command line, gives its extension, the file dialog's filter
// text and the name people know it by, says how it is used, and whether this
// build writes it. A new format is one row and one writer file.
#pragma once

#include "kvconv/RecordCheck.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

struct DocumentFormat;
// The engine's own: what writes a format (document/FormatWriters.h).
struct DocumentWriter;

// The .kvx document, the default of every program.
const DocumentFormat& kvxDocumentFormat();

// How a timesheet bills its entries: each entry's start and end rounded to
// a grid of minutes (a grid of 0 or the mode None: exact times), and with a
// rate the amount of each row and sum in euros. The CSV, the workbook and
// the ods keep the exact times and add the billed ones in columns of their
// own; the other documents are as without rules.
struct BillingRules {
    int roundingMinutes = 0;
    enum class Rounding { None, BeginDownEndUp, Nearest, Down, Up } rounding = Rounding::None;
    std::int64_t rateCents = -1; // per hour; -1: no rate
};

struct DocumentOptions {
    const DocumentFormat* format = &kvxDocumentFormat();
    // CSV only: ';' with a decimal comma, ',' with a decimal point.
    char csvSeparator = ';';
    // CSV only: texts as they are, even those a spreadsheet would take for a
    // formula (for programs that read the file).
    bool csvRaw = false;
    // Only the entries whose start date, as its timestamp text gives it
    // ("YYYYMMDD"), lies from fromDate to toDate (an empty text: no bound),
    // and whose project number is in `projects` (empty: every project; a
    // number no listed project has selects the entries that carry it) are
    // written; the project list stays whole.
    std::string fromDate;
    std::string toDate;
    std::vector<std::int32_t> projects;
    // Projects selected by caption (UTF-8, as the project listing shows
    // them), beside those by number. A selection must name projects of the
    // source: a caption none or several have, or a number neither a project
    // nor an entry has, refuses the conversion (ProjectNotInSource).
    std::vector<std::string> projectCaptions;
    // PDF only: the name each timesheet's head gives after "Name:" (UTF-8;
    // empty: a line to write it on by hand).
    std::string name;
    // PDF only: the source's file name, for the document's title; the
    // conversion fills it in.
    std::string sourceName;
    // PDF, and the added columns of CSV, xlsx and ods: rounding and rate.
    BillingRules billing;
    // What the check of the records looks for; it reports and changes nothing written.
    CheckOptions check;
    // A format that shows the check's findings (DocumentFormat::showsFindings):
    // what the check found, filled in by the conversion before the writing;
    // null: nothing is shown.
    const RecordCheck* findings = nullptr;
    // Formats of moments in UTC (iCalendar, Timewarrior): the zone whose
    // wall clock the source's times show, as an IANA name ("Europe/Berlin");
    // empty: the system's.
    std::string timeZone;
};

// What writing a document counted, for the user to be told.
struct DocumentCounts {
    std::uint64_t entriesWritten = 0;
    // Left out by the options' filters.
    std::uint64_t entriesFilteredOut = 0;
    // Left out because their project number names no listed project (the
    // .kvx document has no place for them; the standard formats write them).
    std::uint64_t entriesOfNoListedProject = 0;
    // Characters the format cannot hold, written as U+FFFD.
    std::uint64_t replacedCharacters = 0;
    // Times outside the years 1 to 9999, which a standard format writes empty
    // (no reader of dates takes them).
    std::uint64_t timesWithoutDate = 0;
    // Texts longer than a spreadsheet's cell holds (32 767 characters), cut to it.
    std::uint64_t textsCut = 0;
    // The timesheet's words of more than 1024 characters, broken every 4.
    std::uint64_t longWordsBroken = 0;
    // Timesheets whose head showed a caption or a name cut to the lines a
    // head has room for, so that its page keeps room for the rows.
    std::uint64_t headsCut = 0;

    // The formats for other programs (timeclock, iCalendar, Timewarrior),
    // which hold entries in time order:
    // entries left out because their end lies before their start, or because
    // one of their times has no date in the years 1 to 9999 (the document
    // then lacks them: the conversion is incomplete);
    std::uint64_t entriesEndBeforeStart = 0;
    std::uint64_t entriesWithoutDate = 0;
    // characters written as others so that the target program reads the
    // text as the source has it, and what they are (empty: none);
    std::uint64_t adaptedCharacters = 0;
    std::string_view adaptedCharactersKind;
    // entries that begin before an earlier one ends, the first of them with
    // the one it overlaps ("2004-03-01 09:30:00 bis 10:30:00 (Beratung)"),
    // and what the target program does with them;
    std::uint64_t overlappingEntries = 0;
    std::string firstOverlap;
    std::string earlierOverlapped;
    std::string_view overlapConsequence;
    // the zone the wall-clock times were read in (empty: none was needed),
    // whether it is the system's, and the entries that touch a change of its
    // clocks, with their wall-clock and their real seconds added up.
    std::string timeZone;
    bool systemTimeZone = false;
    std::uint64_t entriesOverClockChange = 0;
    std::int64_t wallClockSecondsOverChange = 0;
    std::int64_t realSecondsOverChange = 0;

    // Whether the document lacks entries of its source that it could not hold.
    bool lacksEntries() const { return entriesEndBeforeStart > 0 || entriesWithoutDate > 0; }
};

struct DocumentFormat {
    std::string_view name;         // as --format takes it, lower case
    std::string_view extension;    // ".kvx"
    std::string_view dialogFilter; // the save dialog's text, patterns included
    std::string_view shownName;    // what people call such a file: "Excel-Arbeitsmappe"
    // The engine's writer of the format; null where this build cannot write
    // it (it is named, but refused). The programs ask writable().
    const DocumentWriter* writer;
    // A format for everyday tools: it holds every entry, those of no listed
    // project included, and writes a time outside the years 1 to 9999 empty.
    // The .kvx document is not one: it is written as the old program wrote it.
    bool isStandard;
    // What the count of characters written as U+FFFD calls them (a text of
    // the user texts); empty for a format that replaces none.
    std::string_view replacedCharacters;
    // A desktop program opens the file for a person to work with (a
    // spreadsheet), so the window offers to open it once it is written.
    bool opensOnDesktop;
    // Bytes that are no text: a terminal would show them as rubbish, or be
    // driven by them.
    bool isBinary;
    // The libraries its writer needs, named where a build without them refuses
    // it ("zlib"); empty for a format every build writes.
    std::string_view libraries;
    // The document shows what the check of the records found in its entries,
    // so the check runs before the writing rather than beside it.
    bool showsFindings = false;

    // Whether this build writes the format.
    bool writable() const { return writer != nullptr; }
};

// Whether this build knows the time zone of that IANA name ("Europe/Berlin");
// a build without the zone rules (Windows) knows none.
bool isKnownTimeZone(std::string_view name);
// The IANA name of the system's zone, which those formats take without a
// zone given (empty in a build without the zone rules).
std::string systemTimeZoneName();

// Every format, the .kvx document first.
std::span<const DocumentFormat> documentFormats();

// The format of that name in any letter case; null for none.
const DocumentFormat* findDocumentFormat(std::string_view name);
// The format whose extension a path's file name ends in, in any letter case; null for none.
const DocumentFormat* findDocumentFormatOfPath(std::string_view path);

} // namespace kvconv
