#!/usr/bin/python3
"""The xlsx workbook read back with openpyxl, as a spreadsheet user's script
reads it, and compared with the JSON document of the same source (which the
C++ tests compare with the store).

    xlsx_workbook_test.py KVCONV_CLI SOURCE_WRITER SOFFICE
"""
import csv
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile
from collections import defaultdict

import openpyxl

from calc_headless import calc_convert, calc_printed_pages, check_printed
from checks import FAILURES, FINDINGS_SHEET, check, report, run, cell_text, sheets_of

CLI, SOURCE_WRITER, SOFFICE = sys.argv[1], sys.argv[2], sys.argv[3]
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def decode_escapes(text):
    """_xHHHH_ is an escaped character in a workbook's text (openpyxl leaves it)."""
    return re.sub("_x([0-9A-Fa-f]{4})_", lambda match: chr(int(match.group(1), 16)), text)


def shown(text):
    """A JSON time text as the workbook's cell shows it."""
    if text is None:
        return None
    moment = datetime.datetime.fromisoformat(text)
    if moment < datetime.datetime(1900, 3, 1):
        return moment.strftime("%d.%m.%Y %H:%M:%S").rjust(19, "0")
    return moment


def check_workbook(folder):
    source = os.path.join(folder, "hostile.kvf")
    run(SOURCE_WRITER, "hostile", source)
    run(CLI, "-q", source, os.path.join(folder, "hostile.json"))
    # The extension chooses the format, in any case.
    target = os.path.join(folder, "hostile.XLSX")
    result = run(CLI, source, target)
    check(b"Text auf 32767 Zeichen gek\xc3\xbcrzt" in result.stderr, result.stderr)
    with open(os.path.join(folder, "hostile.json"), encoding="utf-8") as file:
        document = json.load(file)
    captions = {project["number"]: project["caption"] for project in document["projects"]}
    entries = document["entries"]

    book = openpyxl.load_workbook(target)
    # Its entries have findings (an end before its start, one of 26 hours, dates no
    # reader takes): the workbook ends with the sheet of them.
    sheets = sheets_of(CLI, source, ["Eintr\u00e4ge", "Summen", "Jahre"])
    check(sheets[-1] == FINDINGS_SHEET, sheets)
    check(book.sheetnames == sheets, book.sheetnames)
    check(book.properties.title == "hostile.kvf", book.properties.title)
    for sheet in book.worksheets:
        for row in sheet.iter_rows():
            for cell in row:
                check(cell.data_type != "f", f"formula in {sheet.title}!{cell.coordinate}")
    sheet = book["Eintr\u00e4ge"]
    rows = list(sheet.iter_rows())
    header = [cell.value for cell in rows[0]]
    check(header == ["Projektnummer", "Projekt", "Datum", "Beginn", "Ende", "Dauer", "Stunden",
                     "Kommentar"], header)
    check(sheet.freeze_panes == "A2", sheet.freeze_panes)
    check(sheet.auto_filter.ref == f"A1:H{len(entries) + 1}", sheet.auto_filter.ref)
    check(len(rows) == len(entries) + 1, (len(rows), len(entries)))
    sums = defaultdict(lambda: [0, 0])
    for index, (entry, row) in enumerate(zip(entries, rows[1:])):
        where = f"row {index + 2}"
        number, caption, date, start, end, duration, hours, comment = row
        check(number.data_type == "n" and number.value == entry["project"], where)
        expected_caption = cell_text(captions.get(entry["project"], "")) or None
        check(caption.value is None or caption.data_type == "s", where)
        check(decode_escapes(caption.value or "") == (expected_caption or ""),
              (where, caption.value, expected_caption))
        for cell, text in ((start, entry["start"]), (end, entry["end"])):
            expected = shown(text)
            if isinstance(expected, datetime.datetime):
                check(cell.is_date and cell.number_format == r"dd\.mm\.yyyy hh:mm:ss", where)
                check(abs(cell.value - expected) < datetime.timedelta(milliseconds=1),
                      (where, cell.value, expected))
            else:
                check(cell.value == expected, (where, cell.value, expected))
        expected_date = shown(entry["start"])
        if isinstance(expected_date, datetime.datetime):
            check(date.is_date and date.number_format == r"dd\.mm\.yyyy", where)
            check(date.value == datetime.datetime.combine(expected_date.date(), datetime.time()),
                  (where, date.value))
        else:
            check(date.value == (expected_date[:10] if expected_date else None), (where, date.value))
        seconds = entry["durationSeconds"]
        if seconds is None:
            check(duration.value is None and hours.value is None, where)
        else:
            check(duration.number_format == "[h]:mm:ss", where)
            check(isinstance(duration.value, datetime.timedelta)
                  and round(duration.value.total_seconds()) == seconds, (where, duration.value))
            check(hours.data_type == "n" and hours.number_format == "0.00", where)
            check(abs(hours.value - seconds / 3600) < 1e-9, (where, hours.value))
        expected_comment = cell_text(entry["comment"]) or None
        check(comment.value is None or comment.data_type == "s", where)
        check(decode_escapes(comment.value or "") == (expected_comment or ""),
              (where, (comment.value or "")[:60], (expected_comment or "")[:60]))
        month = (start.value.year, start.value.month) if isinstance(start.value, datetime.datetime) \
            else (start.value[6:10], start.value[3:5]) if start.value else None
        key = (entry["project"], month)
        sums[key][0] += 1
        sums[key][1] += seconds or 0
    check(any(entry["project"] < 0 for entry in entries), "no unlisted entry in the fixture")

    summen = book["Summen"]
    sum_rows = list(summen.iter_rows())
    check([cell.value for cell in sum_rows[0]] ==
          ["Projektnummer", "Projekt", "Monat", "Eintr\u00e4ge", "Dauer", "Stunden"],
          [cell.value for cell in sum_rows[0]])
    check(len(sum_rows) - 1 == len(sums), (len(sum_rows) - 1, len(sums)))
    seen = set()
    sum_order = []
    for row in sum_rows[1:]:
        number, caption, month, count, duration, hours = (cell.value for cell in row)
        if isinstance(month, datetime.datetime):
            check(month.day == 1 and row[2].number_format == r"mm\.yyyy", month)
            key = (number, (month.year, month.month))
        else:
            key = (number, (month[3:7], month[0:2]) if month else None)
        seen.add(key)
        sum_order.append(key)
        check(key in sums, ("Summen row without entries", key))
        expected_count, expected_seconds = sums.get(key, (None, None))
        check(count == expected_count, (key, count, expected_count))
        check(round(duration.total_seconds()) == expected_seconds, (key, duration))
        check(abs(hours - expected_seconds / 3600) < 1e-9, (key, hours))
        check(decode_escapes(caption or "") == cell_text(captions.get(number, "")), key)
    check(seen == set(sums), "Summen misses a month")
    check_years(book["Jahre"], sums, sum_order, captions, len(entries))
    for sheet in book.worksheets:
        check_printing(sheet)
    check_filters(target)
    check_parts(target)
    again = os.path.join(folder, "again.xlsx")
    run(CLI, "-q", source, again)
    with open(target, "rb") as first, open(again, "rb") as second:
        check(first.read() == second.read(), "a second workbook of the source differs")
    os.remove(again)
    check_opened_by_calc(folder, target, entries, captions)
    check_printed_by_calc(folder, target)
    # Printed by Calc: a few pages of entries.
    printed = os.path.join(folder, "druck.kvf")
    run(SOURCE_WRITER, "many", printed, "300")
    run(CLI, "-q", printed, os.path.join(folder, "druck.xlsx"))
    check_printed(check, calc_printed_pages(SOFFICE, folder, os.path.join(folder, "druck.xlsx")),
                  "xlsx")
    # The total of the minute entries of project 1: exact to the second.
    total = sum(seconds for (project, _), (_, seconds) in sums.items() if project == 1)
    check(total == sum(entry["durationSeconds"] or 0 for entry in entries if entry["project"] == 1),
          total)


