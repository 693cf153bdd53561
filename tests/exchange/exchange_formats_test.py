#!/usr/bin/python3
"""The formats for other programs, read by those programs:
- timeclock: hledger's and Ledger's balance of every account equal to the
  sums of the JSON document's durationSeconds of its project (wall clock);
- iCalendar: parsed by python3-icalendar and by libical with its
  restriction checks (no error), every event's start and end equal to the
  JSON document's times in the zone (RFC 5545's rule: the first occurrence,
  the offset before a gap, as Python's zoneinfo gives them with fold=0),
  lines of at most 75 octets ending in CR LF, the same bytes twice, imported
  twice by khal into one calendar holding one copy of each event;
- Timewarrior: the document imported by a real `timew import` (Debian
  unstable's Timewarrior 1.9, fetched by fetch-timewarrior.sh into the
  build folder and run through its own C library's loader) into an empty
  database, and `timew export` giving every interval back; a document with
  overlaps refused whole, as the notice says, and taken with `:adjust`; and
  the document equal to what Debian 12's Timewarrior 1.4.3, which has no
  import, exports of the same intervals tracked one by one with `timew
  track` and `timew annotate`;
- the notices: overlaps, entries left out (exit status 3), the zone, the
  entries over a change of clocks; -, -o, the filters, the format from the
  extension, an unknown zone refused.

    exchange_formats_test.py KVCONV_CLI SOURCE_WRITER ICAL_CHECK FETCH_TIMEWARRIOR FOLDER
"""
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import zoneinfo
from collections import defaultdict

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "formats"))
from checks import FAILURES, check, report, run  # noqa: E402

import icalendar  # noqa: E402

CLI, SOURCE_WRITER, ICAL_CHECK, FETCH_TIMEWARRIOR, TIMEWARRIOR_FOLDER = sys.argv[1:6]
ZONE_NAME = "Europe/Berlin"
ZONE = zoneinfo.ZoneInfo(ZONE_NAME)
UTC = datetime.timezone.utc
WORK = tempfile.mkdtemp(prefix="kvconv-exchange-")
ENVIRONMENT = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")


def convert(*arguments, status=0, environment=ENVIRONMENT):
    result = run(CLI, *arguments, check_status=False, env=environment)
    check(result.returncode == status,
          f"kvconv-cli {' '.join(arguments)}: exit status {result.returncode}, not {status}: "
          f"{result.stderr.decode(errors='replace')}")
    return result


def source(kind):
    path = os.path.join(WORK, f"{kind}.kvf")
    run(SOURCE_WRITER, kind, path)
    return path


def json_document(path):
    out = os.path.join(WORK, "document.json")
    convert(path, out)
    with open(out, encoding="utf-8") as file:
        return json.load(file)


def one_line(text, swaps=()):
    """A text as the formats put it on one line."""
    for old, new in swaps:
        text = text.replace(old, new)
    text = re.sub(r"[ \t\n\r\v\f]+", " ", text).strip(" ")
    return re.sub(r"[\x00-\x1f\x7f]", "\ufffd", text)


def project_name(document, entry):
    captions = {project["number"]: project["caption"] for project in document["projects"]}
    number = entry["project"]
    if number == 0:
        return "ohne Projekt"
    return captions.get(number, f"Projekt {number}")


def dated_entries(document):
    """The entries with both times, as (entry, wall start, wall end)."""
    for entry in document["entries"]:
        if entry["start"] is None or entry["end"] is None:
            continue
        yield (entry, datetime.datetime.fromisoformat(entry["start"]),
               datetime.datetime.fromisoformat(entry["end"]))


def in_utc(wall):
    """RFC 5545's rule: fold=0 is the first occurrence, and before a gap's offset."""
    return wall.replace(tzinfo=ZONE, fold=0).astimezone(UTC)


def hours(seconds):
    return f"{seconds / 3600:.2f}"


# --- timeclock: hledger and Ledger ---

def balances(output, pattern):
    found = {}
    for line in output.splitlines():
        match = re.match(pattern, line)
        if match:
            found[match.group(2).strip()] = match.group(1).replace(",", "")
    return found


