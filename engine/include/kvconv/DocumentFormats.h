// The kinds of document the engine writes, in one table: each row names a
// format for the command line, gives its extension and the file dialog's
// filter text, and writes it. A new format is one row and one writer file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

class Store;
class EntryGroups;
struct DocumentFormat;

// Where the document's bytes go, piece after piece, in document order.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    virtual void deliver(const char* data, std::size_t count) = 0;
    // Every entry before the `entries`th, in document order, has been
    // delivered: told after each piece, for a sink that follows the progress.
    virtual void entriesDelivered(std::uint64_t entries) { (void)entries; }
};

// The .kvx document, the default of every program.
const DocumentFormat& kvxDocumentFormat();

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
    // Texts longer than a workbook's cell holds (32 767 characters), cut to it.
    std::uint64_t textsCut = 0;
};

using DocumentWriterFunction = DocumentCounts (*)(const Store&, const EntryGroups&,
                                                  const DocumentOptions&, DocumentSink&);

struct DocumentFormat {
    std::string_view name;         // as --format takes it, lower case
    std::string_view extension;    // ".kvx"
    std::string_view dialogFilter; // the save dialog's text, patterns included
    // Null where this build cannot write the format (it is named, but refused).
    DocumentWriterFunction write;
    // A format for everyday tools: it holds every entry, those of no listed
    // project included, and writes a time outside the years 1 to 9999 empty.
    // The .kvx document is not one: it is written as the old program wrote it.
    bool isStandard;
};

// Every format, the .kvx document first.
std::span<const DocumentFormat> documentFormats();

// The format of that name in any letter case; null for none.
const DocumentFormat* findDocumentFormat(std::string_view name);
// The format whose extension a path's file name ends in, in any letter case; null for none.
const DocumentFormat* findDocumentFormatOfPath(std::string_view path);

} // namespace kvconv
