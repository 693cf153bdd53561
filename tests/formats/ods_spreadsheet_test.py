#!/usr/bin/python3
"""The OpenDocument spreadsheet read back by pandas (read_excel with odf), by
LibreOffice Calc headless and by Gnumeric's ssconvert (both saving it as a
workbook that openpyxl reads), and compared with the JSON document of the
same source; its package and XML checked as ODF readers need them.

    ods_spreadsheet_test.py KVCONV_CLI SOURCE_WRITER SOFFICE SSCONVERT
"""
import datetime
import gzip
import json
import os
import re
import subprocess
import sys
import tempfile
import warnings
import xml.etree.ElementTree as ElementTree
import xml.parsers.expat
import zipfile

import openpyxl
import pandas

from calc_headless import calc_convert, calc_printed_pages, check_printed
from checks import FAILURES, FINDINGS_SHEET, check, report, run, cell_text, sheets_of

CLI, SOURCE_WRITER, SOFFICE, SSCONVERT = sys.argv[1:5]
TABLE = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
OFFICE = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
CONFIG = "{urn:oasis:names:tc:opendocument:xmlns:config:1.0}"
MEDIA_TYPE = b"application/vnd.oasis.opendocument.spreadsheet"
ENTRY_HEADER = ["Projektnummer", "Projekt", "Datum", "Beginn", "Ende", "Dauer", "Stunden",
                "Kommentar"]
SUMS_HEADER = ["Projektnummer", "Projekt", "Monat", "Eintr\u00e4ge", "Dauer", "Stunden"]
YEARS_HEADER = ["Projektnummer", "Projekt", "Jahr", "Eintr\u00e4ge", "Dauer", "Stunden"]
SHEETS = ["Eintr\u00e4ge", "Summen", "Jahre"]
# The hostile source's, with "Prüfung" (set in main).
HOSTILE_SHEETS = SHEETS
GNUMERIC = "{http://www.gnumeric.org/v10.dtd}"


def line_ends(text):
    """Calc and Gnumeric keep a CR as a line end."""
    return (text or "").replace("\r\n", "\n").replace("\r", "\n")


def expected_time(text):
    """A JSON time as the spreadsheet holds it: a date value from 1 March 1900
    up to the year 2261, the text the other formats show otherwise."""
    if text is None:
        return None
    moment = datetime.datetime.fromisoformat(text)
    if datetime.datetime(1900, 3, 1) <= moment < datetime.datetime(2262, 1, 1):
        return moment
    return moment.strftime("%d.%m.%Y %H:%M:%S").rjust(19, "0")


def expected_rows(document):
    captions = {project["number"]: project["caption"] for project in document["projects"]}
    rows = []
    sums = {}
    for entry in document["entries"]:
        start, end = expected_time(entry["start"]), expected_time(entry["end"])
        if isinstance(start, datetime.datetime):
            date = datetime.datetime.combine(start.date(), datetime.time())
            month = datetime.datetime(start.year, start.month, 1)
        else:
            date = start[:10] if start else None
            month = start[3:10] if start else None
        seconds = entry["durationSeconds"]
        rows.append([entry["project"], cell_text(captions.get(entry["project"], "")) or None,
                     date, start, end, seconds, cell_text(entry["comment"]) or None])
        key = (entry["project"], month)
        count, total = sums.get(key, (0, 0))
        sums[key] = (count + 1, total + (seconds or 0))
    return rows, sums, captions


def expected_years(sums):
    """Each project's year: its entries and seconds, from the monthly sums' keys."""
    years = {}
    for (project, month), (count, seconds) in sums.items():
        year = month.year if isinstance(month, datetime.datetime) else \
            int(month[3:7]) if month else None
        got_count, got_seconds = years.get((project, year), (0, 0))
        years[(project, year)] = (got_count + count, got_seconds + seconds)
    return years