def check_timeclock(kind):
    path = source(kind)
    document = json_document(path)
    target = os.path.join(WORK, f"{kind}.timeclock")
    convert(path, target, status=3 if kind == "faulty" else 0)
    expected = defaultdict(int)
    for entry, start, end in dated_entries(document):
        if end < start:
            continue
        name = one_line(project_name(document, entry)) or f"Projekt {entry['project']}"
        expected[name] += entry["durationSeconds"]
    expected = {name: hours(seconds) for name, seconds in expected.items()}
    hledger = run("hledger", "-f", "timeclock:" + target, "balance", "--flat", "--no-total",
                  env=ENVIRONMENT).stdout.decode()
    check(balances(hledger, r"^\s*(-?[\d.,]+)h\s+(.+)$") == expected,
          f"{kind}: hledger's balance {hledger!r} is not {expected}")
    ledger = run("ledger", "-f", target, "balance", "--flat", "--no-total",
                 env=ENVIRONMENT).stdout.decode()
    check(balances(ledger, r"^\s*(-?[\d.,]+)h\s+(.+)$") == expected,
          f"{kind}: Ledger's balance {ledger!r} is not {expected}")
    # In time order, seconds included, one line each.
    with open(target, encoding="utf-8") as file:
        lines = file.read().split("\n")
    check(lines[-1] == "", f"{kind}: the timeclock file does not end in a line end")
    stamps = [line[2:21] for line in lines if line.startswith("i ")]
    check(stamps == sorted(stamps), f"{kind}: timeclock not in time order")
    check(all(re.match(r"^[io] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d", line) for line in lines[:-1]),
          f"{kind}: a timeclock line is no i or o line with seconds")
    return document


# --- iCalendar: python3-icalendar, libical, khal ---

def ics_text(text):
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    return re.sub(r"[\x00-\x08\x0b-\x1f\x7f]", "\ufffd", text)


def expected_events(document):
    events = []
    for entry, start, end in dated_entries(document):
        utc_start, utc_end = in_utc(start), in_utc(end)
        if utc_end < utc_start:
            continue
        name = project_name(document, entry) or f"Projekt {entry['project']}"
        events.append((utc_start, utc_end, ics_text(name), ics_text(entry["comment"])))
    # In time order; equal times keep the document's order only among twins, so sort fully.
    return sorted(events, key=lambda event: (event[0], event[1]))


def check_calendar(kind):
    path = source(kind)
    document = json_document(path)
    status = 3 if kind == "faulty" else 0
    target = os.path.join(WORK, f"{kind}.ics")
    result = convert(f"--timezone={ZONE_NAME}", path, target, status=status)
    with open(target, "rb") as file:
        data = file.read()
    again = os.path.join(WORK, f"{kind}-again.ics")
    convert(f"--timezone={ZONE_NAME}", path, again, status=status)
    with open(again, "rb") as file:
        check(file.read() == data, f"{kind}: two conversions gave different calendars")
    check(data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b""),
          f"{kind}: a line of the calendar does not end in CR LF")
    lines = data.split(b"\r\n")[:-1]
    check(all(len(line) <= 75 for line in lines), f"{kind}: a line longer than 75 octets")
    for line in lines:
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            check(False, f"{kind}: a line folded inside a UTF-8 sequence: {line!r}")
    check(any(line.startswith(b" ") for line in lines), f"{kind}: no line was folded")

    calendar = icalendar.Calendar.from_ical(data)
    events = [component for component in calendar.walk("VEVENT")]
    read = [(event.decoded("DTSTART"), event.decoded("DTEND"), str(event.get("SUMMARY")),
             str(event.get("DESCRIPTION", ""))) for event in events]
    expected = expected_events(document)
    check(sorted(read, key=lambda event: (event[0], event[1])) == expected,
          f"{kind}: python3-icalendar read {read[:3]}..., expected {expected[:3]}...")
    check([(event[0], event[1]) for event in read] == [(event[0], event[1]) for event in expected],
          f"{kind}: the events are not in time order")
    for event in events:
        check(list(event.get("CATEGORIES").cats) == [str(event.get("SUMMARY"))],
              f"{kind}: CATEGORIES {event.get('CATEGORIES').cats} is not the summary")
        check(event.decoded("DTSTAMP") == event.decoded("DTEND"),
              f"{kind}: DTSTAMP is not the end")
    uids = [str(event.get("UID")) for event in events]
    check(len(set(uids)) == len(uids), f"{kind}: UIDs repeat")

    checked = run(ICAL_CHECK, target, check_status=False)
    output = checked.stdout.decode()
    check(checked.returncode == 0 and "ERROR" not in output,
          f"{kind}: libical found errors: {output[:2000]}")
    libical = [line.split() for line in output.splitlines() if line.startswith("EVENT ")]
    check([(int(start), int(end)) for _, _, start, end, _ in libical] ==
          [(int(event[0].timestamp()), int(event[1].timestamp())) for event in expected],
          f"{kind}: libical's times differ from the JSON document's in {ZONE_NAME}")
    check(all(fields[4] == "UTC" for fields in libical), f"{kind}: a time not in UTC")
    check([fields[1] for fields in libical] == uids, f"{kind}: libical's UIDs differ")

    # The UIDs are the entries': the same in another zone (where no entry
    # of the spring gap ends before it starts, and one more is written).
    other = os.path.join(WORK, f"{kind}-utc.ics")
    convert("--timezone=UTC", path, other, status=status)
    with open(other, "rb") as file:
        other_uids = {str(event.get("UID"))
                      for event in icalendar.Calendar.from_ical(file.read()).walk("VEVENT")}
    check(set(uids) <= other_uids and len(other_uids) <= len(uids) + 1,
          f"{kind}: the UIDs change with the zone")
    return document, data, result, uids


