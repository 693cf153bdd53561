#!/usr/bin/python3
"""The workbook of the hostile source read by the readers other than openpyxl
that its users open it with: the npm readers `xlsx` and `exceljs` (its
streaming reader too) and Gnumeric's ssconvert (saving it in Gnumeric's own
format, which says each cell's value type). Every cell is compared with the JSON document of the same
source; numbers, dates, date-times and durations as the day numbers they
stand for, texts as they are. Also: a workbook of text-heavy rows, far from
the 32-bit limits, has no zip64 field anywhere and opens in the npm reader.

    xlsx_readers_test.py KVCONV_CLI SOURCE_WRITER NODE SSCONVERT
"""
import datetime
import gzip
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile
from checks import FAILURES, FINDINGS_SHEET, check, report, run, cell_text, sheets_of

CLI, SOURCE_WRITER, NODE, SSCONVERT = sys.argv[1:5]
NPM_READERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "npm_readers.js")
ENTRY_HEADER = ["Projektnummer", "Projekt", "Datum", "Beginn", "Ende", "Dauer", "Stunden",
                "Kommentar"]
SUMS_HEADER = ["Projektnummer", "Projekt", "Monat", "Eintr\u00e4ge", "Dauer", "Stunden"]
YEARS_HEADER = ["Projektnummer", "Projekt", "Jahr", "Eintr\u00e4ge", "Dauer", "Stunden"]
SHEETS = ["Eintr\u00e4ge", "Summen", "Jahre"]
# The hostile source's, with "Prüfung" (set in main).
HOSTILE_SHEETS = SHEETS
GNUMERIC = "{http://www.gnumeric.org/v10.dtd}"
EPOCH = datetime.datetime(1899, 12, 30)
# A millisecond in days: the workbook writes times to the millisecond.
DAY_TOLERANCE = 1.2e-8


def reader_text(text):
    """A store text as the readers give it: an empty cell is none."""
    return cell_text(text) or None


def day_number(moment):
    return (moment - EPOCH) / datetime.timedelta(days=1)


def shown_moment(moment):
    return moment.strftime("%d.%m.%Y %H:%M:%S").rjust(19, "0")


def expected_time(text):
    """A JSON time as the workbook holds it: a day number from 1 March 1900
    on, before that the text the other formats show."""
    if text is None:
        return None, None
    moment = datetime.datetime.fromisoformat(text)
    if moment < datetime.datetime(1900, 3, 1):
        return shown_moment(moment), moment
    return day_number(moment), moment


def shown_duration(seconds):
    sign = "-" if seconds < 0 else ""
    seconds = abs(seconds)
    return f"{sign}{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def expected_sheets(document):
    """Every sheet's cells as {(row, column): (value, shown)}, rows and
    columns counted from 0; the Summen and Jahre rows by their key, since
    the order of the months and years is the workbook's."""
    captions = {project["number"]: project["caption"] for project in document["projects"]}
    entries = {(0, column): (name, name) for column, name in enumerate(ENTRY_HEADER)}
    sums = {}
    years = {}
    for row, entry in enumerate(document["entries"], 1):
        start, moment = expected_time(entry["start"])
        end, end_moment = expected_time(entry["end"])
        if isinstance(start, float):
            date = (float(int(start)), moment.strftime("%d.%m.%Y"))
            month = (day_number(datetime.datetime(moment.year, moment.month, 1)),
                     moment.strftime("%m.%Y"))
        else:
            date = (start[:10], start[:10]) if start else (None, None)
            month = (start[3:10], start[3:10]) if start else (None, None)
        seconds = entry["durationSeconds"]
        caption = reader_text(captions.get(entry["project"], ""))
        comment = reader_text(entry["comment"])
        values = [(entry["project"], str(entry["project"])), (caption, caption), date,
                  (start, shown_moment(moment) if moment else None),
                  (end, shown_moment(end_moment) if end_moment else None),
                  (None, None) if seconds is None else (seconds / 86400, shown_duration(seconds)),
                  (None, None) if seconds is None else (seconds / 3600, f"{seconds / 3600:.2f}"),
                  (comment, comment)]
        for column, value in enumerate(values):
            if value[0] is not None:
                entries[(row, column)] = value
        key = (entry["project"], month[0])
        count, total, _, _ = sums.get(key, (0, 0, None, None))
        sums[key] = (count + 1, total + (seconds or 0), caption, month)
        year = moment.year if moment else None
        count, total, _ = years.get((entry["project"], year), (0, 0, None))
        years[(entry["project"], year)] = (count + 1, total + (seconds or 0), caption)
    return entries, sums, years


