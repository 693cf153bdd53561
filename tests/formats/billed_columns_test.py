"""The columns billing rules add to the CSV, the workbook and the
OpenDocument spreadsheet, read back with Python's csv, openpyxl and pandas:
the rounded start and end as each rule and grid make them (worked out here
from the exact times, and a few by hand), the duration and hours between
them, the amount at the rate (hours x rate equal to the amount in every row),
the euro format of the amount's cells, the billed time and amount of each
month, year and the total on "Summen" and "Jahre", and every exact column the
same as without rules. Without rules the engine's face writes the very bytes
kvconv-cli writes, and with kvconv-cli's --round and --rate those the same
rules give through the engine's face.

    billed_columns_test.py KVCONV_CLI BILLED_WRITER SOURCE_WRITER
"""
import csv
import datetime
import fractions
import io
import os
import sys
import tempfile
import warnings
import zipfile

import openpyxl
import pandas

from checks import FAILURES, check, report, run

DAY = 86400
CSV_EXACT = ["Projektnummer", "Projekt", "Standardprojekt", "Datum", "Beginn", "Ende", "Dauer",
             "Stunden", "Kommentar"]
SHEET_EXACT = ["Projektnummer", "Projekt", "Datum", "Beginn", "Ende", "Dauer", "Stunden",
               "Kommentar"]
ROUNDED = ["Beginn gerundet", "Ende gerundet", "Dauer gerundet", "Stunden gerundet"]
AMOUNT = "Betrag (\u20ac)"
ENTRIES = "Eintr\u00e4ge"

# Grid minutes, mode, rate in cents (-1: none).
RULES = [
    (15, "begin-down-end-up", 8550),
    (6, "nearest", -1),
    (10, "down", 12000),
    (30, "up", 9999),
    (0, "none", 8550),
]

# Billed start and end of entries of the billing source, worked out by hand,
# by comment: (minutes, mode) -> (start, end); "" for an empty cell.
BY_HAND = {
    ("mit Sekunden", 15, "begin-down-end-up"): ("2004-01-14 09:00:00", "2004-01-14 11:00:00"),
    ("mit Sekunden", 6, "nearest"): ("2004-01-14 09:06:00", "2004-01-14 10:54:00"),
    ("mit Sekunden", 10, "down"): ("2004-01-14 09:00:00", "2004-01-14 10:50:00"),
    ("mit Sekunden", 30, "up"): ("2004-01-14 09:30:00", "2004-01-14 11:00:00"),
    ("\u00fcber Mitternacht", 15, "begin-down-end-up"):
        ("2004-01-15 23:45:00", "2004-01-16 00:15:00"),
    ("bis kurz vor Mitternacht", 15, "begin-down-end-up"):
        ("2004-01-16 23:45:00", "2004-01-17 00:00:00"),
    ("bis kurz vor Mitternacht", 30, "up"): ("2004-01-17 00:00:00", "2004-01-17 00:00:00"),
    ("auf dem Raster", 15, "begin-down-end-up"): ("2004-01-17 08:00:00", "2004-01-17 09:30:00"),
    ("auf dem Raster", 6, "nearest"): ("2004-01-17 08:00:00", "2004-01-17 09:30:00"),
    ("auf dem Raster", 30, "up"): ("2004-01-17 08:00:00", "2004-01-17 09:30:00"),
    ("am Ende des Jahres 9999", 15, "begin-down-end-up"): ("9999-12-31 23:45:00", ""),
    ("am Ende des Jahres 9999", 10, "down"): ("9999-12-31 23:50:00", "9999-12-31 23:50:00"),
    ("Beginn ohne Datum", 15, "begin-down-end-up"): ("", "2004-01-21 12:00:00"),
}


def rounds(minutes, mode):
    return minutes > 0 and mode != "none"


def added_columns(minutes, mode, rate):
    return (ROUNDED if rounds(minutes, mode) else []) + ([AMOUNT] if rate >= 0 else [])


def second_of(text):
    """A "YYYY-MM-DD hh:mm:ss" text as a second counted from day 0; None for ""."""
    if not text:
        return None
    moment = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
    return (moment.date().toordinal() * DAY + moment.hour * 3600 + moment.minute * 60
            + moment.second)