def check_khal(target, count):
    home = tempfile.mkdtemp(prefix="khal-", dir=WORK)
    calendar = os.path.join(home, "calendar")
    os.mkdir(calendar)
    config = os.path.join(home, "config")
    with open(config, "w", encoding="utf-8") as file:
        file.write(f"[calendars]\n[[kvconv]]\npath = {calendar}\ntype = calendar\n"
                   "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                   "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                   f"longdatetimeformat = %Y-%m-%d %H:%M\ndefault_timezone = {ZONE_NAME}\n"
                   f"local_timezone = {ZONE_NAME}\n")
    environment = dict(ENVIRONMENT, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"),
                       XDG_CONFIG_HOME=os.path.join(home, "xdg"))
    for time in range(2):
        imported = run("khal", "-c", config, "import", "--batch", "-a", "kvconv", target,
                       check_status=False, env=environment)
        check(imported.returncode == 0,
              f"khal import ({time + 1}.): {imported.stderr.decode(errors='replace')[:2000]}")
        files = [name for name in os.listdir(calendar) if name.endswith(".ics")]
        check(len(files) == count, f"after khal import {time + 1}: {len(files)} events, not {count}")


# --- Timewarrior ---

def check_timewarrior():
    path = source("clean")
    target = os.path.join(WORK, "clean.timew")
    convert(f"--timezone={ZONE_NAME}", path, target)
    with open(target, encoding="utf-8") as file:
        intervals = json.load(file)
    check(intervals == sorted(intervals, key=lambda interval: interval["start"]),
          "the Timewarrior intervals are not sorted by start")
    database = tempfile.mkdtemp(prefix="timew-", dir=WORK)
    os.mkdir(os.path.join(database, "data"))
    open(os.path.join(database, "timewarrior.cfg"), "w").close()
    environment = dict(ENVIRONMENT, TIMEWARRIORDB=database)
    for interval in intervals:
        tracked = run("timew", "track", interval["start"], "-", interval["end"],
                      *interval["tags"], ":quiet", check_status=False, env=environment)
        check(tracked.returncode == 0, f"timew track {interval}: {tracked.stdout.decode()}")
        if "annotation" in interval:
            run("timew", "annotate", "@1", interval["annotation"], env=environment)
    exported = json.loads(run("timew", "export", env=environment).stdout.decode())
    for interval in exported:
        interval.pop("id", None)
    check(exported == intervals,
          f"timew export differs: {exported[:3]}... against {intervals[:3]}...")
    for interval in intervals:
        check(interval["tags"] and all(tag and "\\" not in tag for tag in interval["tags"]),
              f"an empty tag or a backslash in {interval}")
        check("\\" not in interval.get("annotation", "") and "\n" not in
              interval.get("annotation", ""), f"a backslash or line break in {interval}")
    return intervals