def check_years(sheet, sums, sum_order, captions, entries):
    """Jahre: each project's year with the entries, time and hours of its
    rows on Einträge, then the total of them all outside the filter."""
    years = defaultdict(lambda: [0, 0])
    for (project, month), (count, seconds) in sums.items():
        year = None if month is None else int(month[0])
        years[(project, year)][0] += count
        years[(project, year)][1] += seconds
    rows = list(sheet.iter_rows(values_only=True))
    check(list(rows[0]) == ["Projektnummer", "Projekt", "Jahr", "Eintr\u00e4ge", "Dauer",
                            "Stunden"], rows[0])
    body, total = rows[1:-1], rows[-1]
    # In the order of Summen, each project's year once.
    order = []
    for number, month in sum_order:
        key = (number, None if month is None else int(month[0]))
        if key not in order:
            order.append(key)
    check([(row[0], row[2]) for row in body] == order,
          ("Jahre order", [(row[0], row[2]) for row in body], order))
    for number, caption, year, count, duration, hours in body:
        key = (number, year)
        expected_count, expected_seconds = years.get(key, (None, 0))
        check(count == expected_count, ("Jahre", key, count, expected_count))
        check(round(duration.total_seconds()) == expected_seconds, ("Jahre", key, duration))
        check(abs(hours - expected_seconds / 3600) < 1e-9, ("Jahre", key, hours))
        check(decode_escapes(caption or "") == cell_text(captions.get(number, "")), key)
    all_seconds = sum(seconds for _, seconds in years.values())
    check(total[:4] == (None, "Gesamt", None, entries), ("Jahre total", total))
    check(round(total[4].total_seconds()) == all_seconds and
          abs(total[5] - all_seconds / 3600) < 1e-9, ("Jahre total", total))
    check(sheet.auto_filter.ref == f"A1:F{len(body) + 1}", ("Jahre filter", sheet.auto_filter.ref))