def expected_sums(sums, got):
    """The Summen cells in the order the reader found its rows."""
    cells = {(0, column): (name, name) for column, name in enumerate(SUMS_HEADER)}
    rows = sorted({row for row, _ in got if row > 0})
    missing = dict(sums)
    for row in rows:
        key = (got.get((row, 0), (None,))[0], got.get((row, 2), (None,))[0])
        if key not in missing:
            FAILURES.append(("Summen row without entries", row, key))
            continue
        count, seconds, caption, month = missing.pop(key)
        values = [(key[0], str(key[0])), (caption, caption), month, (count, str(count)),
                  (seconds / 86400, shown_duration(seconds)),
                  (seconds / 3600, f"{seconds / 3600:.2f}")]
        for column, value in enumerate(values):
            if value[0] is not None:
                cells[(row, column)] = value
    # What no row of the reader holds counts as missing cells.
    for extra, (count, seconds, caption, month) in enumerate(missing.values(), 1):
        cells[(10 ** 7 + extra, 0)] = (None, None)
    return cells


def expected_years(years, got):
    """The Jahre cells in the order the reader found its rows, the total last."""
    cells = {(0, column): (name, name) for column, name in enumerate(YEARS_HEADER)}
    rows = sorted({row for row, _ in got if row > 0})
    missing = dict(years)
    total_seconds = sum(seconds for _, seconds, _ in years.values())
    total_count = sum(count for count, _, _ in years.values())
    for row in rows[:-1]:
        key = (got.get((row, 0), (None,))[0], got.get((row, 2), (None,))[0])
        if key not in missing:
            FAILURES.append(("Jahre row without entries", row, key))
            continue
        count, seconds, caption = missing.pop(key)
        values = [(key[0], str(key[0])), (caption, caption),
                  (key[1], None if key[1] is None else str(key[1])), (count, str(count)),
                  (seconds / 86400, shown_duration(seconds)),
                  (seconds / 3600, f"{seconds / 3600:.2f}")]
        for column, value in enumerate(values):
            if value[0] is not None:
                cells[(row, column)] = value
    if rows:
        for column, value in ((1, ("Gesamt", "Gesamt")), (3, (total_count, str(total_count))),
                              (4, (total_seconds / 86400, shown_duration(total_seconds))),
                              (5, (total_seconds / 3600, f"{total_seconds / 3600:.2f}"))):
            cells[(rows[-1], column)] = value
    for extra in range(len(missing)):
        cells[(10 ** 7 + extra, 0)] = (None, None)
    return cells


def equal(got, wanted):
    if isinstance(wanted, (int, float)) and not isinstance(got, bool) \
            and isinstance(got, (int, float)):
        return abs(got - wanted) <= DAY_TOLERANCE
    return got == wanted


def compare(reader, sheet, got, wanted, shown):
    """Counts and records the cells that differ; `shown` compares the display
    texts too, where the reader makes them."""
    read = len(got)
    same = 0
    for place, (value, text) in wanted.items():
        if place not in got:
            FAILURES.append((reader, sheet, "missing", place, str(value)[:60]))
            continue
        got_value, got_text = got[place]
        if not equal(got_value, value):
            FAILURES.append((reader, sheet, place, str(got_value)[:60], str(value)[:60]))
        elif shown and got_text != text and not (
                got_text == "" and isinstance(value, float) and value < 0 and ":" in text):
            # The npm reader shows a negative time as no text; its value is right.
            FAILURES.append((reader, sheet, place, "shown", str(got_text)[:60], str(text)[:60]))
        else:
            same += 1
    for place in got.keys() - wanted.keys():
        FAILURES.append((reader, sheet, "extra", place, str(got[place][0])[:60]))
    print(f"{reader} {sheet}: {read} cells read, {same} of {len(wanted)} equal")


def from_iso(text):
    """exceljs gives a date cell as the UTC moment of its day number."""
    return day_number(datetime.datetime.fromisoformat(text.replace("Z", "")))


