#!/usr/bin/python3
"""The PDF timesheet read with the tools its users have: pdftotext -layout
(each row's date, weekday, times, duration and activity compared with the
JSON document of the same source, the sums with the sums of its
durationSeconds, the sum carried to each further page, the total never alone
on a page), pdffonts (every font embedded, with a Unicode map), qpdf
--check, pdfinfo (the pages that the feet count); the same bytes twice. A
timesheet with billing rules: rounded times, sums of the rows shown, amounts.

    pdf_timesheet_test.py KVCONV_CLI SOURCE_WRITER BILLED_WRITER FINDINGS_WRITER
"""
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict
from checks import FAILURES, check, report, run

CLI, SOURCE_WRITER, BILLED_WRITER, FINDINGS_WRITER = sys.argv[1:5]
MONTHS = ["Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August",
          "September", "Oktober", "November", "Dezember"]
WEEKDAYS = ["Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"]
CLOCK = r"\d\d:\d\d(?::\d\d)?"
DURATION = r"-?\d+:\d\d(?::\d\d)?"
AMOUNT = r"-?\d{1,3}(?:\.\d{3})*,\d\d"


def row_patterns(billed):
    """The rows' patterns; with billing, an amount follows each duration."""
    amount = rf"(?: +({AMOUNT}))" if billed else "(){0}"
    return {
        "dated": re.compile(
            rf"^(\d\d\.\d\d\.\d{{4}}) +({'|'.join(WEEKDAYS)}) +({CLOCK}(?: \([+-]\d+\))?)"
            rf"(?: +({CLOCK}(?: \([+-]\d+\))?))?(?: +({DURATION}){amount}?)?(?: +(.*))?$"),
        "undated": re.compile(rf"^ohne Datum(?: +({CLOCK}))?(?: +(.*))?$"),
        "week": re.compile(rf"^Summe KW (\d+) +({DURATION}){amount}?$"),
        "carried": re.compile(rf"^\u00dcbertrag +({DURATION}){amount}?$"),
        "total": re.compile(rf"^Summe (.+): ({DURATION}) h \((-?\d+,\d\d) h\)"
                            rf"(?:, Betrag ({AMOUNT}) \u20ac)?$"),
    }

FOOT = re.compile(r"^ *Seite (\d+) von (\d+)$")
# Below the total, what the mark of a row with a finding of the check means.
LEGEND = re.compile(r"^! (.+)$")


def take_mark(row):
    """A row's mark of a finding ("!"), in its column before the activity."""
    activity = row["activity"]
    row["marked"] = activity == "!" or activity.startswith("! ")
    if row["marked"]:
        row["activity"] = activity[2:]
    return row


def shown_text(text):
    """A comment as the page shows it: control characters (DEL and the C1
    ones Windows-1252 leaves undefined among them) as U+FFFD; without white
    space, which wrapping moves."""
    text = re.sub("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f\x81\x8d\x8f\x90\x9d]", "\ufffd", text)
    return re.sub(r"\s+", "", text)


def duration(seconds):
    sign = "-" if seconds < 0 else ""
    magnitude = abs(seconds)
    text = f"{sign}{magnitude // 3600}:{magnitude // 60 % 60:02d}"
    return text if magnitude % 60 == 0 else f"{text}:{magnitude % 60:02d}"


def decimal_hours(seconds):
    hundredths = (abs(seconds) + 18) // 36
    sign = "-" if seconds < 0 and hundredths else ""
    return f"{sign}{hundredths // 100},{hundredths % 100:02d}"


def clock(moment):
    text = moment.strftime("%H:%M")
    return text if moment.second == 0 else moment.strftime("%H:%M:%S")


def billed(moment, billing, is_end):
    """A time rounded as the billing rules (minutes, mode) say, on a grid from its midnight."""
    if not billing or billing[0] <= 0 or billing[1] == "none":
        return moment
    grid = billing[0] * 60
    midnight = datetime.datetime.combine(moment.date(), datetime.time())
    of_day = int((moment - midnight).total_seconds())
    down = of_day // grid * grid
    up = down if down == of_day else min(down + grid, 86400)
    mode = billing[1]
    rounds_up = {"begin-down-end-up": is_end, "nearest": of_day - down >= up - of_day,
                 "down": False, "up": True}[mode]
    return midnight + datetime.timedelta(seconds=up if rounds_up else down)


