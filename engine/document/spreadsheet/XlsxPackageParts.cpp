/*
 * Builds the fixed parts of an xlsx archive as strings and adds each as a whole member, before the
 * first sheet is begun. One list of sheets goes to the content types and to the workbook, and the
 * position in that list ties them together: it gives a sheet its member path, its relation id and
 * the scope of its defined names. The sheets written later must therefore come in the same number
 * and under the same paths. The styles part fixes the numbers by which cells pick their formats.
 */
#include "document/spreadsheet/XlsxPackageParts.h"

#include "document/spreadsheet/CellText.h"
#include "document/spreadsheet/XlsxSheetXml.h"

namespace kvconv {

namespace {

// Has no final slash, since it serves as the namespace of the relation parts as it stands;
// kDocumentRelations ends in one, so a type such as styles is appended directly.
constexpr std::string_view kPackageRelations =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kDocumentRelations =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

void writeContentTypes(ZipArchive& archive, std::size_t sheets) {
    std::string types(kXmlDeclaration);
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/docProps/core.xml\" "
             "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
             "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    // Each sheet needs its own entry, as the default for xml would declare it as plain
    // application/xml. Part names start with a slash here, while sheetPath gives the member name
    // without one.
    for (std::size_t sheet = 0; sheet < sheets; ++sheet)
        types += "<Override PartName=\"/" + sheetPath(sheet) +
                 "\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "</Types>";
    archive.addMember("[Content_Types].xml", types);

    // A reader finds the workbook and both property parts through these relations, whose targets
    // count from the archive's root.
    std::string relations(kXmlDeclaration);
    relations += "<Relationships xmlns=\"";
    relations += kPackageRelations;
    relations += "\"><Relationship Id=\"rId1\" Type=\"";
    relations += kDocumentRelations;
    relations += "officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" Type=\"";
    relations += kPackageRelations;
    relations += "/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                 "<Relationship Id=\"rId3\" Type=\"";
    relations += kDocumentRelations;
    relations += "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
    archive.addMember("_rels/.rels", relations);
}

// The title and the program; no time of creation or change, so that the same
// source gives the same bytes every time.
void writeProperties(ZipArchive& archive, std::string_view title) {
    std::string core(kXmlDeclaration);
    core += "<cp:coreProperties "
            "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
            "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
    // An empty title leaves the element out altogether. The file name comes in the system's bytes,
    // so it goes through appendNameXml instead of being added as it stands.
    if (!title.empty()) {
        core += "<dc:title>";
        appendNameXml(core, title);
        core += "</dc:title>";
    }
    core += "</cp:coreProperties>";
    archive.addMember("docProps/core.xml", core);

    std::string application(kXmlDeclaration);
    application += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "extended-properties\"><Application>kvconv</Application></Properties>";
    archive.addMember("docProps/app.xml", application);
}

// One pass over the sheets fills three strings: the sheet entries, the relations and the defined
// names, which are kept aside because they have to follow the closed sheets element. A name enters
// the markup and the quoted references unescaped, so it must hold no apostrophe and no character
// special to XML. For a sheet Summen with 40 filtered rows and last column F the filter range
// reads 'Summen'!$A$1:$F$41, the header being row 1.
void writeWorkbook(ZipArchive& archive, const std::vector<WorkbookSheet>& sheets) {
    std::string workbook(kXmlDeclaration);
    workbook += "<workbook xmlns=\"";
    workbook += kMainSpace;
    workbook += "\" xmlns:r=\"";
    workbook += kRelationSpace;
    workbook += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
    std::string names;
    std::string relations(kXmlDeclaration);
    relations += "<Relationships xmlns=\"";
    relations += kPackageRelations;
    relations += "\">";
    for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) {
        const WorkbookSheet& described = sheets[sheet];
        // The id must be the same in the workbook and in its relations. Ids count from 1 but
        // localSheetId from 0: the second sheet has sheetId 2, rId2 and localSheetId 1.
        const std::string id = "rId" + std::to_string(sheet + 1);
        const std::string local = "\" localSheetId=\"" + std::to_string(sheet) + "\"";
        workbook += "<sheet name=\"" + described.name + "\" sheetId=\"" +
                    std::to_string(sheet + 1) + "\" r:id=\"" + id + "\"/>";
        // The target is relative to xl and has to lead to the member sheetPath names:
        // worksheets/sheet2.xml for xl/worksheets/sheet2.xml.
        relations += "<Relationship Id=\"" + id + "\" Type=\"" + std::string(kDocumentRelations) +
                     "worksheet\" Target=\"worksheets/sheet" + std::to_string(sheet + 1) +
                     ".xml\"/>";
        // The filter's range, as spreadsheets keep it beside the sheet's own
        // (without it Calc shows no filter buttons).
        names += "<definedName name=\"_xlnm._FilterDatabase" + local + " hidden=\"1\">'" +
                 described.name + "'!$A$1:$" + described.lastColumn + "$" +
                 std::to_string(described.filtered + 1) + "</definedName>";
        // The header row printed at the top of every page.
        names += "<definedName name=\"_xlnm.Print_Titles" + local + ">'" + described.name +
                 "'!$1:$1</definedName>";
    }
    workbook += "</sheets><definedNames>" + names + "</definedNames></workbook>";
    // Continues the ids after the last sheet's, so none is used twice: with three sheets the
    // styles take rId4 and the shared strings rId5.
    const std::size_t styles = sheets.size() + 1;
    relations += "<Relationship Id=\"rId" + std::to_string(styles) + "\" Type=\"" +
                 std::string(kDocumentRelations) +
                 "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId" +
                 std::to_string(styles + 1) + "\" Type=\"" + std::string(kDocumentRelations) +
                 "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    archive.addMember("xl/workbook.xml", workbook);
    archive.addMember("xl/_rels/workbook.xml.rels", relations);
}

void writeStyles(ZipArchive& archive) {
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
    // A cell names its format by position in this list: 0 is plain, 1 is bold, and 164 to 168 land
    // on 2 to 6. A further format has to go at the end, with its numFmt, the two counts and Style
    // changed alongside.
    for (const int format : {164, 165, 166, 167, 168})
        styles += "<xf numFmtId=\"" + std::to_string(format) +
                  "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                  "applyNumberFormat=\"1\"/>";
    styles += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
              "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/>"
              "<tableStyles count=\"0\"/></styleSheet>";
    archive.addMember("xl/styles.xml", styles);

    // Every text is an inline text cell: the table of shared strings is
    // empty, and is there so that a streaming reader, which reads the sheets
    // as they come only once it has that table, need not keep them aside.
    std::string strings(kXmlDeclaration);
    strings += "<sst xmlns=\"";
    strings += kMainSpace;
    strings += "\" count=\"0\" uniqueCount=\"0\"/>";
    archive.addMember("xl/sharedStrings.xml", strings);
}

} // namespace

// Serves for the content types and for the member the sheet is written to, so both agree; sheet 0
// is sheet1.xml.
std::string sheetPath(std::size_t sheet) {
    return "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml";
}

void writePackageParts(ZipArchive& archive, const std::vector<WorkbookSheet>& sheets,
                       std::string_view title) {
    writeContentTypes(archive, sheets.size());
    writeProperties(archive, title);
    writeWorkbook(archive, sheets);
    writeStyles(archive);
}

} // namespace kvconv
