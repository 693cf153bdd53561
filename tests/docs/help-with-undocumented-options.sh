#!/bin/sh
# A --help text with two options that the manual page of kvconv-cli does not know.
cat <<'HELP'
Aufruf: kvconv-cli [-z] QUELLE ZIEL

  --help            zeigt diese Hilfe
  --frobnicate=ART  wie gehabt
  --                alles Folgende sind Pfade, auch wenn sie mit "-" beginnen
HELP