def cents(seconds, rate):
    """Seconds at an hourly rate in cents, halves away from zero."""
    magnitude = (abs(seconds) * rate + 1800) // 3600
    return -magnitude if seconds < 0 else magnitude


def euros(amount):
    text = f"{abs(amount) // 100:,}".replace(",", ".")
    return f"{'-' if amount < 0 else ''}{text},{abs(amount) % 100:02d}"


def with_mark(text, days):
    return text + (f" (+{days})" if days > 0 else f" ({days})") if days else text


def expected_sheets(document, billing=None):
    """The timesheets of the JSON document: (project, month) in group order,
    each with its rows as the page shows them, billed by `billing`
    (minutes, mode, rate in cents) when given."""
    listed = {project["number"] for project in document["projects"]} | {0}
    sheets = defaultdict(list)
    for order, entry in enumerate(document["entries"]):
        start = datetime.datetime.fromisoformat(entry["start"]) if entry["start"] else None
        end = datetime.datetime.fromisoformat(entry["end"]) if entry["end"] else None
        month = (start.year, start.month) if start else (10000, 0)
        seconds = entry["durationSeconds"]
        row = {"start": start, "order": order, "activity": shown_text(entry["comment"])}
        row["date"] = start.strftime("%d.%m.%Y") if start else "ohne Datum"
        row["day"] = WEEKDAYS[start.weekday()] if start else None
        row["begin"] = None
        if start:
            begin = billed(start, billing, False)
            row["begin"] = with_mark(clock(begin), (begin.date() - start.date()).days)
        row["end"] = None
        if end:
            finish = billed(end, billing, True)
            row["end"] = with_mark(clock(finish), (finish.date() - start.date()).days if start else 0)
            if start:
                seconds = int((finish - begin).total_seconds())
        row["seconds"] = seconds
        row["duration"] = duration(seconds) if seconds is not None else None
        row["amount"] = euros(cents(seconds, billing[2])) \
            if billing and billing[2] >= 0 and seconds is not None else None
        sheets[(entry["project"] not in listed, entry["project"], month)].append(row)
    ordered = []
    for key in sorted(sheets):
        rows = sorted(sheets[key], key=lambda row: (row["start"] is None, row["start"], row["order"]))
        ordered.append((key[1], key[2], rows))
    return ordered


