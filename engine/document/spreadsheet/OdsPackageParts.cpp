#include "document/spreadsheet/OdsPackageParts.h"

#include "document/spreadsheet/CellText.h"
#include "document/spreadsheet/XlsxSheetXml.h"

#include <string_view>

namespace kvconv {

namespace {

constexpr std::string_view kMediaType = "application/vnd.oasis.opendocument.spreadsheet";

// Puts name, type and value into the XML as they are, so each must already be free of markup
// characters.
void appendConfigItem(std::string& out, std::string_view name, std::string_view type,
                      std::string_view value) {
    out += "<config:config-item config:name=\"";
    out += name;
    out += "\" config:type=\"";
    out += type;
    out += "\">";
    out += value;
    out += "</config:config-item>";
}

} // namespace

// Stored rather than deflated, so that a reader can tell the file's type from its first bytes.
// After the 30 bytes of a local header and the 8 of the name, the type begins at byte 38 if there
// is no extra field.
void writeOdsMimetype(ZipArchive& archive) { archive.addStoredMember("mimetype", kMediaType); }

void writeOdsParts(ZipArchive& archive, std::span<const std::string> tables,
                   std::string_view title) {
    // The page every table is printed on (the tables' style names it):
    // landscape A4, every column on the width of one page and as many pages
    // down as it takes (the scale in the standard's attribute and in Calc's
    // own, which Calc 7.4 writes for this version), grid lines, the sheet's
    // name above and a German page number below. The header row repeats on
    // every page as the content's header rows.
    std::string styles(kXmlDeclaration);
    styles += "<office:document-styles "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
              "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
              "xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:"
              "loext:1.0\" office:version=\"1.2\"><office:styles>"
              "<style:style style:name=\"Default\" style:family=\"table-cell\"/>"
              "</office:styles><office:automatic-styles>"
              "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
              "fo:page-width=\"29.7cm\" fo:page-height=\"21cm\" "
              "style:print-orientation=\"landscape\" style:scale-to-X=\"1\" "
              "loext:scale-to-X=\"1\" style:print=\"grid charts drawings objects "
              "zero-values\"/><style:header-style><style:header-footer-properties "
              "fo:min-height=\"0.75cm\" fo:margin-bottom=\"0.25cm\"/></style:header-style>"
              "<style:footer-style><style:header-footer-properties fo:min-height=\"0.75cm\" "
              "fo:margin-top=\"0.25cm\"/></style:footer-style></style:page-layout>"
              "</office:automatic-styles><office:master-styles>"
              "<style:master-page style:name=\"Default\" style:page-layout-name=\"pm1\">"
              "<style:header><text:p><text:sheet-name>\?\?\?</text:sheet-name></text:p>"
              "</style:header><style:footer><text:p>Seite <text:page-number>1</text:page-number>"
              " von <text:page-count>1</text:page-count></text:p></style:footer>"
              "</style:master-page></office:master-styles></office:document-styles>";
    archive.addMember("styles.xml", styles);

    // The title and the program; no time of creation, so that the same
    // source gives the same bytes every time.
    std::string meta(kXmlDeclaration);
    meta += "<office:document-meta "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "office:version=\"1.2\"><office:meta><meta:generator>kvconv</meta:generator>";
    if (!title.empty()) {
        meta += "<dc:title>";
        appendNameXml(meta, title);
        meta += "</dc:title>";
    }
    meta += "</office:meta></office:document-meta>";
    archive.addMember("meta.xml", meta);

    // The first row of every table frozen: split below row 1, the lower pane
    // scrolled to row 2. Calc takes the rows' split from VerticalSplitMode,
    // Gnumeric from HorizontalSplitMode (it reads the two names the other way
    // round), so both are frozen; the columns' split stays at column A, and
    // the lower right pane, which holds every column, is the active one.
    std::string settings(kXmlDeclaration);
    settings += "<office:document-settings "
                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
                "office:version=\"1.2\"><office:settings>"
                "<config:config-item-set config:name=\"ooo:view-settings\">"
                "<config:config-item-map-indexed config:name=\"Views\">"
                "<config:config-item-map-entry>";
    appendConfigItem(settings, "ViewId", "string", "view1");
    settings += "<config:config-item-map-named config:name=\"Tables\">";
    for (const std::string& table : tables) {
        settings += "<config:config-item-map-entry config:name=\"" + table + "\">";
        appendConfigItem(settings, "HorizontalSplitMode", "short", "2");
        appendConfigItem(settings, "VerticalSplitMode", "short", "2");
        appendConfigItem(settings, "HorizontalSplitPosition", "int", "0");
        appendConfigItem(settings, "VerticalSplitPosition", "int", "1");
        appendConfigItem(settings, "ActiveSplitRange", "short", "3");
        appendConfigItem(settings, "PositionLeft", "int", "0");
        appendConfigItem(settings, "PositionRight", "int", "0");
        appendConfigItem(settings, "PositionTop", "int", "0");
        appendConfigItem(settings, "PositionBottom", "int", "1");
        settings += "</config:config-item-map-entry>";
    }
    settings += "</config:config-item-map-named>";
    appendConfigItem(settings, "ActiveTable", "string", tables.empty() ? "" : tables.front());
    settings += "</config:config-item-map-entry></config:config-item-map-indexed>"
                "</config:config-item-set></office:settings></office:document-settings>";
    archive.addMember("settings.xml", settings);

    std::string manifest(kXmlDeclaration);
    manifest += "<manifest:manifest "
                "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
                "manifest:version=\"1.2\" manifest:media-type=\"";
    manifest += kMediaType;
    manifest += "\"/>";
    for (const char* part : {"content.xml", "styles.xml", "meta.xml", "settings.xml"})
        manifest += std::string("<manifest:file-entry manifest:full-path=\"") + part +
                    "\" manifest:media-type=\"text/xml\"/>";
    manifest += "</manifest:manifest>";
    archive.addMember("META-INF/manifest.xml", manifest);
}

} // namespace kvconv
