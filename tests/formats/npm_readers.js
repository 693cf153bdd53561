// Reads workbooks with the npm spreadsheet readers of tests/package.json, as
// a JavaScript user's script does, and prints every cell as JSON for
// xlsx_readers_test.py to compare:
//   node npm_readers.js [--only-sheetjs] WORKBOOK...
// prints {WORKBOOK: {READER: {"sheets": [[NAME, ROWS]...]} or {"error": TEXT}}},
// the streaming reader's with "sheetsKeptAside", the sheets it wrote to
// temporary files before reading them,
// ROWS a list of rows, each a list of cells [COLUMN, TYPE, VALUE, SHOWN, FORMAT].
"use strict";

let XLSX;
let ExcelJS;
try {
    XLSX = require("xlsx");
    ExcelJS = require("exceljs");
} catch (error) {
    process.stderr.write(`${error.message}\nThe npm readers are missing: run "npm ci" in tests/ ` +
                         "(scripts/kvconv.sh test does).\n");
    process.exit(2);
}

// A Date as its wall-clock time: exceljs gives a date cell's serial as UTC.
function plain(value) {
    if (value instanceof Date)
        return {date: value.toISOString()};
    if (value !== null && typeof value === "object")
        return {object: JSON.stringify(value)};
    return value === undefined ? null : value;
}

function readSheetJs(path) {
    const book = XLSX.readFile(path, {cellNF: true});
    return book.SheetNames.map((name) => {
        const sheet = book.Sheets[name];
        // Past what a JavaScript string holds, the reader leaves a sheet out.
        if (!sheet)
            throw new Error(`sheet "${name}" not read`);
        const rows = [];
        if (sheet["!ref"]) {
            const range = XLSX.utils.decode_range(sheet["!ref"]);
            for (let row = range.s.r; row <= range.e.r; ++row) {
                const cells = [];
                for (let column = range.s.c; column <= range.e.c; ++column) {
                    const cell = sheet[XLSX.utils.encode_cell({r: row, c: column})];
                    if (cell)
                        cells.push([column, cell.t, plain(cell.v), cell.w ?? null, cell.z ?? null]);
                }
                rows[row] = cells;
            }
        }
        return [name, Array.from(rows, (cells) => cells ?? [])];
    });
}

function exceljsRow(row) {
    const cells = [];
    row.eachCell({includeEmpty: false}, (cell, column) => {
        cells.push([column - 1, cell.type, plain(cell.value), cell.text, cell.numFmt ?? null]);
    });
    return cells;
}

async function readExceljs(path) {
    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(path);
    const sheets = [];
    book.eachSheet((sheet) => {
        const rows = [];
        sheet.eachRow({includeEmpty: true}, (row, number) => { rows[number - 1] = exceljsRow(row); });
        sheets.push([sheet.name, Array.from(rows, (cells) => cells ?? [])]);
    });
    return sheets;
}

// The sheets the streaming reader could not read as they came and wrote to
// temporary files first (it does so until it has the workbook's relations
// and its shared strings): counted where it asks for such a file.
let sheetsKeptAside = 0;
const tmp = require("tmp");
const tmpFile = tmp.file;
tmp.file = (...arguments_) => {
    ++sheetsKeptAside;
    return tmpFile(...arguments_);
};

// The streaming reader, which readers of large workbooks use.
async function readExceljsStream(path) {
    const reader = new ExcelJS.stream.xlsx.WorkbookReader(path, {
        sharedStrings: "cache", styles: "cache", worksheets: "emit", hyperlinks: "ignore"});
    const sheets = [];
    for await (const sheet of reader) {
        const rows = [];
        for await (const row of sheet)
            rows[row.number - 1] = exceljsRow(row);
        sheets.push([sheet.name, Array.from(rows, (cells) => cells ?? [])]);
    }
    return sheets;
}

async function attempt(read, path) {
    try {
        return {sheets: await read(path)};
    } catch (error) {
        return {error: String(error && error.stack || error)};
    }
}

async function main() {
    const onlySheetJs = process.argv[2] === "--only-sheetjs";
    const paths = process.argv.slice(onlySheetJs ? 3 : 2);
    const result = {};
    for (const path of paths) {
        result[path] = {sheetjs: await attempt(readSheetJs, path)};
        if (!onlySheetJs) {
            result[path].exceljs = await attempt(readExceljs, path);
            sheetsKeptAside = 0;
            result[path]["exceljs-stream"] = await attempt(readExceljsStream, path);
            result[path]["exceljs-stream"].sheetsKeptAside = sheetsKeptAside;
        }
    }
    process.stdout.write(JSON.stringify(result));
}

main();