def read_pages(pdf, billed=False):
    """The timesheets as pdftotext -layout gives them: head, rows, sums, feet."""
    patterns = row_patterns(billed)
    text = run("pdftotext", "-layout", pdf, "-").stdout.decode("utf-8")
    pages = text.split("\f")
    if pages and pages[-1].strip() == "":
        pages.pop()
    sheets = []
    for page in pages:
        lines = [line.rstrip() for line in page.split("\n")]
        lines = [line for line in lines if line.strip()]
        head = re.match(r"^Stundennachweis +(.+)$", lines[0])
        # The project's caption first, over up to three lines, its number small at its end.
        fields = next((at for at, line in enumerate(lines) if line.startswith("Zeitraum:")), 2)
        caption = " ".join(line.strip() for line in lines[1:fields])
        project = re.match(r"^Projekt: +(.*?) *Nr\. (-?\d+)$", caption)
        foot = FOOT.match(lines[-1])
        check(head and project and foot, f"page head or foot: {lines[:2]} {lines[-1:]}")
        if not (head and project and foot):
            continue
        number, count = int(foot.group(1)), int(foot.group(2))
        if number == 1:
            sheets.append({"project": int(project.group(2)), "caption": project.group(1),
                           "month": head.group(1), "pages": count, "numbers": [], "rows": [],
                           "weeks": [], "carried": [], "total": None, "signatures": False,
                           "legend": [],
                           "head lines": fields - 1})
        sheet = sheets[-1]
        sheet["numbers"].append(number)
        body = lines[lines.index(next(line for line in lines if line.startswith("Datum"))) + 1:-1]
        rows_before = len(sheet["rows"])
        row_lines = 0  # lines of rows on this page, a row's continuation among them
        for line in body:
            stripped = line.strip()
            if match := patterns["dated"].match(stripped):
                sheet["rows"].append(take_mark(
                    {"date": match.group(1), "day": match.group(2), "begin": match.group(3),
                     "end": match.group(4), "duration": match.group(5), "amount": match.group(6),
                     "activity": match.group(7) or ""}))
                row_lines += 1
            elif match := patterns["undated"].match(stripped):
                sheet["rows"].append(take_mark(
                    {"date": "ohne Datum", "day": None, "begin": None, "end": match.group(1),
                     "duration": None, "amount": None, "activity": match.group(2) or ""}))
                row_lines += 1
            elif match := patterns["week"].match(stripped):
                sheet["weeks"].append((int(match.group(1)), match.group(2), len(sheet["rows"]),
                                       match.group(3)))
            elif match := patterns["carried"].match(stripped):
                check(len(sheet["rows"]) == rows_before and number > 1,
                      f"{sheet['month']}: a sum carried over within page {number}")
                sheet["carried"].append((match.group(1), len(sheet["rows"]), match.group(2)))
            elif match := patterns["total"].match(stripped):
                sheet["total"] = (match.group(1), match.group(2), match.group(3))
                sheet["total amount"] = match.group(4)
                # Never the total and the signatures alone under the table's head.
                check(row_lines > 0,
                      f"{sheet['month']} of {sheet['project']}: the total alone on page {number}")
            elif sheet["total"] and not line.startswith(" ") and (match := LEGEND.match(line)):
                sheet["legend"].append(match.group(1))
            elif stripped.startswith("Ort, Datum, Unterschrift Auftragnehmer"):
                sheet["signatures"] = stripped.endswith("Ort, Datum, Unterschrift Auftraggeber")
            elif sheet["rows"] and line.startswith(" "):
                sheet["rows"][-1]["activity"] += stripped  # the activity goes on
                row_lines += 1
            else:
                check(False, f"line not understood: {line!r}")
    for sheet in sheets:
        for row in sheet["rows"]:
            row["activity"] = re.sub(r"\s+", "", row["activity"])
    return sheets, len(pages)


def check_tools(pdf, name):
    """pdffonts, qpdf and pdfinfo accept the document; its pages are those the feet count."""
    fonts = run("pdffonts", pdf).stdout.decode().splitlines()[2:]
    check(fonts, f"{name}: no fonts")
    for font in fonts:
        fields = font.split()
        # name type [type] encoding emb sub uni object generation
        check(fields[-5:-2] == ["yes", "yes", "yes"], f"{name}: font not embedded with Unicode map: {font}")
        check("DejaVuSans" in fields[0], f"{name}: font {fields[0]}")
    check(run("qpdf", "--check", pdf, check_status=False).returncode == 0, f"{name}: qpdf --check")
    info = run("pdfinfo", pdf).stdout.decode()
    check("CreationDate" not in info, f"{name}: has a date of creation")
    # Tagged, in German, and opened with the outline shown where it has one.
    check(re.search(r"^Tagged: +yes$", info, re.M), f"{name}: not tagged")
    trailer = run("qpdf", "--show-object=trailer", pdf).stdout.decode()
    root = re.search(r"/Root (\d+) 0 R", trailer).group(1)
    catalog = run("qpdf", f"--show-object={root}", pdf).stdout.decode()
    check("/Lang (de-DE)" in catalog, f"{name}: language: {catalog}")
    check(("/PageMode /UseOutlines" in catalog) == ("/Outlines" in catalog),
          f"{name}: page mode: {catalog}")
    return int(re.search(r"^Pages: +(\d+)$", info, re.M).group(1)), info


def month_title(key):
    return "ohne Datum" if key[0] == 10000 else f"{MONTHS[key[1] - 1]} {key[0]}"


