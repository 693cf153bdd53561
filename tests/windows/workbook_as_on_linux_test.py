#!/usr/bin/python3
"""The workbook of the Windows kvconv-cli (run through Wine) read back with
openpyxl and compared, cell by cell, with the Linux kvconv-cli's workbook of
the same source; the Linux one is what tests/formats/xlsx_workbook_test.py
checks against the source.

    workbook_as_on_linux_test.py WINDOWS_CLI LINUX_CLI SOURCE_WRITER
"""
import os
import subprocess
import sys
import tempfile

import openpyxl

WINDOWS_CLI, LINUX_CLI, SOURCE_WRITER = sys.argv[1:4]


def convert(cli, source, target):
    result = subprocess.run([cli, "-q", source, target], capture_output=True, timeout=600)
    return result.returncode, result.stderr.decode("utf-8", "replace")


def cells(path):
    """Every sheet's name and its cells: value, type and number format."""
    book = openpyxl.load_workbook(path)
    return [(sheet.title, [[(cell.value, cell.data_type, cell.number_format) for cell in row]
                           for row in sheet.iter_rows()])
            for sheet in book.worksheets]


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="kvconv-windows-xlsx-") as folder:
        source = os.path.join(folder, "hostile.kvf")
        subprocess.run([SOURCE_WRITER, "hostile", source], check=True, timeout=60)
        windows_target = os.path.join(folder, "windows.xlsx")
        linux_target = os.path.join(folder, "linux.xlsx")
        windows_run = convert(WINDOWS_CLI, source, windows_target)
        linux_run = convert(LINUX_CLI, source, linux_target)
        # The source has a text past a cell's limit: written, with a warning (exit 3).
        if windows_run[0] != linux_run[0] or linux_run[0] not in (0, 3):
            failures.append(f"exit statuses: Windows {windows_run}, Linux {linux_run}")
        else:
            windows, linux = cells(windows_target), cells(linux_target)
            names = [name for name, _ in windows]
            if names != [name for name, _ in linux]:
                failures.append(f"sheets: Windows {names}, Linux {[name for name, _ in linux]}")
            rows = sum(len(sheet_rows) for _, sheet_rows in linux)
            if rows < 100:
                failures.append(f"the Linux workbook has only {rows} rows")
            for (name, windows_rows), (_, linux_rows) in zip(windows, linux):
                if len(windows_rows) != len(linux_rows):
                    failures.append(f"{name}: {len(windows_rows)} rows, on Linux {len(linux_rows)}")
                for number, (windows_row, linux_row) in enumerate(zip(windows_rows, linux_rows), 1):
                    if windows_row != linux_row:
                        failures.append(f"{name} row {number}: {str(windows_row)[:200]}"
                                        f" instead of {str(linux_row)[:200]}")
            if not failures:
                print(f"{os.path.basename(WINDOWS_CLI)}: sheets {names}, {rows} rows"
                      " as on Linux")
    for failure in failures[:20]:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