def check_years(reader, rows, years, entries):
    """Jahre as a reader gives it, each row (project, caption, year, count,
    seconds): every project's year once with the sums of its entries, then
    the total of all entries."""
    body, total = rows[:-1], rows[-1] if rows else None
    got = {(project, year): (count, seconds) for project, _, year, count, seconds in body}
    check(len(got) == len(body) and got == years, (reader, "Jahre", list(got.items())[:5]))
    all_seconds = sum(seconds for _, seconds in years.values())
    check(total == (None, "Gesamt", None, entries, all_seconds), (reader, "Jahre total", total))


def check_package(target, entries):
    """The media type first and stored where readers look for it, a manifest
    of every part, well-formed XML, no formula, every text a string, a filter
    and a frozen header row for every table."""
    with open(target, "rb") as file:
        head = file.read(38 + len(MEDIA_TYPE))
    check(head[30:38] == b"mimetype" and head[38:] == MEDIA_TYPE, head)
    with zipfile.ZipFile(target) as archive:
        check(archive.testzip() is None, "a member's checksum is wrong")
        first = archive.infolist()[0]
        check(first.compress_type == zipfile.ZIP_STORED and first.extra == b"", first)
        names = archive.namelist()
        for name in names:
            if name.endswith(".xml"):
                parser = xml.parsers.expat.ParserCreate(namespace_separator=" ")
                try:
                    parser.Parse(archive.read(name), True)
                except xml.parsers.expat.ExpatError as error:
                    check(False, (name, str(error)))
        manifest = archive.read("META-INF/manifest.xml").decode()
        for name in names:
            if name not in ("mimetype", "META-INF/manifest.xml"):
                check(f'manifest:full-path="{name}"' in manifest, ("not in the manifest", name))
        content = ElementTree.fromstring(archive.read("content.xml"))
        tables = [table.get(TABLE + "name") for table in content.iter(TABLE + "table")]
        check(tables == HOSTILE_SHEETS, tables)
        for cell in content.iter(TABLE + "table-cell"):
            check(cell.get(TABLE + "formula") is None, "a formula")
            if cell.find("{urn:oasis:names:tc:opendocument:xmlns:text:1.0}p") is not None:
                check(cell.get(OFFICE + "value-type") in ("string", "float", "date"),
                      cell.attrib)
        ranges = [element.get(TABLE + "target-range-address")
                  for element in content.iter(TABLE + "database-range")]
        check(ranges[0] == f"'Eintr\u00e4ge'.A1:'Eintr\u00e4ge'.H{entries + 1}", ranges)
        settings = ElementTree.fromstring(archive.read("settings.xml"))
        frozen = {}
        for entry in settings.iter(CONFIG + "config-item-map-entry"):
            items = {item.get(CONFIG + "name"): item.text
                     for item in entry.findall(CONFIG + "config-item")}
            if entry.get(CONFIG + "name"):
                frozen[entry.get(CONFIG + "name")] = tuple(items.get(name) for name in (
                    "HorizontalSplitMode", "VerticalSplitMode", "HorizontalSplitPosition",
                    "VerticalSplitPosition"))
        check(frozen == {name: ("2", "2", "0", "1") for name in tables}, frozen)
        meta = archive.read("meta.xml").decode()
        check("<dc:title>hostile.kvf</dc:title>" in meta and "date" not in meta, meta)