def check_document(folder, source, name, extra=(), billing=None):
    """Converts `source` (with billing rules (minutes, mode, rate in cents)
    through the engine's face, else with kvconv-cli and `extra`) and checks
    its timesheets against the JSON document."""
    pdf = os.path.join(folder, name + ".pdf")
    again = os.path.join(folder, name + "-again.pdf")
    for target in (pdf, again):
        if billing:
            run(BILLED_WRITER, source, target, *(str(part) for part in billing))
        else:
            run(CLI, "-q", *extra, source, target)
    with open(pdf, "rb") as first, open(again, "rb") as second:
        check(first.read() == second.read(), f"{name}: two conversions differ")
    page_count, info = check_tools(pdf, name)
    sheets, pages = read_pages(pdf, billed=bool(billing) and billing[2] >= 0)
    check(pages == page_count, f"{name}: pdftotext {pages} pages, pdfinfo {page_count}")
    check(sum(sheet["pages"] for sheet in sheets) == page_count, f"{name}: feet and pages")
    for sheet in sheets:
        check(sheet["numbers"] == list(range(1, sheet["pages"] + 1)),
              f"{name}: page numbers {sheet['numbers']} of {sheet['month']}")
    json_path = os.path.join(folder, name + ".json")
    run(CLI, "-q", *extra, source, json_path)
    with open(json_path, encoding="utf-8") as file:
        document = json.load(file)
    expected = expected_sheets(document, billing)
    charged = bool(billing) and billing[2] >= 0
    check(len(sheets) == len(expected) or not expected,
          f"{name}: {len(sheets)} timesheets, expected {len(expected)}")
    for sheet, (project, month, rows) in zip(sheets, expected):
        where = f"{name}: project {project}, {month_title(month)}"
        check((sheet["project"], sheet["month"]) == (project, month_title(month)),
              f"{where}: timesheet of {sheet['project']} {sheet['month']}")
        check(len(sheet["rows"]) == len(rows), f"{where}: {len(sheet['rows'])} rows, expected {len(rows)}")
        for got, want in zip(sheet["rows"], rows):
            for key in ("date", "day", "begin", "end", "duration", "amount", "activity"):
                check(got[key] == want[key],
                      f"{where}, row {want['order']}: {key} {got[key]!r:.80} != {want[key]!r:.80}")
        # The sums are the sums of the rows shown; an amount is their hours at the rate.
        seconds = sum(row["seconds"] or 0 for row in rows)
        check(sheet["total"] == (month_title(month), duration(seconds), decimal_hours(seconds)),
              f"{where}: total {sheet['total']}, expected {duration(seconds)}")
        check(sheet.get("total amount") == (euros(cents(seconds, billing[2])) if charged else None),
              f"{where}: total amount {sheet.get('total amount')}")
        # Each further page begins with the durations of the rows before it.
        for carried, before, amount in sheet["carried"]:
            so_far = sum(row["seconds"] or 0 for row in rows[:before])
            check(carried == duration(so_far), f"{where}: carried {carried} after {before} rows")
            check(amount == (euros(cents(so_far, billing[2])) if charged else None),
                  f"{where}: carried amount {amount}")
        check(len(sheet["carried"]) == sheet["pages"] - 1,
              f"{where}: {len(sheet['carried'])} sums carried over {sheet['pages']} pages")
        check(sheet["signatures"], f"{where}: no signature lines")
        # The marks of the check's findings are explained below the total, and only they.
        check(bool(sheet["legend"]) == any(row["marked"] for row in sheet["rows"]),
              f"{where}: legend {sheet['legend']} for the marks")
        # A week's sum follows its last row and adds up its rows' durations.
        weeks = defaultdict(int)
        for row in rows:
            if row["start"] is not None:
                weeks[row["start"].isocalendar()[1]] += row["seconds"] or 0
        check([(week, text, amount) for week, text, _, amount in sheet["weeks"]]
              == [(week, duration(total), euros(cents(total, billing[2])) if charged else None)
                  for week, total in weeks.items()],
              f"{where}: week sums {sheet['weeks']}")
    return sheets, info, document


