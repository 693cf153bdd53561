#include "kvconv/DocumentFormats.h"

#include "kvconv/UserTexts.h"

#include <array>

namespace kvconv {

// One writer file per format.
DocumentCounts writeKvxDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                DocumentSink&);
DocumentCounts writeXmlDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                DocumentSink&);
DocumentCounts writeCsvDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                DocumentSink&);
DocumentCounts writeJsonDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                 DocumentSink&);
#if defined(KVCONV_HAVE_XLSX)
DocumentCounts writeXlsxDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                 DocumentSink&);
constexpr DocumentWriterFunction kXlsxWriter = writeXlsxDocument;
#else
// Built without zlib (a Windows build whose cross compiler has none): named, but refused.
constexpr DocumentWriterFunction kXlsxWriter = nullptr;
#endif

namespace {

const std::array<DocumentFormat, 5> kFormats = {{
    {"kvx", ".kvx", kTextFilterKvx, writeKvxDocument, false, ""},
    {"xml", ".xml", kTextFilterXml, writeXmlDocument, true, kTextControlCharacters},
    {"csv", ".csv", kTextFilterCsv, writeCsvDocument, true, kTextControlCharacters},
    {"json", ".json", kTextFilterJson, writeJsonDocument, true, kTextControlCharacters},
    {"xlsx", ".xlsx", kTextFilterXlsx, kXlsxWriter, true, kTextControlCharacters},
}};

bool equalIgnoringCase(std::string_view one, std::string_view other) {
    if (one.size() != other.size())
        return false;
    for (std::size_t index = 0; index < one.size(); ++index) {
        char left = one[index];
        char right = other[index];
        if (left >= 'A' && left <= 'Z')
            left = static_cast<char>(left - 'A' + 'a');
        if (right >= 'A' && right <= 'Z')
            right = static_cast<char>(right - 'A' + 'a');
        if (left != right)
            return false;
    }
    return true;
}

} // namespace

const DocumentFormat& kvxDocumentFormat() { return kFormats.front(); }

std::span<const DocumentFormat> documentFormats() { return kFormats; }

const DocumentFormat* findDocumentFormat(std::string_view name) {
    for (const DocumentFormat& format : kFormats)
        if (equalIgnoringCase(name, format.name))
            return &format;
    return nullptr;
}

const DocumentFormat* findDocumentFormatOfPath(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return nullptr;
    for (const DocumentFormat& format : kFormats)
        if (equalIgnoringCase(path.substr(dot), format.extension))
            return &format;
    return nullptr;
}

} // namespace kvconv