def check_printing(sheet):
    """Printed legibly: landscape, all columns on a page's width, the header
    row on every page, a German page number."""
    setup = sheet.page_setup
    check((setup.orientation, setup.paperSize, setup.fitToWidth, setup.fitToHeight) ==
          ("landscape", 9, 1, 0), (sheet.title, setup.orientation, setup.fitToWidth))
    check(sheet.sheet_properties.pageSetUpPr.fitToPage, (sheet.title, "fitToPage"))
    check(sheet.print_title_rows == "$1:$1", (sheet.title, sheet.print_title_rows))
    check(sheet.oddFooter.center.text == "Seite &P von &N", (sheet.title, sheet.oddFooter.center.text))
    check(sheet.freeze_panes == "A2", (sheet.title, sheet.freeze_panes))


def check_parts(target):
    """Every part before the sheets, so that a streaming reader knows the
    sheets' names, the formats and the shared strings when the sheets come;
    document properties without a time, so that the bytes never change."""
    with zipfile.ZipFile(target) as archive:
        names = archive.namelist()
        core = archive.read("docProps/core.xml").decode()
    first_sheet = min(index for index, name in enumerate(names) if name.startswith("xl/worksheets/"))
    for part in ("xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                 "xl/sharedStrings.xml", "docProps/core.xml", "docProps/app.xml"):
        check(part in names[:first_sheet], ("after the sheets", part, names))
    check("dcterms:" not in core and "<dc:title>hostile.kvf</dc:title>" in core, core)


def check_filters(target):
    """Every sheet's filter has its range among the workbook's names, which
    is where Calc looks for it (without it no filter buttons show)."""
    with zipfile.ZipFile(target) as archive:
        check(archive.testzip() is None, "a member's checksum is wrong")
        names = archive.namelist()
        check(names[0] == "[Content_Types].xml", names)
        workbook = ElementTree.fromstring(archive.read("xl/workbook.xml"))
        ranges = {int(name.get("localSheetId")): name.text
                  for name in workbook.iter(MAIN + "definedName")
                  if name.get("name") == "_xlnm._FilterDatabase"}
        sheets = [sheet.get("name") for sheet in workbook.iter(MAIN + "sheet")]
        for index, name in enumerate(sheets):
            sheet = ElementTree.fromstring(archive.read(f"xl/worksheets/sheet{index + 1}.xml"))
            filter_range = sheet.find(MAIN + "autoFilter").get("ref")
            first, last = filter_range.split(":")
            check(ranges.get(index) == f"'{name}'!${first[0]}${first[1:]}:${last[0]}${last[1:]}",
                  (name, ranges.get(index), filter_range))


def calc_shown(folder, target):
    """The workbook opened by LibreOffice Calc and saved as CSV as its cells
    show (one file per sheet)."""
    # ; as separator, " as quote, UTF-8, all sheets, each cell as shown.
    out = calc_convert(
        SOFFICE, folder,
        "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true,false,false,-1", [target])
    stem = os.path.splitext(os.path.basename(target))[0]
    sheets = {}
    for name in ("Eintr\u00e4ge", "Summen", "Jahre"):
        with open(os.path.join(out, f"{stem}-{name}.csv"), encoding="utf-8", newline="") as file:
            sheets[name] = list(csv.reader(file, delimiter=";"))
    return sheets


def paragraph_text(element):
    """An ODF paragraph's text, a <text:s/> as the space it stands for."""
    space = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}s"
    text = element.text or ""
    for child in element:
        text += " " * int(child.get(space[:-1] + "c", "1")) if child.tag == space else \
            paragraph_text(child)
        text += child.tail or ""
    return text