def check_marks(folder):
    """The rows the check of the records found something in are marked, and
    the marks explained under each month's total, one line per kind; a
    timesheet of a client's entries marks their overlap with another's
    without naming it, and one without findings has no marks at all."""
    source = os.path.join(folder, "pruefung.kvf")
    run(FINDINGS_WRITER, "findings", source)
    overlap = "\u00fcberschneidet sich mit einem anderen Eintrag"
    duplicate = ("doppelt: gleicher Beginn, gleiches Ende, Projekt und Kommentar wie ein "
                 "anderer Eintrag")
    too_long = "dauert l\u00e4nger als 12 Stunden (ein weitergelaufener Zeitnehmer?)"
    sheet_a = ("Kunde A", [("Besprechung A", True), ("Angebot", True), ("Angebot", True),
                           ("sauber", False)], [duplicate, overlap])
    sheet_b = ("Kunde B", [("VertraulichesvonB", True),
                           ("Zeitnehmervergessen,einKommentarvonmehralsvierzigZeichen", True)],
               [overlap, too_long])
    for name, options, expected in (("alle", [], [sheet_a, sheet_b]),
                                    ("kunde-a", ["--project=1"], [sheet_a]),
                                    ("sauber", ["--from=2024-03-20"],
                                     [("Kunde A", [("sauber", False)], [])])):
        pdf = os.path.join(folder, f"pruefung-{name}.pdf")
        run(CLI, "-q", *options, source, pdf)
        sheets, _ = read_pages(pdf)
        got = [(sheet["caption"], [(row["activity"], row["marked"]) for row in sheet["rows"]],
                sheet["legend"]) for sheet in sheets]
        want = [(caption, [(re.sub(r"\s+", "", text), marked) for text, marked in rows], legend)
                for caption, rows, legend in expected]
        check(got == want, (name, got, want))
        text = run("pdftotext", "-layout", pdf, "-").stdout.decode()
        if name == "kunde-a":
            check("Kunde B" not in text and "Vertraulich" not in text, "another client's text")
        if name == "sauber":
            check("!" not in text, "a mark without findings")


