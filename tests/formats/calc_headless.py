"""LibreOffice Calc run headless by the spreadsheet tests, with a profile and
a temporary folder of its own, so that neither the user's settings, a
running Calc nor the converter's TMPDIR take part."""
import os
import subprocess


def calc_convert(soffice, folder, convert_to, paths, infilter=None):
    """Converts `paths` with Calc into the folder's "calc" folder, which it returns."""
    home = os.path.join(folder, "home")
    os.makedirs(os.path.join(home, "tmp"), exist_ok=True)
    environment = dict(os.environ, HOME=home, TMPDIR=os.path.join(home, "tmp"))
    environment.pop("DISPLAY", None)
    out = os.path.join(folder, "calc")
    arguments = [soffice, "--headless", "--norestore", "--nolockcheck",
                 f"-env:UserInstallation=file://{home}/profile"]
    if infilter:
        arguments.append(f"--infilter={infilter}")
    arguments += ["--convert-to", convert_to, "--outdir", out, *paths]
    subprocess.run(arguments, check=True, capture_output=True, timeout=240, env=environment,
                   cwd=folder)
    return out


def calc_printed_pages(soffice, folder, path):
    """The spreadsheet as Calc prints it (every sheet into one PDF), each
    page's text as pdftotext lays it out, its lines without empty ones."""
    out = calc_convert(soffice, folder, "pdf", [path])
    pdf = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".pdf")
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True,
                          timeout=120).stdout.decode()
    return [[line.strip() for line in page.splitlines() if line.strip()]
            for page in text.split("\f") if page.strip()]


def check_printed(check, pages, where):
    """Every page as the page set-up makes it: the sheet's name above, the
    header row with all its columns on one line (landscape at the width of a
    page) at the top of every page, "Seite N von M" below."""
    check(len(pages) > 2, (where, "pages", len(pages)))
    for number, lines in enumerate(pages, 1):
        check(len(lines) > 3 and lines[0] in ("Eintr\u00e4ge", "Summen", "Jahre", "Pr\u00fcfung"),
              (where, number, lines[:1]))
        check(lines[-1] == f"Seite {number} von {len(pages)}", (where, number, lines[-1:]))
        if len(lines) > 1 and lines[0] == "Eintr\u00e4ge":
            check(lines[1].split() == ["Projektnummer", "Projekt", "Datum", "Beginn", "Ende",
                                       "Dauer", "Stunden", "Kommentar"], (where, number, lines[1]))