def check_timewarrior_import(intervals):
    run("bash", FETCH_TIMEWARRIOR, TIMEWARRIOR_FOLDER)
    libraries = os.path.join(TIMEWARRIOR_FOLDER, "root", "usr", "lib", "x86_64-linux-gnu")
    timew = [os.path.join(libraries, "ld-linux-x86-64.so.2"), "--library-path", libraries,
             os.path.join(TIMEWARRIOR_FOLDER, "root", "usr", "bin", "timew")]
    version = run(*timew, "--version").stdout.decode().strip()
    check(version >= "1.9", f"the fetched Timewarrior is {version}, which has no import")

    def database():
        folder = tempfile.mkdtemp(prefix="timew-import-", dir=WORK)
        os.mkdir(os.path.join(folder, "data"))
        open(os.path.join(folder, "timewarrior.cfg"), "w").close()
        return dict(ENVIRONMENT, TIMEWARRIORDB=folder)

    def exported(environment):
        intervals = json.loads(run(*timew, "export", env=environment).stdout.decode())
        for interval in intervals:
            interval.pop("id", None)
        return intervals

    environment = database()
    imported = run(*timew, "import", os.path.join(WORK, "clean.timew"), check_status=False,
                   env=environment)
    check(imported.returncode == 0 and b"Imported 18 interval" in imported.stdout,
          f"timew import: {imported.stdout} {imported.stderr}")
    check(exported(environment) == intervals, "timew import and export did not give the document back")
    # Overlaps: nothing taken, as the notice says; with :adjust, every interval.
    faulty = os.path.join(WORK, "faulty.timew")
    convert(f"--timezone={ZONE_NAME}", source("faulty"), faulty, status=3)
    with open(faulty, encoding="utf-8") as file:
        count = len(json.load(file))
    environment = database()
    refused = run(*timew, "import", faulty, check_status=False, env=environment)
    check(b"overlap" in refused.stdout + refused.stderr and exported(environment) == [],
          f"timew import took a document with overlaps: {refused.stdout} {refused.stderr}")
    run(*timew, "import", faulty, ":adjust", env=environment)
    check(len(exported(environment)) == count, "timew import :adjust did not take every interval")


# --- the notices and the command line ---

def wall_over_change(start, end):
    def at_change(wall):
        first = wall.replace(tzinfo=ZONE, fold=0)
        second = wall.replace(tzinfo=ZONE, fold=1)
        return first.utcoffset() != second.utcoffset()
    return (at_change(start) or at_change(end) or
            start.replace(tzinfo=ZONE).utcoffset() != end.replace(tzinfo=ZONE).utcoffset())


def clock(seconds):
    return f"{'-' if seconds < 0 else ''}{abs(seconds) // 3600}:{abs(seconds) // 60 % 60:02d}:" \
           f"{abs(seconds) % 60:02d}"


def check_notices():
    path = source("faulty")
    document = json_document(path)
    dated = list(dated_entries(document))
    wall_backwards = sum(1 for _, start, end in dated if end < start)
    utc_backwards = sum(1 for _, start, end in dated if in_utc(end) < in_utc(start))
    undated = len(document["entries"]) - len(dated)

    def overlaps(times):
        times = sorted(times)
        return sum(1 for index, (start, _) in enumerate(times)
                   if any(end > start for _, end in times[:index]))

    wall_overlaps = overlaps([(start, end) for _, start, end in dated if end >= start])
    utc_overlaps = overlaps([(in_utc(start), in_utc(end)) for _, start, end in dated
                             if in_utc(end) >= in_utc(start)])
    over_change = [(start, end) for _, start, end in dated
                   if in_utc(end) >= in_utc(start) and wall_over_change(start, end)]
    wall = sum(int((end - start).total_seconds()) for start, end in over_change)
    real = sum(int((in_utc(end) - in_utc(start)).total_seconds()) for start, end in over_change)

    def count(number, one, many):
        return f"{number} {one if number == 1 else many}"

    for format_name, extension, backwards, overlapping, consequence in [
            ("timeclock", ".timeclock", wall_backwards, wall_overlaps, "hledger 1.25 und Ledger"),
            ("ics", ".ics", utc_backwards, 0, None),
            ("timewarrior", ".timew", utc_backwards, utc_overlaps, "timew import bricht")]:
        target = os.path.join(WORK, "faulty" + extension)
        lines = convert(f"--timezone={ZONE_NAME}", path, target, status=3).stderr.decode()
        check(f"{count(backwards, 'Eintrag', 'Einträge')} nicht geschrieben: "
              f"{'sein Ende liegt vor seinem' if backwards == 1 else 'ihr Ende liegt vor ihrem'}"
              f" Beginn, und {extension} hat" in lines,
              f"{format_name}: no line of {backwards} entries ending before their start: {lines}")
        check(f"{undated} Einträge nicht geschrieben: eine ihrer Zeiten liegt außerhalb der "
              f"Jahre 1 bis 9999, und {extension} hat für sie keinen Platz." in lines,
              f"{format_name}: no line of {undated} entries without a date: {lines}")
        if consequence:
            check(f"{overlapping} Einträge beginnen vor dem Ende eines früheren, zuerst " in lines
                  and consequence in lines,
                  f"{format_name}: no line of {overlapping} overlapping entries: {lines}")
        else:
            # The check of the records names overlaps for every format; only the format's own
            # line of what its readers make of them is not to be there.
            check("beginnen vor dem Ende eines früheren" not in lines,
                  f"{format_name}: overlaps named: {lines}")
        if format_name == "timeclock":
            check("Zeitzone" not in lines, f"timeclock names a zone: {lines}")
        else:
            check(f"Zeiten aus der Zeitzone {ZONE_NAME} (angegeben) in UTC umgerechnet." in lines,
                  f"{format_name}: the zone is not named: {lines}")
            check(f"{count(len(over_change), 'Eintrag berührt', 'Einträge berühren')} eine "
                  f"Zeitumstellung in {ZONE_NAME}: nach der Uhr {clock(wall)}, tatsächlich "
                  f"{clock(real)}." in lines,
                  f"{format_name}: no line of the {len(over_change)} entries over a change "
                  f"({clock(wall)}, {clock(real)}): {lines}")
    # The system's zone by default, said so.
    lines = convert(path, os.path.join(WORK, "system.ics"), status=3,
                    environment=dict(ENVIRONMENT, TZ=ZONE_NAME)).stderr.decode()
    check(f"Zeiten aus der Zeitzone {ZONE_NAME} (die des Systems) in UTC umgerechnet." in lines,
          f"the system's zone is not named: {lines}")
    with open(os.path.join(WORK, "system.ics"), "rb") as system, \
            open(os.path.join(WORK, "faulty.ics"), "rb") as given:
        check(system.read() == given.read(), "the system's zone gave another calendar")