def check_printed_by_calc(folder, target):
    """Calc takes over the page set-up: every sheet's page style landscape at
    the width of one page with the German page number, the header row
    repeated on every page, and the title."""
    out = calc_convert(SOFFICE, folder, "ods", [target])
    path = os.path.join(out, os.path.splitext(os.path.basename(target))[0] + ".ods")
    style = "{urn:oasis:names:tc:opendocument:xmlns:style:1.0}"
    table = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    with zipfile.ZipFile(path) as archive:
        styles = ElementTree.fromstring(archive.read("styles.xml"))
        content = ElementTree.fromstring(archive.read("content.xml"))
        meta = archive.read("meta.xml").decode()
    check("<dc:title>hostile.kvf</dc:title>" in meta, ("Calc: title", meta[:300]))
    layouts = {layout.get(style + "name"): layout.find(style + "page-layout-properties")
               for layout in styles.iter(style + "page-layout")}
    pages = {}
    for master in styles.iter(style + "master-page"):
        properties = layouts[master.get(style + "page-layout-name")]
        footer = paragraph_text(master.find(style + "footer"))
        pages[master.get(style + "name")] = (properties.get(style + "print-orientation"),
                                              properties.get(style + "scale-to-X"), footer)
    table_styles = {item.get(style + "name"): item.get(style + "master-page-name")
                    for item in content.iter(style + "style")}
    tables = list(content.iter(table + "table"))
    check([sheet.get(table + "name") for sheet in tables] ==
          ["Eintr\u00e4ge", "Summen", "Jahre", FINDINGS_SHEET], ("Calc: tables", len(tables)))
    for sheet in tables:
        name = sheet.get(table + "name")
        page = pages.get(table_styles.get(sheet.get(table + "style-name")))
        check(page is not None and page[:2] == ("landscape", "1") and
              page[2].startswith("Seite 1 von "), ("Calc: page", name, page))
        check(sheet.find(table + "table-header-rows") is not None, ("Calc: header rows", name))


def shown_duration(seconds):
    sign = "-" if seconds < 0 else ""
    seconds = abs(seconds)
    return f"{sign}{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def check_opened_by_calc(folder, target, entries, captions):
    """What a Calc user sees: dates, times and durations in the workbook's
    display formats, hours to two decimals, texts as they are."""
    sheets = calc_shown(folder, target)
    rows = sheets["Eintr\u00e4ge"]
    check(len(rows) == len(entries) + 1, ("Calc rows", len(rows), len(entries)))
    for index, (entry, row) in enumerate(zip(entries, rows[1:])):
        where = f"Calc row {index + 2}"
        row = row + [""] * (8 - len(row))
        number, caption, date, start, end, duration, hours, comment = row[:8]
        check(number == str(entry["project"]), (where, number))
        check(caption == cell_text(captions.get(entry["project"], "")), (where, caption[:60]))
        for shown_text, text in ((start, entry["start"]), (end, entry["end"])):
            moment = datetime.datetime.fromisoformat(text) if text else None
            expected = moment.strftime("%d.%m.%Y %H:%M:%S").rjust(19, "0") if moment else ""
            check(shown_text == expected, (where, shown_text, expected))
        check(date == (start[:10]), (where, date, start))
        seconds = entry["durationSeconds"]
        expected_duration = "" if seconds is None else shown_duration(seconds)
        check(duration == expected_duration, (where, duration, expected_duration))
        expected_hours = "" if seconds is None else f"{seconds / 3600:.2f}"
        check(hours.replace(",", ".") == expected_hours, (where, hours, expected_hours))
        check(comment.replace("\r\n", "\n").replace("\r", "\n")
              == cell_text(entry["comment"]).replace("\r\n", "\n").replace("\r", "\n"),
              (where, comment[:60], cell_text(entry["comment"])[:60]))
    sums = sheets["Summen"]
    check(sums[0] == ["Projektnummer", "Projekt", "Monat", "Eintr\u00e4ge", "Dauer", "Stunden"],
          sums[0])
    check(sum(int(row[3]) for row in sums[1:]) == len(entries), "Calc: Summen count")
    years = sheets["Jahre"]
    check(years[-1][1:4] == ["Gesamt", "", str(len(entries))], ("Calc: Jahre total", years[-1]))
    check(sum(int(row[3]) for row in years[1:-1]) == len(entries), "Calc: Jahre count")