def main():
    with tempfile.TemporaryDirectory() as folder:
        hostile = os.path.join(folder, "hostile.kvf")
        run(SOURCE_WRITER, "hostile", hostile)
        sheets, info, document = check_document(folder, hostile, "hostile", ("--name=Anna M\u00fcller",))
        check(re.search(r"^Title: +Stundennachweis \u2013 hostile\.kvf$", info, re.M), info)
        text = run("pdftotext", "-layout", os.path.join(folder, "hostile.pdf"), "-").stdout.decode()
        check("Name:     Anna M\u00fcller" in text or re.search(r"Name: +Anna M\u00fcller", text),
              "the name in the head")
        # The caption first, the number small beside it.
        check(re.search("Projekt: +Beratung M\u00fcller & S\u00f6hne \u20ac +Nr\\. 1\n", text),
              "a listed project's caption")
        check(re.search(r"Projekt: +nicht in der Projektliste der Quelle +Nr\. -1\n", text),
              "an unlisted number's timesheet")
        check(re.search(r"Projekt: +ohne Projekt +Nr\. 0\n", text), "project 0")
        # A number past the list names a project whose caption the reader makes.
        check(re.search("Projekt: +Project 99 +Nr\\. 99\n", text), "a generated caption")
        check(re.search("\u201eEntwurf\u201c f\u00fcr 120 \u20ac", text), "typographic quotes and the euro")
        # The structure a screen reader follows: a heading per timesheet, a paragraph a page.
        structure = run("pdfinfo", "-struct", os.path.join(folder, "hostile.pdf")).stdout.decode()
        check(structure.startswith("Document\n"), structure[:40])
        check(structure.count("  H1 (block)") == len(sheets), f"{structure.count('H1')} headings")
        check(structure.count("  P (block)") == sum(sheet["pages"] for sheet in sheets),
              f"{structure.count('P (block)')} paragraphs")
        long_rows = [sheet for sheet in sheets if sheet["pages"] > 1]
        check(long_rows, "the 32 767-character comment takes more than a page")
        # The outline: each project, and below it its months.
        outline = json.loads(run("qpdf", "--json", "--json-key=outlines",
                                 os.path.join(folder, "hostile.pdf")).stdout)["outlines"]
        titles = [(item["title"], [kid["title"] for kid in item["kids"]]) for item in outline]
        check(titles[0] == ("Projekt 0 \u2013 ohne Projekt", ["April 2004"]), titles[:1])
        check(titles[3][0] == "Projekt 3 \u2013 Tab\tNull\ufffdEnde", titles[3:4])
        check(titles[2][1] == ["April 2004", "ohne Datum"], titles[2:3])
        check(titles[3][1] == ["April 2004", "Dezember 2004", "Januar 2005"], titles[3:4])
        check(titles[4:] == [("Projekt 99 \u2013 Project 99", ["April 2004"]),
                             ("Projekt -1 (nicht in der Projektliste der Quelle)", ["April 2004"])],
              titles[4:])
        # The stderr's notice counts the replaced control characters.
        result = run(CLI, hostile, os.path.join(folder, "notice.pdf"))
        check(b"Steuerzeichen durch U+FFFD ersetzt" in result.stderr, result.stderr)
        check(b"2 Zeiten au\xc3\x9ferhalb der Jahre 1 bis 9999 leer geschrieben." in result.stderr,
              result.stderr)

        check_marks(folder)

        month = os.path.join(folder, "month.kvf")
        run(SOURCE_WRITER, "month", month, "3000")
        sheets, _, _ = check_document(folder, month, "month")
        check(len(sheets) == 1 and sheets[0]["pages"] > 60, [sheet["pages"] for sheet in sheets])

        # A batch lays out its timesheets on all processors at once, each in
        # its own pango context: every one as a conversion of its own gives it.
        sources = []
        for index in range(6):
            copy = os.path.join(folder, f"kopie{index}.kvf")
            with open(hostile, "rb") as original, open(copy, "wb") as target:
                target.write(original.read())
            sources.append(copy)
        run(CLI, "-q", "-f", "pdf", "-o", os.path.join(folder, "stapel"), *sources)
        for source in sources:
            name = os.path.basename(source)[:-4]
            alone = os.path.join(folder, name + "-allein.pdf")
            run(CLI, "-q", source, alone)
            with open(alone, "rb") as one, open(os.path.join(folder, "stapel", name + ".pdf"), "rb") as batch:
                check(one.read() == batch.read(), f"{name}: the batch's timesheet differs")

        # A comment laid out in many parts, over many pages, whole.
        long = os.path.join(folder, "long.kvf")
        run(SOURCE_WRITER, "long", long, "100000")
        sheets, _, _ = check_document(folder, long, "long")
        check(len(sheets) == 1 and sheets[0]["pages"] > 30, [sheet["pages"] for sheet in sheets])

        # The layout's hard cases: a caption of 60 lines cut to three in the head and
        # counted, every row still there; a week of 168 hours with seconds; ends on the
        # next day with seconds; months of every length up to a page and beyond.
        layout = os.path.join(folder, "layout.kvf")
        run(SOURCE_WRITER, "layout", layout)
        sheets, _, _ = check_document(folder, layout, "layout")
        check(sheets and sheets[0]["head lines"] == 3 and sheets[0]["caption"].endswith("\u2026"),
              sheets[:1])
        check(sheets[1:2] and sheets[1]["weeks"][0][1] == "168:00:07", sheets[1:2])
        check(any(sheet["carried"] for sheet in sheets), "no page carries a sum over")
        result = run(CLI, layout, os.path.join(folder, "layout-notice.pdf"))
        check("1 Stundennachweis mit gek\u00fcrztem Kopf" in result.stderr.decode(), result.stderr)

        # Billing rules: rounded times, durations and sums of the rows shown, amounts.
        for billing in ((15, "begin-down-end-up", 8000), (6, "nearest", -1), (10, "up", 9550),
                        (0, "none", 12345)):
            name = f"billed-{billing[0]}-{billing[1]}"
            check_document(folder, hostile, name, billing=billing)
            text = run("pdftotext", "-layout", os.path.join(folder, name + ".pdf"), "-").stdout.decode()
            check(re.search(r"Abrechnung: +\S", text), f"{name}: the head names no rules")
        text = run("pdftotext", "-layout", os.path.join(folder, "billed-15-begin-down-end-up.pdf"),
                   "-").stdout.decode()
        check("Beginn auf volle 15 Minuten abgerundet, Ende aufgerundet, je Eintrag; Stundensatz" in text,
              "the head says how it rounded")

        # An empty selection still gives a document every tool accepts.
        empty = os.path.join(folder, "empty.pdf")
        result = run(CLI, "--from=2100-01-01", hostile, empty)
        check(b"Kein Eintrag entspricht der Auswahl." in result.stderr, result.stderr)
        pages, _ = check_tools(empty, "empty")
        check(pages == 1, f"empty selection: {pages} pages")
        text = run("pdftotext", "-layout", empty, "-").stdout.decode()
        check("Kein Eintrag entspricht der Auswahl." in text and "Seite 1 von 1" in text, text)
    return report()


if __name__ == "__main__":
    sys.exit(main())
