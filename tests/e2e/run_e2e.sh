#!/bin/sh
# Runs the end-to-end driver against Dorvel.exe under wine64 on a virtual display of its own.
# Usage: run_e2e.sh <driver.exe> <Dorvel.exe> [artefact directory] [driver arguments...]
# The driver arguments may choose tests, as --gtest_filter=Stress*. VARNITZ_E2E_DRIVER_TIMEOUT sets
# how many seconds the driver may take (280 unless set); VARNITZ_E2E_WINEDEBUG sets WINEDEBUG (Wine's
# error lines unless set).
# The suite has a prefix of its own, one run at a time: its clean-up ends everything in it.
# A run counts only when the driver's googletest report (e2e.json in the artefact directory) shows
# tests run: a filter that selects nothing exits 0 as well.
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 <driver.exe> <Dorvel.exe> [artefact directory] [driver arguments...]" >&2
    exit 2
fi
driver=$1
dorvel=$2
artifacts=${3:-$(dirname "$(dirname "$dorvel")")/e2e-artifacts}
if [ $# -ge 3 ]; then shift 3; else shift $#; fi

VARNITZ_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$VARNITZ_ROOT/scripts/wine_session.sh"
wine_session_traps
mkdir -p "$artifacts"
rm -f "$artifacts/window.bmp" "$artifacts/window.png" "$artifacts/e2e.json"

wine_session_prefix e2e || exit 2
VARNITZ_OWN_DISPLAY=1 wine_session_display || exit 2
echo "e2e: display $DISPLAY, prefix $WINEPREFIX"

# A run killed inside the thick-frame test leaves its caption height in the cached prefix.
"$WINE64" reg delete 'HKCU\Control Panel\Desktop\WindowMetrics' /v CaptionHeight /f >/dev/null 2>&1

# Wine's own error lines (and the driver's stderr) are kept in the artefacts: a driver that could
# not start, or died, still says why.
started=$(date +%s)
status=0
WINE_SESSION_DEBUG=${VARNITZ_E2E_WINEDEBUG:-} wine_session_run e2e "${VARNITZ_E2E_DRIVER_TIMEOUT:-280}" \
    "$artifacts/wine-errors.log" "$driver" \
    "--dorvel=$(wine_session_winpath "$dorvel")" \
    "--artifacts=$(wine_session_winpath "$artifacts")" \
    "--gtest_output=json:$(wine_session_winpath "$artifacts/e2e.json")" \
    "$@" || status=$?
if [ $status -eq 0 ]; then
    /usr/bin/python3 "$(dirname "$0")/../release/gtest_ran.py" "$artifacts/e2e.json" "e2e" || status=1
fi

# The driver writes the screenshot as a bitmap; keep a PNG beside it for viewing.
if [ -f "$artifacts/window.bmp" ] && command -v convert >/dev/null 2>&1; then
    convert "$artifacts/window.bmp" "$artifacts/window.png" 2>/dev/null \
        && echo "e2e: screenshot $artifacts/window.png"
fi
exit $status
