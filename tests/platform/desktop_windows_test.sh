#!/usr/bin/env bash
# The Windows floor's desktop tests (windows, splash, printers, the printer
# dialog): a Windows program under Wine on the display it is given (DISPLAY),
# with the print server it is given (tests/print/with_cups.sh), which gets the
# two printers the tests expect.
#   desktop_windows_test.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# The program runs in a Wine prefix of its own (made on first use, then
# kept) whose server starts here and stops at the end: Wine's desktop keeps
# the display of the program that started it (the build's shared prefix
# starts without one), and the spooler reads the print server named when its
# server started.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
shift

lpadmin -p Office_Laser -E -v "$TAVRIN_PDF_SINK_URI" -P "$TAVRIN_PDF_SINK_PPD"
lpadmin -p alpha -E -v "$TAVRIN_PDF_SINK_URI" -P "$TAVRIN_PDF_SINK_PPD"
lpadmin -d alpha

export WINEPREFIX="$prefix" TAVRIN_WINE_PREFIX="$prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
mkdir -p "$prefix"
stop_wine() { wineserver -k </dev/null >/dev/null 2>&1 || true; }
# A server an interrupted run left keeps its old display and print server.
stop_wine
trap stop_wine EXIT
# Output nowhere: a service holding the test's output keeps CTest waiting.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1

# Arabic text as Windows shows it: Wine has no Segoe UI, the windows' font,
# and its Tahoma has no Arabic letters. Tahoma stands in for Segoe UI and
# takes the letters it lacks from DejaVu Sans. The same values every run.
fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
wine reg add "$fonts\\FontSubstitutes" /v "Segoe UI" /t REG_SZ /d Tahoma /f </dev/null >/dev/null 2>&1
wine reg add "$fonts\\FontLink\\SystemLink" /v Tahoma /t REG_MULTI_SZ \
  /d "DejaVuSans.ttf,DejaVu Sans" /f </dev/null >/dev/null 2>&1

"$here/../../cmake/run-under-wine.sh" "$@"