def check_pandas(target, rows, sums):
    """pandas: dates as Timestamps, durations and hours as numbers (days and
    hours), texts as strings; it drops a line feed at a text's either end."""
    sheets = pandas.read_excel(target, engine="odf", sheet_name=None)
    check(list(sheets) == HOSTILE_SHEETS, list(sheets))
    frame = sheets["Eintr\u00e4ge"]
    check(list(frame.columns) == ENTRY_HEADER, list(frame.columns))
    check(len(frame) == len(rows), (len(frame), len(rows)))
    for index, (expected, got) in enumerate(zip(rows, frame.itertuples(index=False))):
        where = f"pandas row {index + 2}"
        number, caption, date, start, end, seconds, comment = expected
        values = [None if pandas.isna(value) else value for value in got]
        check(values[0] == number, (where, values[0]))
        check(values[1] == (caption.strip("\n") if caption else None), (where, values[1]))
        for value, wanted in ((values[2], date), (values[3], start), (values[4], end)):
            if isinstance(wanted, datetime.datetime):
                check(isinstance(value, pandas.Timestamp) and value.to_pydatetime() == wanted,
                      (where, value, wanted))
            else:
                check(value == wanted, (where, value, wanted))
        if seconds is None:
            check(values[5] is None and values[6] is None, where)
        else:
            check(abs(values[5] * 86400 - seconds) < 1e-6, (where, values[5], seconds))
            check(abs(values[6] - seconds / 3600) < 1e-9, (where, values[6]))
        wanted_comment = comment.strip("\n") if comment else None
        check(values[7] == (wanted_comment or None),
              (where, str(values[7])[:60], str(wanted_comment)[:60]))
    summen = sheets["Summen"]
    check(list(summen.columns) == SUMS_HEADER, list(summen.columns))
    check(len(summen) == len(sums), (len(summen), len(sums)))
    for got in summen.itertuples(index=False):
        month = got[2]
        month = None if pandas.isna(month) else \
            month.to_pydatetime() if isinstance(month, pandas.Timestamp) else month
        key = (got[0], month)
        check(key in sums, ("pandas: Summen row without entries", key))
        count, seconds = sums.get(key, (None, 0))
        check(got[3] == count, (key, got[3], count))
        check(abs(got[4] * 86400 - seconds) < 1e-6 and abs(got[5] - seconds / 3600) < 1e-9, key)
    jahre = sheets["Jahre"]
    check(list(jahre.columns) == YEARS_HEADER, list(jahre.columns))
    # Columns with an empty cell are floats in pandas.
    check_years("pandas", [tuple(None if pandas.isna(value) else
                                 int(value) if isinstance(value, float) else value
                                 for value in row[:4]) + (round(row[4] * 86400),)
                           for row in jahre.itertuples(index=False)],
                expected_years(sums), len(rows))