def text_of(second):
    """The text of a second; "" past the year 9999."""
    if second is None or second // DAY > datetime.date.max.toordinal():
        return ""
    day = datetime.date.fromordinal(second // DAY)
    rest = second % DAY
    return f"{day.isoformat()} {rest // 3600:02d}:{rest // 60 % 60:02d}:{rest % 60:02d}"


def billed(second, minutes, mode, is_end):
    """A time on the grid of minutes counted from its own midnight: the start
    down and the end up, the nearest (a half up), down or up; never past the
    next midnight."""
    if second is None or not rounds(minutes, mode):
        return second
    grid = minutes * 60
    midnight = second - second % DAY
    down = midnight + (second - midnight) // grid * grid
    up = min(down if down == second else down + grid, midnight + DAY)
    if mode == "begin-down-end-up":
        return up if is_end else down
    if mode == "nearest":
        return up if up - second <= second - down else down
    return up if mode == "up" else down


def duration_text(seconds):
    sign = "-" if seconds < 0 else ""
    seconds = abs(seconds)
    return f"{sign}{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def hours_text(seconds, point):
    millionths = round(fractions.Fraction(abs(seconds), 3600) * 1000000)  # no ties: 3600 | 9
    sign = "-" if seconds < 0 and millionths else ""
    return f"{sign}{millionths // 1000000}{point}{millionths % 1000000:06d}"


def cents_of(seconds, rate):
    """The amount in cents, halves away from zero."""
    exact = fractions.Fraction(abs(seconds) * rate, 3600)
    cents = int(exact + fractions.Fraction(1, 2))
    return -cents if seconds < 0 else cents


def cents_text(cents, point):
    sign = "-" if cents < 0 else ""
    return f"{sign}{abs(cents) // 100}{point}{abs(cents) % 100:02d}"


def read_csv(path, separator):
    with open(path, encoding="utf-8-sig", newline="") as file:
        return list(csv.reader(io.StringIO(file.read()), delimiter=separator))


def expected_billed(row, minutes, mode, rate, point):
    """The added cells of a CSV row (its exact cells as the CSV writes them),
    and the billed seconds (None without a duration)."""
    start = billed(second_of(row[4]), minutes, mode, False)
    end = billed(second_of(row[5]), minutes, mode, True)
    start_text, end_text = text_of(start), text_of(end)
    seconds = second_of(end_text) - second_of(start_text) if start_text and end_text else None
    cells = []
    if rounds(minutes, mode):
        cells += [start_text, end_text]
        cells += ["", ""] if seconds is None else [duration_text(seconds),
                                                    hours_text(seconds, point)]
    if rate >= 0:
        cells.append("" if seconds is None else cents_text(cents_of(seconds, rate), point))
    return cells, start_text, end_text, seconds


def check_csv(tools, folder, source, name, rules, separator):
    """The CSV: the exact cells as without rules, the added ones as worked out."""
    cli, writer = tools
    minutes, mode, rate = rules
    point = "," if separator == ";" else "."
    plain = os.path.join(folder, f"{name}-plain{ord(separator)}.csv")
    run(cli, "-q", f"--csv-separator={separator}", source, plain, check_status=False)
    target = os.path.join(folder, f"{name}-{minutes}-{mode}-{rate}-{ord(separator)}.csv")
    run(writer, source, target, str(minutes), mode, str(rate), separator)
    exact, rows = read_csv(plain, separator), read_csv(target, separator)
    where = f"{name} csv {rules} {separator!r}"
    added = added_columns(minutes, mode, rate)
    check(exact[0] == CSV_EXACT, (where, "header without rules", exact[0]))
    check(rows[0] == CSV_EXACT + added, (where, rows[0]))
    check(len(rows) == len(exact), (where, len(rows), len(exact)))
    expected = {}
    hand_checked = 0
    for index, (row, plain_row) in enumerate(zip(rows[1:], exact[1:])):
        at = f"{where} row {index + 2}"
        check(row[:len(CSV_EXACT)] == plain_row, (at, "exact cells", row[:9], plain_row))
        cells, start, end, seconds = expected_billed(plain_row, minutes, mode, rate, point)
        check(row[len(CSV_EXACT):] == cells, (at, row[len(CSV_EXACT):], cells))
        hand = BY_HAND.get((plain_row[8], minutes, mode))
        if hand is not None:
            hand_checked += 1
            check(row[9:11] == list(hand), (at, "by hand", row[9:11], hand))
        if rate >= 0 and seconds is not None:
            hours = float((row[12] if rounds(minutes, mode) else row[7]).replace(",", "."))
            amount = float(row[-1].replace(",", "."))
            # Within half a cent, and what the hours' six decimals leave out.
            check(abs(hours * rate / 100 - amount) <= 0.005 + 5e-7 * rate / 100 + 1e-9,
                  (at, "hours x rate", hours, rate, amount))
        month = plain_row[4][:7] or None
        expected[index] = (start, end, seconds, int(plain_row[0]), month)
    if name == "billing" and rounds(minutes, mode):
        wanted = sum(1 for key in BY_HAND if key[1:] == (minutes, mode))
        check(hand_checked == wanted, (where, "rows checked by hand", hand_checked, wanted))
    return expected


def moment_of(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S") if text else None


def sheet_values(book, name):
    return [[cell.value for cell in row] for row in book[name].iter_rows()]


def check_billed_value(at, value, wanted, kind, rate=None, last_year=9999):
    """A billed cell as a reader gives it: a moment (a text, as the exact
    ones, before 1 March 1900 and after `last_year`), a duration in seconds,
    hours or an amount in cents; None for an empty cell."""
    if wanted is None:
        check(value is None, (at, kind, "not empty", value))
        return
    if kind == "moment" and isinstance(value, str):
        check(value == wanted.strftime("%d.%m.%Y %H:%M:%S")
              and (wanted < datetime.datetime(1900, 3, 1) or wanted.year > last_year),
              (at, "text for a moment", value, wanted))
    elif kind == "moment":
        if isinstance(value, pandas.Timestamp):
            value = value.to_pydatetime()
        check(isinstance(value, datetime.datetime)
              and abs(value - wanted) < datetime.timedelta(milliseconds=1), (at, value, wanted))
    elif kind == "duration":
        seconds = value.total_seconds() if isinstance(value, datetime.timedelta) else value * DAY
        check(abs(seconds - wanted) < 1e-6, (at, kind, value, wanted))
    elif kind == "hours":
        check(abs(value - wanted / 3600) < 1e-9, (at, kind, value, wanted))
    else:
        check(value == cents_of(wanted, rate) / 100, (at, kind, value, cents_of(wanted, rate)))
        check(abs(wanted / 3600 * rate / 100 - value) <= 0.005 + 1e-9, (at, "hours x rate"))


def check_billed_row(at, values, billed_row, rules, last_year=9999):
    minutes, mode, rate = rules
    start, end, seconds = billed_row[:3]
    column = len(SHEET_EXACT)
    if rounds(minutes, mode):
        check_billed_value(at, values[column], moment_of(start), "moment", last_year=last_year)
        check_billed_value(at, values[column + 1], moment_of(end), "moment", last_year=last_year)
        check_billed_value(at, values[column + 2], seconds, "duration")
        check_billed_value(at, values[column + 3], seconds, "hours")
        column += 4
    if rate >= 0:
        check_billed_value(at, values[column], seconds, "amount", rate)
        column += 1
    check(len(values) == column, (at, "cells", len(values), column))


def month_key(value):
    """A month cell (its first day, or a text "MM.YYYY") as "YYYY-MM"."""
    if value is None:
        return None
    if isinstance(value, str):
        return f"{value[3:]}-{value[:2]}"
    return f"{value.year:04d}-{value.month:02d}"


def check_sums(where, sheets, exact_sheets, expected, rules):
    """"Summen" and "Jahre": their own cells as without rules; after them the
    billed time and hours of each project's month and year (the sum of its
    entries' billed times) and its amount, and below the years the total's."""
    minutes, mode, rate = rules
    added = (["Dauer gerundet", "Stunden gerundet"] if rounds(minutes, mode) else []) + \
        ([AMOUNT] if rate >= 0 else [])
    by_month, by_year = {}, {}
    for _, _, seconds, project, month in expected.values():
        for sums, key in ((by_month, (project, month)),
                          (by_year, (project, month[:4] if month else None))):
            sums[key] = sums.get(key, 0) + (seconds or 0)
    total = sum(by_month.values())
    for name, key_of in (("Summen", lambda row: (row[0], month_key(row[2]))),
                         ("Jahre", lambda row: (row[0], None if row[2] is None
                                                else f"{int(row[2]):04d}"))):
        rows, exact = sheets[name], exact_sheets[name]
        width = len(exact[0])
        check(rows[0] == exact[0] + added, (where, name, rows[0]))
        check(len(rows) == len(exact), (where, name, len(rows), len(exact)))
        sums = by_month if name == "Summen" else by_year
        seen = 0
        for values, exact_values in zip(rows[1:], exact[1:]):
            at = (where, name, values[:3])
            check(values[:width] == exact_values, (at, "own cells", values[:width]))
            check(len(values) == width + len(added), (at, "cells", len(values)))
            if values[1] == "Gesamt":
                wanted = total
            else:
                wanted = sums.get((int(values[0]), key_of(values)[1]))
                seen += 1
            column = width
            if rounds(minutes, mode):
                check_billed_value(at, values[column], wanted, "duration")
                check_billed_value(at, values[column + 1], wanted, "hours")
                column += 2
            if rate >= 0:
                check_billed_value(at, values[column], wanted, "amount", rate)
        check(seen == len(sums), (where, name, "rows", seen, len(sums)))


def check_xlsx(tools, folder, source, name, rules, expected):
    """The workbook read by openpyxl: the exact cells and the other sheets as
    without rules, the added cells as the CSV's, the amount with a euro format."""
    cli, writer = tools
    minutes, mode, rate = rules
    plain = os.path.join(folder, f"{name}-plain.xlsx")
    run(cli, "-q", source, plain, check_status=False)
    target = os.path.join(folder, f"{name}-{minutes}-{mode}-{rate}.xlsx")
    run(writer, source, target, str(minutes), mode, str(rate))
    where = f"{name} xlsx {rules}"
    exact_book, book = openpyxl.load_workbook(plain), openpyxl.load_workbook(target)
    check(book.sheetnames == exact_book.sheetnames, (where, book.sheetnames))
    # Every further sheet (the check's "Prüfung") as without rules.
    for sheet in exact_book.sheetnames[3:]:
        check(sheet_values(book, sheet) == sheet_values(exact_book, sheet), (where, sheet))
    check_sums(where, {name: sheet_values(book, name) for name in ("Summen", "Jahre")},
               {name: sheet_values(exact_book, name) for name in ("Summen", "Jahre")},
               expected, rules)
    rows, exact = sheet_values(book, ENTRIES), sheet_values(exact_book, ENTRIES)
    check(exact[0] == SHEET_EXACT, (where, "header without rules", exact[0]))
    check(rows[0] == SHEET_EXACT + added_columns(minutes, mode, rate), (where, rows[0]))
    check(len(rows) == len(exact), (where, len(rows), len(exact)))
    sheet = book[ENTRIES]
    amounts = 0
    for index, (values, exact_values) in enumerate(zip(rows[1:], exact[1:])):
        at = f"{where} row {index + 2}"
        check(values[:len(SHEET_EXACT)] == exact_values, (at, "exact cells"))
        check_billed_row(at, values, expected[index], rules)
        if rate >= 0 and expected[index][2] is not None:
            cell = sheet.cell(row=index + 2, column=len(values))
            amounts += 1
            check(cell.data_type == "n" and "\u20ac" in cell.number_format
                  and "0.00" in cell.number_format, (at, cell.number_format))
    check(rate < 0 or amounts > 0, (where, "no amount"))
    with zipfile.ZipFile(plain) as exact_zip, zipfile.ZipFile(target) as billed_zip:
        same_styles = exact_zip.read("xl/styles.xml") == billed_zip.read("xl/styles.xml")
        check(same_styles == (rate < 0), (where, "styles part changed only for amounts"))


def check_ods(tools, folder, source, name, rules, expected):
    """The ods read by pandas: the same as the workbook; amounts as currency
    cells in euros."""
    cli, writer = tools
    minutes, mode, rate = rules
    plain = os.path.join(folder, f"{name}-plain.ods")
    run(cli, "-q", source, plain, check_status=False)
    target = os.path.join(folder, f"{name}-{minutes}-{mode}-{rate}.ods")
    run(writer, source, target, str(minutes), mode, str(rate))
    where = f"{name} ods {rules}"
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        exact_sheets = pandas.read_excel(plain, engine="odf", sheet_name=None)
        sheets = pandas.read_excel(target, engine="odf", sheet_name=None)
    check(list(sheets) == list(exact_sheets), (where, list(sheets)))
    def values_of(frames):
        return {name: [list(frames[name].columns)] +
                [[None if pandas.isna(value) else value.to_pydatetime()
                  if isinstance(value, pandas.Timestamp) else value for value in row]
                 for row in frames[name].itertuples(index=False)]
                for name in ("Summen", "Jahre")}
    check_sums(where, values_of(sheets), values_of(exact_sheets), expected, rules)
    for sheet in list(exact_sheets)[3:]:
        check(sheets[sheet].equals(exact_sheets[sheet]), (where, sheet))
    frame, exact = sheets[ENTRIES], exact_sheets[ENTRIES]
    check(list(exact.columns) == SHEET_EXACT, (where, "header without rules"))
    check(list(frame.columns) == SHEET_EXACT + added_columns(minutes, mode, rate),
          (where, list(frame.columns)))
    check(frame[SHEET_EXACT].equals(exact), (where, "exact columns"))
    for index, got in enumerate(frame.itertuples(index=False)):
        values = [None if pandas.isna(value) else value for value in got]
        # Dates after 2261 are texts in the ods, as its exact ones.
        check_billed_row(f"{where} row {index + 2}", values, expected[index], rules, 2261)
    with zipfile.ZipFile(target) as package:
        content = package.read("content.xml").decode()
    with_amount = sum(1 for billed_row in expected.values() if billed_row[2] is not None)
    sum_rows = len(sheets["Summen"]) + len(sheets["Jahre"])
    currency = content.count('office:value-type="currency" office:currency="EUR"')
    check(currency == (with_amount + sum_rows if rate >= 0 else 0),
          (where, "currency cells", currency))
    check((rate >= 0) == ("number:currency-style" in content), (where, "currency style"))


def main():
    cli, writer, source_writer = sys.argv[1:4]
    tools = (cli, writer)
    with tempfile.TemporaryDirectory() as folder:
        sources = {}
        for name in ("billing", "hostile"):
            sources[name] = os.path.join(folder, f"{name}.kvf")
            run(source_writer, name, sources[name])
        # Without rules the engine's face writes what kvconv-cli writes.
        for extension in ("csv", "xlsx", "ods"):
            for name, source in sources.items():
                mine = os.path.join(folder, f"{name}-none.{extension}")
                theirs = os.path.join(folder, f"{name}-cli.{extension}")
                run(writer, source, mine, "0", "none", "-1")
                run(cli, "-q", source, theirs, check_status=False)
                with open(mine, "rb") as one, open(theirs, "rb") as other:
                    check(one.read() == other.read(), (name, extension, "bytes without rules"))
        # kvconv-cli's options give the same documents as the rules given to the engine.
        for options, rules in ((["--round=15", "--rate=85,50"], ("15", "begin-down-end-up", "8550")),
                               (["--round=6:naechste"], ("6", "nearest", "-1")),
                               (["--rate=120"], ("0", "none", "12000"))):
            for extension in ("csv", "xlsx", "ods"):
                mine = os.path.join(folder, f"engine.{extension}")
                theirs = os.path.join(folder, f"cli.{extension}")
                run(writer, sources["billing"], mine, *rules)
                run(cli, "-q", *options, sources["billing"], theirs, check_status=False)
                with open(mine, "rb") as one, open(theirs, "rb") as other:
                    check(one.read() == other.read(), (options, extension, "kvconv-cli's options"))
        for name, source in sources.items():
            for rules in RULES if name == "billing" else RULES[:1]:
                expected = check_csv(tools, folder, source, name, rules, ";")
                check_csv(tools, folder, source, name, rules, ",")
                check_xlsx(tools, folder, source, name, rules, expected)
                check_ods(tools, folder, source, name, rules, expected)
    return report()


if __name__ == "__main__":
    sys.exit(main())
