// The target document: the store written out as XML text.
#pragma once

#include "FileLocation.h"
#include "Store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvconv {

// Where the document's bytes go, piece after piece, in document order.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    virtual void deliver(const char* data, std::size_t count) = 0;
};

// The kinds of document: .kvx, and standard XML, CSV and JSON for everyday tools.
enum class DocumentFormat { Kvx, Xml, Csv, Json };

struct DocumentOptions {
    DocumentFormat format = DocumentFormat::Kvx;
    // CSV only: ';' with a decimal comma, ',' with a decimal point.
    char csvSeparator = ';';
    // Only the entries whose start date, as its timestamp text gives it
    // ("YYYYMMDD"), lies from fromDate to toDate (an empty text: no bound),
    // and whose project number is in `projects` (empty: every project) are
    // written; the project list stays whole.
    std::string fromDate;
    std::string toDate;
    std::vector<std::int32_t> projects;
};

// What writing found worth telling the user.
struct DocumentReport {
    // XML only: characters that XML 1.0 forbids, written as U+FFFD.
    std::uint64_t replacedCharacters = 0;
};

// The document of the store: the entries without a project, then each listed
// project with its entries, all in store order. A time that has no text
// raises "Invalid floating point operation" before anything is delivered.
// The other formats keep that order and that check.
DocumentReport writeDocument(const Store& store, DocumentSink& sink,
                             const DocumentOptions& options = {});

// Writes the document to `target`; an existing file there is replaced only
// once the whole document stands beside it. `beforeCommit`, when given, is
// called just before that and may raise to leave the target as it was.
DocumentReport writeTargetFile(const Store& store, const FileLocation& target,
                               const std::function<void()>& beforeCommit = {},
                               const DocumentOptions& options = {});

} // namespace kvconv
