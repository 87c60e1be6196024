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
# On a fresh machine the Wine prefix boots (minutes where its 32-bit half runs through QEMU) while
# the programs build; the session below waits for it.
VARNITZ_ROOT=$root
(. scripts/wine_session.sh && wine_session_boot_ahead wow64) &
boot_pid=$!
for preset in win32 win64; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" --parallel 2 --target Dorvel
done
wait "$boot_pid" || true

. scripts/x86_32.sh
if [ "$shipped" = 1 ]; then
    exe=build/win32/bin/Dorvel.exe
    how=$(x86_32_describe) || { echo "$how; see scripts/setup.sh" >&2; exit 1; }
    echo "$how"
    screenshot=build/screenshots/run-shipped.png
else
    exe=build/win64/bin/Dorvel.exe
    screenshot=build/screenshots/run.png
fi
. tests/e2e/hang_limit.sh
window_timeout=$(hang_limit_seconds "$exe")

headless=0
# shellcheck disable=SC2031 # the boot's subshell above makes no display
[ -n "${DISPLAY:-}" ] || headless=1
if [ "$headless" = 1 ]; then
    # A display of its own, a screenshot, and the caption checked for the program's icon.
    exec sh tests/e2e/caption_shot.sh "$exe" "$screenshot"
fi

# Left open on the user's display, in the shared WoW64 prefix: wine64 runs natively in it, and its
# 32-bit half the shipped exe.
. scripts/wine_session.sh
wine_session_prefix wow64
wine_session_desktop
nohup "$(wine_session_loader "$exe")" "$exe" >/dev/null 2>&1 &
wine_session_child_pid=$!
if ! wine_session_wait_window Varnitz "$window_timeout"; then
    wine_session_cleanup
    exit 1
fi
# The desktop stays with the program.
wine_session_desktop_end
echo "Dorvel.exe is open on $DISPLAY (pid $wine_session_child_pid)."
