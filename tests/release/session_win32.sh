#!/bin/sh
# One long session with the shipped 32-bit Dorvel.exe under 32-bit Wine, judged after every action
# by the independent reference (tests/e2e/session_test.cpp):
#   tests/release/session_win32.sh [path/to/Dorvel.exe]
#
# The driver is the end-to-end suite's, a 64-bit program under wine64; it drives the emulated 32-bit
# exe in the same WoW64 prefix, through the same wineserver. It ends by closing the window and
# expects exit code 0.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:-$root/build/win32/bin/Dorvel.exe}")
[ -f "$exe" ] || { echo "session_win32: no $exe" >&2; exit 1; }
started=$(date +%s)

cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "${JOBS:-2}" --target varnitz_e2e_driver varnitz_e2e_probe >/dev/null
driver=build/win64/tests/e2e/varnitz_e2e_driver.exe
artifacts=build/release-session

. scripts/wine_session.sh
trap wine_session_cleanup EXIT
trap 'exit 130' INT TERM
wine_session_prefix wow64
VARNITZ_OWN_DISPLAY=1 wine_session_display
mkdir -p "$artifacts"

echo "session_win32: $exe under 32-bit Wine (QEMU) on display $DISPLAY"
wine_session_run session_win32 900 "$driver" "--dorvel=$(wine_session_winpath "$exe")" \
    "--artifacts=$(wine_session_winpath "$artifacts")" --message-timeout-ms=120000 --gtest_filter='Session*'
