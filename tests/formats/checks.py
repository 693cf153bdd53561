"""What the document tests share: failures gathered rather than raised, so
that one run tells every difference, the programs they run, and a store
text as a spreadsheet cell holds it."""
import re
import subprocess

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def report():
    """Prints the first failures; the exit status of the test."""
    for failure in FAILURES[:40]:
        print("FAIL:", failure)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


def run(*arguments, check_status=True, **options):
    options.setdefault("timeout", 300)
    return subprocess.run(arguments, check=check_status, capture_output=True, **options)


def cell_text(text):
    """A store text as a cell holds it: control characters other than tab,
    LF and CR replaced, at most 32767 characters."""
    text = re.sub("[\x00-\x08\x0b\x0c\x0e-\x1f]", "\ufffd", text)
    return text[:32767]


# The sheet of what the check of the records found, after the others.
FINDINGS_SHEET = "Pr\u00fcfung"


def sheets_of(cli, source, sheets):
    """The sheets a spreadsheet of the whole source has: `sheets`, and after
    them "Prüfung" where the check of the records finds something in it
    (kvconv-cli --check then exits with 4)."""
    found = run(cli, "--check", source, check_status=False).returncode == 4
    return sheets + [FINDINGS_SHEET] if found else list(sheets)
