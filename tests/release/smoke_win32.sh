#!/bin/sh
# One start of the shipped 32-bit Dorvel.exe under 32-bit Wine, checked from outside:
#   tests/release/smoke_win32.sh [path/to/Dorvel.exe [path/to/unit_tests.exe]]
# With a second program (the unit tests built by the win32-tests preset), that runs first, in the
# same prefix, and must pass.
#
# 32-bit Wine runs here only through QEMU user emulation (binfmt_misc, see scripts/setup.sh), so
# one start takes about a minute. The prefix is the shared WoW64 one (scripts/wine_session.sh): the
# driver (smoke_driver.cpp) is a 64-bit program that runs natively under wine64 and drives the
# emulated 32-bit Dorvel.exe in the same prefix, through the same wineserver.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:-$root/build/win32/bin/Dorvel.exe}")
[ -f "$exe" ] || { echo "smoke_win32: no $exe" >&2; exit 1; }
unit_tests=
if [ $# -ge 2 ]; then
    unit_tests=$(realpath "$2")
    [ -f "$unit_tests" ] || { echo "smoke_win32: no $unit_tests" >&2; exit 1; }
fi

started=$(date +%s)
. "$root/scripts/wine_session.sh"

# The 32-bit loader must be able to run at all; on a 64-bit-only kernel that needs QEMU.
if ! timeout 120 "$WINE32" --version >/dev/null 2>&1; then
    echo "smoke_win32: the 32-bit Wine loader does not run; is qemu-i386 registered" \
         "with binfmt_misc (cat /proc/sys/fs/binfmt_misc/qemu-i386)? See scripts/setup.sh." >&2
    exit 1
fi

trap wine_session_cleanup EXIT
trap 'exit 130' INT TERM

# The driver: small, so it is simply rebuilt every time.
driver="$root/build/release-smoke/smoke_driver.exe"
mkdir -p "$(dirname "$driver")"
x86_64-w64-mingw32-g++-win32 -std=c++17 -O2 -Wall -Wextra -static \
    -o "$driver" "$root/tests/release/smoke_driver.cpp"

wine_session_prefix wow64
VARNITZ_OWN_DISPLAY=1 wine_session_display

if [ -n "$unit_tests" ]; then
    echo "running $unit_tests under 32-bit Wine (QEMU)"
    wine_session_run "smoke_win32: the 32-bit unit tests" 1800 "$(wine_session_winpath "$unit_tests")"
fi

echo "starting $exe under 32-bit Wine (QEMU) on display $DISPLAY"
wine_session_run smoke_win32 1200 "$driver" "$(wine_session_winpath "$exe")" 600
