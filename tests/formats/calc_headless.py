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
