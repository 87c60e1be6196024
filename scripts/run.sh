#!/bin/sh
# Builds both Windows presets and opens Dorvel.exe under Wine.
#
#   scripts/run.sh             the x86_64 build under wine64
#   scripts/run.sh --shipped   the shipped 32-bit build under 32-bit Wine (on the processor where the
#                              kernel runs 32-bit programs; through QEMU, minutes, where it cannot)
#   scripts/run.sh --web       varnitz.html, served on 127.0.0.1 (scripts/run_web.sh)
#
# With $DISPLAY set the program is left open there. Without one it runs on an Xvfb display of
# its own, the screen is saved to build/screenshots/ and its caption checked for the program's icon,
# and everything started here is ended again.
set -eu

usage() {
    echo "usage: $0 [--shipped | --web]" >&2
    exit 2
}

if [ "$#" = 1 ] && [ "$1" = --web ]; then
    exec sh "$(dirname "$0")/run_web.sh"
fi

shipped=0
case $# in
    0) ;;
    1) [ "$1" = --shipped ] || usage; shipped=1 ;;
    *) usage ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sh scripts/setup.sh
for preset in win32 win64; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" --parallel 2
done

. scripts/x86_32.sh
if [ "$shipped" = 1 ]; then
    exe=build/win32/bin/Dorvel.exe
    how=$(x86_32_describe) || { echo "$how; see scripts/setup.sh" >&2; exit 1; }
    echo "$how"
    if [ "$(x86_32_how)" = qemu ]; then
        window_timeout=600  # a 32-bit start through QEMU: about a minute, more on a busy machine
        settle=15           # and painting there takes seconds
    else
        window_timeout=120
        settle=2
    fi
    screenshot=build/screenshots/run-shipped.png
else
    exe=build/win64/bin/Dorvel.exe
    window_timeout=120
    settle=2
    screenshot=build/screenshots/run.png
fi

# The shared WoW64 prefix serves both: wine64 runs natively in it, and its 32-bit half the shipped
# exe. Wine draws the caption and the frame there itself, so the screenshot shows them too.
. scripts/wine_session.sh
wine_pid=
cleanup() {
    if [ -n "$wine_pid" ]; then
        kill "$wine_pid" 2>/dev/null || true
        wait "$wine_pid" 2>/dev/null || true
    fi
    wine_session_cleanup
}
trap cleanup EXIT
trap 'exit 130' INT TERM

headless=0
[ -n "${DISPLAY:-}" ] || headless=1
wine_session_prefix wow64
wine_session_display
# The 64-bit loader starts either build: the shipped one through the 32-bit loader.
wine=$WINE64
[ "$shipped" = 0 ] || wine=$WINE32

if [ "$headless" = 0 ]; then
    # Left open for the user; this script's job ends when the window is up.
    nohup "$wine" "$exe" >/dev/null 2>&1 9>&- &
else
    "$wine" "$exe" >/dev/null 2>&1 &
fi
wine_pid=$!

waited=0
until xwininfo -name Varnitz 2>/dev/null | grep -q IsViewable; do
    if ! kill -0 "$wine_pid" 2>/dev/null; then
        echo "Dorvel.exe ended before its window appeared" >&2
        exit 1
    fi
    waited=$((waited + 1))
    if [ "$waited" -ge "$window_timeout" ]; then
        echo "no window after $window_timeout s" >&2
        exit 1
    fi
    sleep 1
done

if [ "$headless" = 0 ]; then
    echo "Dorvel.exe is open on $DISPLAY (pid $wine_pid)."
    wine_pid=  # stays open
    exit 0
fi

sleep "$settle"  # the first paint follows the window's mapping
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
echo "$root/$screenshot"
# The caption Wine draws shows the program's own icon, not the system's default.
/usr/bin/python3 tests/e2e/caption_icon.py "$screenshot" resources/program_icon.ico
