#include "document/spreadsheet/OdsPackageParts.h"

#include "document/spreadsheet/XlsxSheetXml.h"

#include <string_view>

namespace kvconv {

namespace {

constexpr std::string_view kMediaType = "application/vnd.oasis.opendocument.spreadsheet";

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

void writeOdsMimetype(ZipArchive& archive) { archive.addStoredMember("mimetype", kMediaType); }

void writeOdsParts(ZipArchive& archive, std::span<const std::string> tables) {
    std::string styles(kXmlDeclaration);
    styles += "<office:document-styles "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
              "office:version=\"1.2\"><office:styles>"
              "<style:style style:name=\"Default\" style:family=\"table-cell\"/>"
              "</office:styles></office:document-styles>";
    archive.addMember("styles.xml", styles);

    std::string meta(kXmlDeclaration);
    meta += "<office:document-meta "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
            "office:version=\"1.2\"><office:meta><meta:generator>kvconv</meta:generator>"
            "</office:meta></office:document-meta>";
    archive.addMember("meta.xml", meta);

    // The first row of every table frozen: split below row 1, the lower pane
    // active and scrolled to row 2, as Calc keeps a frozen header row.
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
        appendConfigItem(settings, "HorizontalSplitMode", "short", "0");
        appendConfigItem(settings, "VerticalSplitMode", "short", "2");
        appendConfigItem(settings, "HorizontalSplitPosition", "int", "0");
        appendConfigItem(settings, "VerticalSplitPosition", "int", "1");
        appendConfigItem(settings, "ActiveSplitRange", "short", "2");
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