def check_workbook_of(reader, path, rows, sums, entry_formats):
    """A reader's own workbook of the spreadsheet, read with openpyxl: every
    value, the display formats it took over, the filters."""
    book = openpyxl.load_workbook(path)
    check(book.sheetnames == HOSTILE_SHEETS, (reader, book.sheetnames))
    check(book.properties.title == "hostile.kvf", (reader, book.properties.title))
    sheet = book["Eintr\u00e4ge"]
    got_rows = list(sheet.iter_rows())
    check([cell.value for cell in got_rows[0]] == ENTRY_HEADER, (reader, "header"))
    check(len(got_rows) == len(rows) + 1, (reader, len(got_rows), len(rows)))
    check(sheet.auto_filter.ref == f"A1:H{len(rows) + 1}", (reader, sheet.auto_filter.ref))
    for index, (expected, got) in enumerate(zip(rows, got_rows[1:])):
        where = f"{reader} row {index + 2}"
        number, caption, date, start, end, seconds, comment = expected
        cells = list(got) + [None] * (8 - len(got))
        value = [cell.value if cell is not None else None for cell in cells]
        check(value[0] == number, (where, value[0]))
        check(line_ends(value[1]) == line_ends(caption), (where, value[1], caption))
        for column, wanted in ((2, date), (3, start), (4, end)):
            if isinstance(wanted, datetime.datetime):
                check(isinstance(value[column], datetime.datetime)
                      and abs(value[column] - wanted) < datetime.timedelta(milliseconds=1),
                      (where, column, value[column], wanted))
                check(cells[column].number_format == entry_formats[column],
                      (where, cells[column].number_format))
            else:
                check(value[column] == wanted, (where, column, value[column], wanted))
        if seconds is None:
            check(value[5] is None and value[6] is None, (where, value[5], value[6]))
        else:
            check(isinstance(value[5], datetime.timedelta)
                  and round(value[5].total_seconds()) == seconds, (where, value[5], seconds))
            check(cells[5].number_format == entry_formats[5], (where, cells[5].number_format))
            check(abs(value[6] - seconds / 3600) < 1e-9 and cells[6].number_format == "0.00",
                  (where, value[6]))
        check(line_ends(value[7]) == line_ends(comment),
              (where, str(value[7])[:60], str(comment)[:60]))
    summen = book["Summen"]
    sum_rows = list(summen.iter_rows(values_only=True))
    check(list(sum_rows[0]) == SUMS_HEADER, (reader, sum_rows[0]))
    check(len(sum_rows) - 1 == len(sums), (reader, len(sum_rows) - 1, len(sums)))
    for row in sum_rows[1:]:
        key = (row[0], row[2])
        count, seconds = sums.get(key, (None, 0))
        check(row[3] == count and round(row[4].total_seconds()) == seconds
              and abs(row[5] - seconds / 3600) < 1e-9, (reader, key, row))
    check_years(reader, [row[:4] + (round(row[4].total_seconds()),)
                         for row in book["Jahre"].iter_rows(min_row=2, values_only=True)],
                expected_years(sums), len(rows))
    for sheet in book.worksheets:
        # Printed landscape to the width of a page, with a German page number.
        setup = sheet.page_setup
        check((setup.orientation, setup.fitToWidth in (None, 1), setup.fitToHeight) ==
              ("landscape", True, 0), (reader, sheet.title, setup.orientation, setup.fitToWidth,
                                       setup.fitToHeight))
        check(sheet.sheet_properties.pageSetUpPr.fitToPage, (reader, sheet.title, "fitToPage"))
        check(sheet.oddFooter.center.text == "Seite &P von &N",
              (reader, sheet.title, sheet.oddFooter.center.text))
        if reader == "Calc":
            check(sheet.print_title_rows == "$1:$1", (reader, sheet.title, sheet.print_title_rows))
        else:
            # Gnumeric writes no print titles in its workbooks; it read the
            # header row as one (check_gnumeric_view), and its frozen pane.
            check(sheet.freeze_panes == "A2", (reader, sheet.title, sheet.freeze_panes))


def check_gnumeric_view(folder, target, tables):
    """Gnumeric's own file of the spreadsheet: every table's header row
    frozen and printed on every page, and no assertion failed on the way."""
    path = os.path.join(folder, os.path.basename(target) + ".gnumeric")
    result = subprocess.run([SSCONVERT, target, path], check=True, capture_output=True,
                            timeout=240, env=dict(os.environ, HOME=os.path.join(folder, "home")))
    check(b"CRITICAL" not in result.stderr, (target, result.stderr[:300]))
    with gzip.open(path) as file:
        root = ElementTree.parse(file).getroot()
    seen = []
    for sheet in root.iter(GNUMERIC + "Sheet"):
        name = sheet.find(GNUMERIC + "Name").text
        seen.append(name)
        freeze = sheet.find(GNUMERIC + "SheetLayout/" + GNUMERIC + "FreezePanes")
        check(freeze is not None and (freeze.get("FrozenTopLeft"), freeze.get("UnfrozenTopLeft"))
              == ("A1", "A2"), (target, name, "not frozen"))
        info = sheet.find(GNUMERIC + "PrintInformation")
        check(info.find(GNUMERIC + "repeat_top").get("value") == "1", (target, name, "titles"))
        check(info.find(GNUMERIC + "Footer").get("Middle") == "Seite &[PAGE] von &[PAGES]",
              (target, name, info.find(GNUMERIC + "Footer").attrib))
    check(seen == tables, (target, seen))


