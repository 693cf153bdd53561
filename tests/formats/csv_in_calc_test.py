#!/usr/bin/python3
"""The CSV opened by LibreOffice Calc headless with the German import
(';', UTF-8, German), saved as a workbook and read back with openpyxl: no
text becomes a formula, dates, times and hours are typed, and the sums of
Dauer are exact. The same file written with --csv-raw shows that the import
does run formulas, so that the first check means something.

    csv_in_calc_test.py KVCONV_CLI SOURCE_WRITER SOFFICE
"""
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

import openpyxl

from calc_headless import calc_convert
from checks import FAILURES, check, report, run as checks_run

CLI, SOURCE_WRITER, SOFFICE = sys.argv[1], sys.argv[2], sys.argv[3]
# Separator ';', text delimiter '"', UTF-8 (76), from line 1, standard
# columns, German (1031), quoted fields not forced to text, special numbers
# (dates, times) detected: what the import dialog offers a German user.
CSV_FILTER = "CSV:59,34,76,1,,1031,false,true"
GUARDED_STARTS = ("=", "+", "-", "@", "\t", "\r", "'")


def run(*arguments, **options):
    return checks_run(*arguments, timeout=240, **options)


def calc_workbook(folder, csv_names):
    """The CSV files converted by Calc to workbooks."""
    out = calc_convert(SOFFICE, folder, "xlsx", [os.path.join(folder, name) for name in csv_names],
                       infilter=CSV_FILTER)
    return {name: openpyxl.load_workbook(os.path.join(out, name[:-4] + ".xlsx"))
            for name in csv_names}


def seconds_of(value):
    """A Dauer cell's value in seconds, whichever type Calc gave it."""
    if isinstance(value, datetime.timedelta):
        return round(value.total_seconds())
    if isinstance(value, datetime.time):
        return value.hour * 3600 + value.minute * 60 + value.second
    if isinstance(value, datetime.datetime):
        return round((value - datetime.datetime(1899, 12, 30)).total_seconds())
    if isinstance(value, (int, float)):
        return round(value * 86400)
    return None


def same_moment(cell, expected):
    """Workbooks count 1900 as a leap year, so their date numbers of January
    and February 1900 read back a day off; every other date exactly."""
    if not isinstance(cell, datetime.datetime):
        return False
    if datetime.datetime(1900, 1, 1) <= expected < datetime.datetime(1900, 3, 1):
        return abs(cell - expected) <= datetime.timedelta(days=1)
    return cell == expected


def lines(text):
    return re.sub("\r\n?", "\n", text)


def main():
    with tempfile.TemporaryDirectory(prefix="kvconv-calc-") as folder:
        source = os.path.join(folder, "hostile.kvf")
        run(SOURCE_WRITER, "hostile", source)
        run(CLI, "-q", source, os.path.join(folder, "hostile.json"))
        run(CLI, "-q", source, os.path.join(folder, "guarded.csv"))
        run(CLI, "-q", "--csv-raw", source, os.path.join(folder, "raw.csv"))
        with open(os.path.join(folder, "hostile.json"), encoding="utf-8") as file:
            entries = json.load(file)["entries"]
        books = calc_workbook(folder, ["guarded.csv", "raw.csv"])

    raw_formulas = [cell.coordinate for row in books["raw.csv"].active.iter_rows()
                    for cell in row if cell.data_type == "f"]
    check(raw_formulas, "Calc ran no formula of the raw CSV: the check below proves nothing")

    sheet = books["guarded.csv"].active
    rows = list(sheet.iter_rows())
    header = [cell.value for cell in rows[0]]
    check(header == ["Projektnummer", "Projekt", "Standardprojekt", "Datum", "Beginn", "Ende",
                     "Dauer", "Stunden", "Kommentar"], header)
    check(len(rows) == len(entries) + 1, (len(rows), len(entries)))
    for row in rows:
        for cell in row:
            check(cell.data_type != "f", f"formula at {cell.coordinate}: {cell.value!r}")
    sums = defaultdict(int)
    for index, (entry, row) in enumerate(zip(entries, rows[1:])):
        where = f"row {index + 2}"
        number, _, _, date, start, end, duration, hours, comment = (cell.value for cell in row)
        check(number == entry["project"], (where, number))
        if entry["start"] is not None:
            expected = datetime.datetime.fromisoformat(entry["start"])
            check(same_moment(start, expected), (where, start))
            check(same_moment(date, datetime.datetime.combine(expected.date(), datetime.time())),
                  (where, date))
        else:
            check(start is None and date is None, (where, start, date))
        if entry["end"] is not None:
            expected = datetime.datetime.fromisoformat(entry["end"])
            check(same_moment(end, expected), (where, end))
        seconds = entry["durationSeconds"]
        if seconds is None:
            check(duration is None and hours is None, (where, duration, hours))
        else:
            check(seconds_of(duration) == seconds, (where, duration, seconds))
            check(isinstance(hours, (int, float)) and abs(hours - seconds / 3600) < 1e-6,
                  (where, hours))
            sums[entry["project"]] += seconds_of(duration) or 0
        text = entry["comment"]
        if text.startswith(GUARDED_STARTS):
            check(isinstance(comment, str) and comment.startswith("'")
                  and lines(comment[1:]) == lines(text), (where, comment, text))
    for project in {entry["project"] for entry in entries}:
        expected = sum(entry["durationSeconds"] or 0 for entry in entries
                       if entry["project"] == project)
        check(sums[project] == expected, ("Dauer sum", project, sums[project], expected))
    return report()


if __name__ == "__main__":
    sys.exit(main())
