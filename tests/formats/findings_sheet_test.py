#!/usr/bin/python3
"""The sheet "Prüfung" of the workbook and of the OpenDocument spreadsheet,
read back with openpyxl, pandas and Calc: one row per finding of the check
among the entries written, each naming (and linking to) its rows on "Einträge"; a filtered
document shows no finding and no text of the entries it left out.

    findings_sheet_test.py KVCONV_CLI SOURCE_WRITER SOFFICE
"""
import datetime
import os
import sys
import tempfile
import warnings

import openpyxl
import pandas

from calc_headless import calc_convert
from checks import FAILURES, FINDINGS_SHEET, check, report, run

CLI, SOURCE_WRITER, SOFFICE = sys.argv[1:4]
SHEETS = ["Eintr\u00e4ge", "Summen", "Jahre"]
HEADER = ["Art", "Datum", "Beginn", "Ende", "Projekt", "Kommentar", "Befund", "Zeile",
          "Andere Zeile"]
OUTSIDE = "nicht in diesem Dokument"
LONG = "Zeitnehmer vergessen, ein Kommentar von mehr als vierzig Zeichen"


def moment(day, hour, minute=0):
    return datetime.datetime(2024, 3, day, hour, minute)


# The source's entries in document order (project 1's, then project 2's):
# rows 2 to 5 of "Einträge" unfiltered.
OVERLAP_B = ["\u00dcberschneidung", moment(14, 0), moment(14, 11, 30), moment(14, 13), "Kunde B",
             "Vertrauliches von B", "\u00fcberschneidet sich mit einem anderen Eintrag"]
OVERLAP_A = ["\u00dcberschneidung", moment(14, 0), moment(14, 9), moment(14, 12), "Kunde A",
             "Besprechung A", "\u00fcberschneidet sich mit einem anderen Eintrag"]
DUPLICATE = ["Doppelter Eintrag", moment(15, 0), moment(15, 9), moment(15, 10), "Kunde A",
             "Angebot", "gleicher Beginn, gleiches Ende, Projekt und Kommentar wie ein "
             "fr\u00fcherer Eintrag"]
TOO_LONG = ["Zu lang", moment(18, 0), moment(18, 8), moment(19, 0, 30), "Kunde B",
            LONG[:40] + "\u2026", "dauert 16:30 h"]
CASES = [
    # options, the rows expected on "Prüfung" (None: no such sheet)
    ([], [DUPLICATE + ["Eintr\u00e4ge!A4", "Eintr\u00e4ge!A3"],
          OVERLAP_B + ["Eintr\u00e4ge!A6", "Eintr\u00e4ge!A2"],
          TOO_LONG + ["Eintr\u00e4ge!A7", None]]),
    # Client A's: the overlap shown from its own entry, client B's left unnamed.
    (["--project=1"], [DUPLICATE + ["Eintr\u00e4ge!A4", "Eintr\u00e4ge!A3"],
                       OVERLAP_A + ["Eintr\u00e4ge!A2", OUTSIDE]]),
    (["--project=2"], [OVERLAP_B + ["Eintr\u00e4ge!A2", OUTSIDE],
                       TOO_LONG + ["Eintr\u00e4ge!A3", None]]),
    # Only the clean entry: no sheet of findings.
    (["--from=2024-03-20"], None),
]


def sheet_rows(book, name):
    return [list(row) for row in book[name].iter_rows(values_only=True)]


def check_book(reader, book, expected, secret_texts):
    """A reader's workbook: the sheets, the findings' rows, the rows they name."""
    names = book.sheetnames
    check(names == (SHEETS if expected is None else SHEETS + [FINDINGS_SHEET]), (reader, names))
    if expected is None or FINDINGS_SHEET not in names:
        return
    rows = sheet_rows(book, FINDINGS_SHEET)
    check(rows[0] == HEADER, (reader, rows[0]))
    check(rows[1:] == expected, (reader, rows[1:], expected))
    # "Zeile" and "Andere Zeile" link to the rows they name.
    for cells in book[FINDINGS_SHEET].iter_rows(min_row=2, min_col=8, max_col=9):
        for cell in cells:
            if cell.value in (None, OUTSIDE):
                check(cell.hyperlink is None, (reader, cell.coordinate, "a link"))
            else:
                check(cell.hyperlink is not None and cell.hyperlink.location == cell.value,
                      (reader, cell.coordinate, cell.hyperlink))
    entries = sheet_rows(book, "Eintr\u00e4ge")
    for row in rows[1:]:
        # The row named is the entry shown: same start and comment.
        for place in row[7:9]:
            if place in (None, OUTSIDE):
                continue
            sheet, cell = place.split("!")
            check(sheet == "Eintr\u00e4ge" and cell.startswith("A"), (reader, place))
            named = entries[int(cell[1:]) - 1]
            if place == row[7]:
                check(named[3] == row[2] and named[7].startswith(row[5].rstrip("\u2026")),
                      (reader, place, named, row))
    for sheet in names:
        for line in sheet_rows(book, sheet):
            for value in line:
                for secret in secret_texts:
                    check(not (isinstance(value, str) and secret in value),
                          (reader, "another client's text", sheet, value))


def pandas_rows(path):
    """pandas reads the ods's sheet of findings as its frame: texts, dates as Timestamps."""
    sheets = pandas.read_excel(path, engine="odf", sheet_name=None)
    frame = sheets.get(FINDINGS_SHEET)
    if frame is None:
        return list(sheets), None
    rows = []
    for values in frame.itertuples(index=False):
        row = [None if pandas.isna(value) else value for value in values]
        rows.append([value.to_pydatetime() if isinstance(value, pandas.Timestamp) else value
                     for value in row])
    return list(sheets), (list(frame.columns), rows)


def main():
    with tempfile.TemporaryDirectory(prefix="kvconv-findings-") as folder:
        source = os.path.join(folder, "zeiten.kvf")
        run(SOURCE_WRITER, "findings", source)
        converted = []
        for number, (options, expected) in enumerate(CASES):
            secrets = []
            if "--project=1" in options:
                secrets = ["Kunde B", "Vertrauliches", "Zeitnehmer"]
            elif "--project=2" in options:
                secrets = ["Kunde A", "Besprechung", "Angebot"]
            for extension in ("xlsx", "ods"):
                target = os.path.join(folder, f"fall{number}-{extension}.{extension}")
                run(CLI, "-q", *options, source, target)
                converted.append((target, expected, secrets))
                if extension == "xlsx":
                    check_book(f"openpyxl {options}", openpyxl.load_workbook(target), expected,
                               secrets)
                    continue
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    names, frame = pandas_rows(target)
                check(names == (SHEETS if expected is None else SHEETS + [FINDINGS_SHEET]),
                      ("pandas", options, names))
                if expected is not None and frame is not None:
                    check(frame[0] == HEADER, ("pandas", frame[0]))
                    check(frame[1] == expected, ("pandas", options, frame[1], expected))
        # Calc opens both and saves them as its own workbooks.
        out = calc_convert(SOFFICE, folder, "xlsx", [target for target, _, _ in converted])
        for target, expected, secrets in converted:
            calc = os.path.join(out, os.path.splitext(os.path.basename(target))[0] + ".xlsx")
            check_book(f"Calc {os.path.basename(target)}", openpyxl.load_workbook(calc),
                       expected, secrets)
    return report()


if __name__ == "__main__":
    sys.exit(main())