def check_second_sheet(folder):
    """Past 1 048 575 entries the rows go on on a sheet "Einträge 2"."""
    source = os.path.join(folder, "many.kvf")
    count = 1048575 + 3
    run(SOURCE_WRITER, "many", source, str(count))
    target = os.path.join(folder, "many.xlsx")
    run(CLI, "-q", source, target)
    book = openpyxl.load_workbook(target, read_only=True)
    # Entries every quarter of an hour from 2004 on reach past the file's last change:
    # no plausible date, a finding each.
    check(book.sheetnames == sheets_of(CLI, source, ["Eintr\u00e4ge", "Eintr\u00e4ge 2", "Summen",
                                                     "Jahre"]), book.sheetnames)
    first, second = book["Eintr\u00e4ge"], book["Eintr\u00e4ge 2"]
    check(first.max_row == 1048576, first.max_row)
    rows = list(second.iter_rows(values_only=True))
    check(len(rows) == 4 and rows[0][0] == "Projektnummer", rows[:1])
    # Document order: the three groups of projects 0, 1 and 2; the last rows are project 2's.
    check([row[7] for row in rows[1:]] ==
          [f"Eintrag {index}" for index in range(count - 7, count, 3)], rows[1:])
    last = list(first.iter_rows(min_row=1048576, max_row=1048576, values_only=True))[0]
    check(last[7] == f"Eintrag {count - 10}", last)


def check_replacement(folder):
    """The workbook replaces its target as every format does: through a link,
    keeping the rights, and nothing of it stays behind when it fails."""
    source = os.path.join(folder, "hostile.kvf")
    real = os.path.join(folder, "real.xlsx")
    with open(real, "w") as file:
        file.write("alt")
    os.chmod(real, 0o640)
    os.symlink("real.xlsx", os.path.join(folder, "link.xlsx"))
    run(CLI, "-q", source, os.path.join(folder, "link.xlsx"))
    check(os.path.islink(os.path.join(folder, "link.xlsx")), "the link was replaced")
    check(os.stat(real).st_mode & 0o777 == 0o640, oct(os.stat(real).st_mode))
    check(openpyxl.load_workbook(real).sheetnames[-1] == FINDINGS_SHEET,
          "the link's file is no workbook")
    result = run(CLI, source, os.path.join(folder, "missing", "a.xlsx"), check_status=False)
    check(result.returncode == 2 and b"Cannot create file" in result.stderr, result)
    os.remove(real)
    os.remove(os.path.join(folder, "link.xlsx"))


def main():
    with tempfile.TemporaryDirectory(prefix="kvconv-xlsx-") as folder:
        # The workbook's private files go to TMPDIR: a folder of the test's own,
        # which must be empty again after every run.
        scratch = os.path.join(folder, "tmp")
        os.mkdir(scratch)
        os.environ["TMPDIR"] = scratch
        check_workbook(folder)
        check_replacement(folder)
        if not FAILURES:
            check_second_sheet(folder)
        check(sorted(os.listdir(folder)) ==
              sorted(["hostile.kvf", "hostile.json", "hostile.XLSX", "many.kvf", "many.xlsx",
                      "druck.kvf", "druck.xlsx", "tmp", "home", "calc"]), os.listdir(folder))
        check(os.listdir(scratch) == [], ("left in TMPDIR", os.listdir(scratch)))
    return report()


if __name__ == "__main__":
    sys.exit(main())
