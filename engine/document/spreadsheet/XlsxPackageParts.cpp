#include "document/spreadsheet/XlsxPackageParts.h"

#include "document/spreadsheet/XlsxSheetXml.h"

namespace kvconv {

std::string sheetPath(std::size_t sheet) {
    return "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml";
}

void writePackageParts(ZipArchive& archive, std::size_t sheets) {
    std::string types(kXmlDeclaration);
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    for (std::size_t sheet = 0; sheet < sheets; ++sheet)
        types += "<Override PartName=\"/" + sheetPath(sheet) +
                 "\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "</Types>";
    archive.addMember("[Content_Types].xml", types);

    std::string packageRelations(kXmlDeclaration);
    packageRelations += "<Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" "
                        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                        "</Relationships>";
    archive.addMember("_rels/.rels", packageRelations);
}

void writeWorkbookParts(ZipArchive& archive, const std::vector<WorkbookSheet>& sheets) {
    std::string workbook(kXmlDeclaration);
    workbook += "<workbook xmlns=\"";
    workbook += kMainSpace;
    workbook += "\" xmlns:r=\"";
    workbook += kRelationSpace;
    workbook += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
    std::string filters;
    std::string relations(kXmlDeclaration);
    relations += "<Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) {
        const WorkbookSheet& described = sheets[sheet];
        const std::string id = "rId" + std::to_string(sheet + 1);
        workbook += "<sheet name=\"" + described.name + "\" sheetId=\"" +
                    std::to_string(sheet + 1) + "\" r:id=\"" + id + "\"/>";
        relations += "<Relationship Id=\"" + id +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/worksheet\" Target=\"worksheets/sheet" +
                     std::to_string(sheet + 1) + ".xml\"/>";
        // The filter's range, as spreadsheets keep it beside the sheet's own
        // (without it Calc shows no filter buttons).
        filters += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" +
                   std::to_string(sheet) + "\" hidden=\"1\">'" + described.name + "'!$A$1:$" +
                   described.lastColumn + "$" + std::to_string(described.rows + 1) +
                   "</definedName>";
    }
    workbook += "</sheets><definedNames>" + filters + "</definedNames></workbook>";
    relations += "<Relationship Id=\"rId" + std::to_string(sheets.size() + 1) +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
    archive.addMember("xl/workbook.xml", workbook);
    archive.addMember("xl/_rels/workbook.xml.rels", relations);

    // The cell formats, in the order of Style.
    std::string styles(kXmlDeclaration);
    styles += "<styleSheet xmlns=\"";
    styles += kMainSpace;
    // Literal characters of the formats escaped: a reader that takes "." for
    // a decimal point otherwise shows the date as a plain number.
    styles += "\"><numFmts count=\"5\">"
              "<numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\"/>"
              "<numFmt numFmtId=\"165\" formatCode=\"dd\\.mm\\.yyyy hh:mm:ss\"/>"
              "<numFmt numFmtId=\"166\" formatCode=\"[h]:mm:ss\"/>"
              "<numFmt numFmtId=\"167\" formatCode=\"0.00\"/>"
              "<numFmt numFmtId=\"168\" formatCode=\"mm\\.yyyy\"/></numFmts>"
              "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
              "<family val=\"2\"/></font><font><b/><sz val=\"11\"/>"
              "<name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
              "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
              "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
              "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
              "</border></borders>"
              "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
              "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"7\">"
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
              "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
              "applyFont=\"1\"/>";
    for (const int format : {164, 165, 166, 167, 168})
        styles += "<xf numFmtId=\"" + std::to_string(format) +
                  "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                  "applyNumberFormat=\"1\"/>";
    styles += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
              "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/>"
              "<tableStyles count=\"0\"/></styleSheet>";
    archive.addMember("xl/styles.xml", styles);
}

} // namespace kvconv