def check_title_of_any_name(folder, source):
    """The title is the source's file name whatever its bytes: markup kept
    as text, a byte of no UTF-8 character as U+FFFD, in the spreadsheet's
    properties and the workbook's alike."""
    named = os.path.join(os.fsencode(folder), b"Zeit & <M\xfcller>.kvf")
    with open(source, "rb") as original, open(named, "wb") as copy:
        copy.write(original.read())
    for target, part, space in (
            ("named.ods", "meta.xml", "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}meta"),
            ("named.xlsx", "docProps/core.xml", None)):
        run(CLI, "-q", named, os.path.join(folder, target))
        with zipfile.ZipFile(os.path.join(folder, target)) as archive:
            root = ElementTree.fromstring(archive.read(part))
        title = root.find(("" if space is None else space + "/") +
                          "{http://purl.org/dc/elements/1.1/}title")
        check(title is not None and title.text == "Zeit & <M\ufffdller>.kvf",
              (target, None if title is None else title.text))


def main():
    with tempfile.TemporaryDirectory(prefix="kvconv-ods-") as folder:
        scratch = os.path.join(folder, "tmp")
        os.mkdir(scratch)
        os.environ["TMPDIR"] = scratch
        source = os.path.join(folder, "hostile.kvf")
        run(SOURCE_WRITER, "hostile", source)
        # Its entries have findings (an end before its start, one of 26 hours, dates no
        # reader takes): its spreadsheet ends with the sheet of them.
        global HOSTILE_SHEETS
        HOSTILE_SHEETS = sheets_of(CLI, source, SHEETS)
        check(HOSTILE_SHEETS == SHEETS + [FINDINGS_SHEET], HOSTILE_SHEETS)
        run(CLI, "-q", source, os.path.join(folder, "hostile.json"))
        # The extension chooses the format, in any case.
        target = os.path.join(folder, "hostile.ODS")
        result = run(CLI, source, target)
        check(b"Text auf 32767 Zeichen gek\xc3\xbcrzt" in result.stderr, result.stderr)
        with open(os.path.join(folder, "hostile.json"), encoding="utf-8") as file:
            document = json.load(file)
        rows, sums, _ = expected_rows(document)
        check(any(row[0] < 0 for row in rows), "no unlisted entry in the fixture")
        check_package(target, len(rows))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            check_pandas(target, rows, sums)
            calc = calc_convert(SOFFICE, folder, "xlsx", [target])
            check_workbook_of("Calc", os.path.join(calc, "hostile.xlsx"), rows, sums,
                              {2: "dd\\.mm\\.yyyy", 3: "dd\\.mm\\.yyyy\\ hh:mm:ss",
                               4: "dd\\.mm\\.yyyy\\ hh:mm:ss", 5: "[hh]:mm:ss"})
            gnumeric = os.path.join(folder, "gnumeric.xlsx")
            subprocess.run([SSCONVERT, target, gnumeric], check=True, capture_output=True,
                           timeout=240, env=dict(os.environ, HOME=os.path.join(folder, "home")))
            check_workbook_of("Gnumeric", gnumeric, rows, sums,
                              {2: 'dd"."mm"."yyyy', 3: 'dd"."mm"."yyyy hh:mm:ss',
                               4: 'dd"."mm"."yyyy hh:mm:ss', 5: "[hh]:mm:ss"})
            check_gnumeric_view(folder, target, HOSTILE_SHEETS)
            # Without entries: a header alone on every table.
            empty = os.path.join(folder, "leer.kvf")
            run(SOURCE_WRITER, "many", empty, "0")
            run(CLI, "-q", empty, os.path.join(folder, "leer.ods"))
            check_gnumeric_view(folder, os.path.join(folder, "leer.ods"), SHEETS)
            # Printed by Calc: a few pages of entries.
            printed = os.path.join(folder, "druck.kvf")
            run(SOURCE_WRITER, "many", printed, "300")
            run(CLI, "-q", printed, os.path.join(folder, "druck.ods"))
            check_printed(check, calc_printed_pages(SOFFICE, folder,
                                                    os.path.join(folder, "druck.ods")), "ods")
        check_title_of_any_name(folder, source)
        check(os.listdir(scratch) == [], ("left in TMPDIR", os.listdir(scratch)))
    return report()


if __name__ == "__main__":
    sys.exit(main())