def npm_cells(reader, rows):
    cells = {}
    for row, row_cells in enumerate(rows):
        for column, kind, value, text, _ in row_cells:
            if isinstance(value, dict) and "date" in value:
                value = from_iso(value["date"])
            elif isinstance(value, dict):
                value = ("not a plain value", kind, value)
            elif reader == "sheetjs" and kind not in ("n", "s"):
                value = ("type", kind, value)
            cells[(row, column)] = (value, text)
    return cells


def gnumeric_cells(path):
    """Gnumeric's own file of what it read: every cell with its value type."""
    with gzip.open(path) as file:
        root = ElementTree.parse(file).getroot()
    sheets = []
    for sheet in root.iter(GNUMERIC + "Sheet"):
        cells = {}
        for cell in sheet.iter(GNUMERIC + "Cell"):
            kind, text = cell.get("ValueType"), cell.text or ""
            value = float(text) if kind == "40" else text if kind == "60" else ("type", kind, text)
            cells[(int(cell.get("Row")), int(cell.get("Col")))] = (value, None)
        sheets.append((sheet.find(GNUMERIC + "Name").text, cells))
    return sheets


def decode_escapes(cells):
    """exceljs and Gnumeric leave a text's _xHHHH_ escapes as they are; their
    users decode them as the other readers do."""
    return {place: (re.sub("_x([0-9A-Fa-f]{4})_", lambda match: chr(int(match.group(1), 16)),
                           value), text) if isinstance(value, str) else (value, text)
            for place, (value, text) in cells.items()}


def line_ends(cells):
    """Gnumeric keeps a CR as a line end, a LF."""
    return {place: (value.replace("\r\n", "\n").replace("\r", "\n"), text)
            if isinstance(value, str) else (value, text) for place, (value, text) in cells.items()}


def check_readers(folder, document, workbook):
    entries, sums, years = expected_sheets(document)
    npm = json.loads(run(NODE, NPM_READERS, workbook).stdout)[workbook]
    readers = [(name, result) for name, result in npm.items()]
    gnumeric = os.path.join(folder, "hostile.gnumeric")
    result = run(SSCONVERT, workbook, gnumeric, env=dict(os.environ, HOME=folder))
    # ssconvert exits 0 on cells it could not read; its warnings say so.
    check(b"Invalid" not in result.stderr, ("ssconvert", result.stderr[:300]))
    for reader, result in readers:
        if "error" in result:
            FAILURES.append((reader, result["error"][:300]))
            continue
        sheets = [(name, npm_cells(reader, rows)) for name, rows in result["sheets"]]
        if reader != "sheetjs":
            sheets = [(name, decode_escapes(cells)) for name, cells in sheets]
        # The streaming reader names the sheets from xl/workbook.xml, which
        # comes before them, as every part but the sheets does; with the
        # relations and the shared strings before them too, it reads each
        # sheet as it streams past instead of writing it to a file first.
        if reader == "exceljs-stream":
            check(result.get("sheetsKeptAside") == 0, (reader, result.get("sheetsKeptAside")))
        check_sheets(reader, sheets, entries, sums, years, shown=reader == "sheetjs")
    sheets = [(name, line_ends(decode_escapes(cells))) for name, cells in gnumeric_cells(gnumeric)]
    check_sheets("gnumeric", sheets, line_end_texts(entries), line_end_texts(sums),
                 {key: (count, seconds, line_ends_of(caption))
                  for key, (count, seconds, caption) in years.items()}, shown=False)
    check_gnumeric_printing(gnumeric)


def line_ends_of(text):
    return text.replace("\r\n", "\n").replace("\r", "\n") if isinstance(text, str) else text


def check_gnumeric_printing(path):
    """What Gnumeric makes of the page set-up: landscape, all columns on the
    width of a page, the German page number."""
    with gzip.open(path) as file:
        root = ElementTree.parse(file).getroot()
    for sheet in root.iter(GNUMERIC + "Sheet"):
        name = sheet.find(GNUMERIC + "Name").text
        info = sheet.find(GNUMERIC + "PrintInformation")
        scale = info.find(GNUMERIC + "Scale")
        check(info.find(GNUMERIC + "orientation").text == "landscape", (name, "orientation"))
        check((scale.get("type"), scale.get("cols"), scale.get("rows")) == ("size_fit", "1", "0"),
              (name, scale.attrib))
        check(info.find(GNUMERIC + "Footer").get("Middle") == "Seite &[PAGE] von &[PAGES]",
              (name, info.find(GNUMERIC + "Footer").attrib))


