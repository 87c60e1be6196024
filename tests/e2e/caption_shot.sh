#!/bin/sh
# Starts a built Dorvel.exe under Wine on a display of its own, saves the screen and checks that the
# caption Wine draws shows the program's own icon (caption_icon.py); ends everything it started.
#
#   caption_shot.sh <Dorvel.exe> <screenshot.png>
#
# The ctest caption_icon runs it on the build's exe; scripts/run.sh runs it on a machine without a
# display. It builds and installs nothing. The window is waited for, and then the screen is shot
# and checked again until the icon shows, each up to the hang limit (hang_limit.sh): the caption
# is drawn some time after the window is mapped, later still on a busy or emulating machine.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 <Dorvel.exe> <screenshot.png>" >&2
    exit 2
fi
exe=$1
screenshot=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
[ -f "$exe" ] || { echo "caption_shot: no $exe" >&2; exit 1; }

# The shared WoW64 prefix: Wine draws the caption and the frame there itself (no window manager
# under Xvfb), so the screenshot shows them.
VARNITZ_ROOT=$root
. "$root/scripts/wine_session.sh"
wine_session_traps

wine_session_prefix wow64
VARNITZ_OWN_DISPLAY=1 wine_session_display
# A 32-bit exe goes to the 32-bit loader (through QEMU where the kernel runs no 32-bit programs).
wine=$WINE64
file -b "$exe" | grep -q 'PE32+' || wine=$WINE32
wine_session_desktop
"$wine" "$exe" >/dev/null 2>&1 &
wine_session_child_pid=$!
. "$root/tests/e2e/hang_limit.sh"
limit=$(hang_limit_seconds "$exe")
wine_session_wait_window Varnitz "$limit"

mkdir -p "$(dirname "$screenshot")"
started=$(date +%s)
until import -window root "$screenshot" &&
    /usr/bin/python3 "$root/tests/e2e/caption_icon.py" "$screenshot" "$root/resources/program_icon.ico" 2>/dev/null; do
    if [ $(( $(date +%s) - started )) -ge "$limit" ]; then
        realpath "$screenshot"
        echo "caption_shot: the icon did not show within $limit s of the window's mapping; the last shot:" >&2
        /usr/bin/python3 "$root/tests/e2e/caption_icon.py" "$screenshot" "$root/resources/program_icon.ico"
        exit 1
    fi
done
realpath "$screenshot"