def check_command_line(clean_calendar):
    path = source("clean")
    # The extension chooses the format, in any case; "-" is standard output.
    convert(f"--timezone={ZONE_NAME}", path, os.path.join(WORK, "z.ICS"))
    with open(os.path.join(WORK, "z.ICS"), "rb") as file:
        check(file.read() == clean_calendar, "z.ICS is not the calendar")
    piped = convert(f"--timezone={ZONE_NAME}", "-f", "ics", path, "-")
    check(piped.stdout == clean_calendar, "the calendar on standard output differs")
    # Into a folder, each with its extension; an existing target is replaced, nothing left beside.
    folder = os.path.join(WORK, "folder")
    for format_name, extension in [("timeclock", ".timeclock"), ("ics", ".ics"),
                                   ("timewarrior", ".timew")]:
        for _ in range(2):
            convert("-q", "-f", format_name, f"--timezone={ZONE_NAME}", "-o", folder, path)
        check(os.path.exists(os.path.join(folder, "clean" + extension)),
              f"-o wrote no clean{extension}")
    check(sorted(os.listdir(folder)) == ["clean.ics", "clean.timeclock", "clean.timew"],
          f"the folder holds {sorted(os.listdir(folder))}")
    # The filters.
    selected = os.path.join(WORK, "selected.timeclock")
    convert("--project=2", "--from=2024-03-01", "--to=2024-03-31", path, selected)
    with open(selected, encoding="utf-8") as file:
        accounts = {line.split(" ", 3)[3].split("  ")[0] for line in file if line.startswith("i ")}
        check(accounts == {"Kunde: Projekt A,B (x) [y]"} or accounts == {"Kunde: Projekt A;B (x) [y]"},
              f"--project=2 gave the accounts {accounts}")
    # An unknown zone is a wrong call, before anything is read.
    wrong = convert("--timezone=Mars/Olympus", "-f", "ics", os.path.join(WORK, "none.kvf"),
                    os.path.join(WORK, "none.ics"), status=64)
    check(b"Unbekannte Zeitzone: Mars/Olympus" in wrong.stderr, f"unknown zone: {wrong.stderr}")
    check(not os.path.exists(os.path.join(WORK, "none.ics")), "an unknown zone wrote a calendar")


check_timeclock("clean")
check_timeclock("faulty")
_, clean_calendar, _, clean_uids = check_calendar("clean")
_, _, _, faulty_uids = check_calendar("faulty")
check_khal(os.path.join(WORK, "clean.ics"), len(clean_uids))
intervals = check_timewarrior()
check_timewarrior_import(intervals)
print(f"{len(clean_uids)} and {len(faulty_uids)} events, {len(intervals)} intervals checked")
check_notices()
check_command_line(clean_calendar)
sys.exit(report())