def line_end_texts(cells):
    return {key: tuple(value.replace("\r\n", "\n").replace("\r", "\n")
                       if isinstance(value, str) else value for value in values)
            for key, values in cells.items()}


def check_sheets(reader, sheets, entries, sums, years, shown):
    names = [name for name, _ in sheets]
    check(names == HOSTILE_SHEETS, (reader, names))
    got = dict(sheets)
    if "Eintr\u00e4ge" in got:
        compare(reader, "Eintr\u00e4ge", got["Eintr\u00e4ge"], entries, shown)
    if "Summen" in got:
        compare(reader, "Summen", got["Summen"], expected_sums(sums, got["Summen"]), shown)
    if "Jahre" in got:
        compare(reader, "Jahre", got["Jahre"], expected_years(years, got["Jahre"]), shown)


def zip64_fields(path):
    """Where the archive has a zip64 extra field or a zip64 end record."""
    found = []
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        with open(path, "rb") as file:
            data = file.read()
    for info in infos:
        local = data[info.header_offset:info.header_offset + 30]
        name_length, extra_length = struct.unpack("<HH", local[26:30])
        start = info.header_offset + 30 + name_length
        for where, extra in (("local", data[start:start + extra_length]),
                             ("central", info.extra)):
            while len(extra) >= 4:
                tag, size = struct.unpack("<HH", extra[:4])
                if tag == 1:
                    found.append((info.filename, where))
                extra = extra[4 + size:]
    if b"PK\x06\x06" in data[-200:] or b"PK\x06\x07" in data[-200:]:
        found.append("zip64 end record")
    return found


def check_text_heavy(folder):
    """Long captions make a sheet far larger than its source: still far below
    4 GiB, so no member is marked zip64, and the npm reader takes the sheet."""
    source = os.path.join(folder, "texts.kvf")
    rows = 600
    run(SOURCE_WRITER, "texts", source, str(rows), "32767", "450")
    target = os.path.join(folder, "texts.xlsx")
    run(CLI, "-q", source, target)
    check(zip64_fields(target) == [], ("zip64 fields", zip64_fields(target)))
    result = json.loads(run(NODE, NPM_READERS, "--only-sheetjs", target).stdout)[target]
    if "error" in result["sheetjs"]:
        FAILURES.append(("sheetjs, text-heavy", result["sheetjs"]["error"][:300]))
        return
    sheets = dict(result["sheetjs"]["sheets"])
    entries = sheets.get("Eintr\u00e4ge", [])
    check(len(entries) == rows + 1, ("sheetjs, text-heavy rows", len(entries)))
    check(all(len(row) == 8 and len(row[1][2]) == 32767 and len(row[7][2]) == 450
              for row in entries[1:]), "sheetjs, text-heavy: a cell lost or cut")


def main():
    with tempfile.TemporaryDirectory(prefix="kvconv-readers-") as folder:
        scratch = os.path.join(folder, "tmp")
        os.mkdir(scratch)
        os.environ["TMPDIR"] = scratch
        source = os.path.join(folder, "hostile.kvf")
        run(SOURCE_WRITER, "hostile", source)
        # Its entries have findings: its workbook ends with the sheet of them.
        global HOSTILE_SHEETS
        HOSTILE_SHEETS = sheets_of(CLI, source, SHEETS)
        check(HOSTILE_SHEETS == SHEETS + [FINDINGS_SHEET], HOSTILE_SHEETS)
        run(CLI, "-q", source, os.path.join(folder, "hostile.json"))
        workbook = os.path.join(folder, "hostile.xlsx")
        run(CLI, "-q", source, workbook)
        with open(os.path.join(folder, "hostile.json"), encoding="utf-8") as file:
            document = json.load(file)
        check(any(entry["project"] < 0 for entry in document["entries"]), "no unlisted entry")
        check_readers(folder, document, workbook)
        check_text_heavy(folder)
        check(os.listdir(scratch) == [], ("left in TMPDIR", os.listdir(scratch)))
    return report()


if __name__ == "__main__":
    sys.exit(main())
