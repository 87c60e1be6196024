#!/bin/sh
# The shipped 32-bit Dorvel.exe under 32-bit Wine, driven from outside:
#   tests/release/session_win32.sh [path/to/Dorvel.exe [path/to/unit_tests.exe]]
# With a second program (the unit tests built by the win32-tests preset), that runs first, in the
# same prefix, and must pass. Then one long session with the exe (tests/e2e/session_test.cpp): its
# start texts, typing, pastes and every material, judged after every action by the independent
# reference; it ends by closing the window and expects exit code 0. Last, the code page walk
# (tests/e2e/codepage_walk.sh): the window under 1252, 1257 and UTF-8 as under 1251.
#
# 32-bit Wine runs on the processor where the kernel runs 32-bit programs, and through QEMU user
# emulation where it cannot (scripts/setup.sh, scripts/x86_32.sh), where each start takes a minute
# or more; the output says which. The driver is the end-to-end suite's, a 64-bit program under
# wine64; it drives the 32-bit exe in the same WoW64 prefix (the release checks' own), through the
# same wineserver. Each run counts only when its googletest report shows tests run (gtest_ran.py):
# a filter that selects nothing passes too.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:-$root/build/win32/bin/Dorvel.exe}")
[ -f "$exe" ] || { echo "session_win32: no $exe" >&2; exit 1; }
unit_tests=
if [ $# -ge 2 ]; then
    unit_tests=$(realpath "$2")
    [ -f "$unit_tests" ] || { echo "session_win32: no $unit_tests" >&2; exit 1; }
fi
started=$(date +%s)

cd "$root"
VARNITZ_ROOT=$root
. scripts/wine_session.sh
. scripts/x86_32.sh

# The 32-bit loader must be able to run at all; on a kernel without IA-32 emulation that needs QEMU.
how=$(x86_32_describe) || { echo "session_win32: $how; see scripts/setup.sh" >&2; exit 1; }
if ! timeout 120 "$WINE32" --version >/dev/null 2>&1; then
    echo "session_win32: the 32-bit Wine loader does not run, although $how" >&2
    exit 1
fi
echo "session_win32: $how"

# The driver in a tree of its own: the win64 stage may be running its tests from build/win64.
cmake --preset win64 -B build/release-driver >/dev/null
cmake --build build/release-driver -j "${JOBS:-2}" --target varnitz_e2e_driver varnitz_e2e_probe >/dev/null
driver=build/release-driver/tests/e2e/varnitz_e2e_driver.exe
artifacts=build/release-session

wine_session_traps
wine_session_prefix release
VARNITZ_OWN_DISPLAY=1 wine_session_display
mkdir -p "$artifacts"
rm -f "$artifacts/unit_tests.json" "$artifacts/session.json"

if [ -n "$unit_tests" ]; then
    echo "running $unit_tests under 32-bit Wine"
    wine_session_run "session_win32: the 32-bit unit tests" 1800 "$(wine_session_winpath "$unit_tests")" \
        "--gtest_output=json:$(wine_session_winpath "$artifacts/unit_tests.json")"
    /usr/bin/python3 tests/release/gtest_ran.py "$artifacts/unit_tests.json" "the 32-bit unit tests"
fi

# The session's least number of actions (kMinActions, tests/e2e/session_test.cpp) takes minutes
# through QEMU; on the processor there is time for more.
if [ "$(x86_32_how)" = processor ]; then
    export VARNITZ_SESSION_ACTIONS="${VARNITZ_SESSION_ACTIONS:-10000}"
fi
actions=${VARNITZ_SESSION_ACTIONS:+at least $VARNITZ_SESSION_ACTIONS actions}
echo "session_win32: $exe under 32-bit Wine on display $DISPLAY, ${actions:-the least number of actions the session itself sets}"
wine_session_run session_win32 900 "$driver" "--dorvel=$(wine_session_winpath "$exe")" \
    "--artifacts=$(wine_session_winpath "$artifacts")" --message-timeout-ms=120000 --gtest_filter='Session*' \
    "--gtest_output=json:$(wine_session_winpath "$artifacts/session.json")"
/usr/bin/python3 tests/release/gtest_ran.py "$artifacts/session.json" "the long session"

echo "session_win32: the window under the code pages 1252, 1257 and UTF-8, as under 1251"
wine_session_cleanup
tests/e2e/codepage_walk.sh "$driver" "$exe" build/release-codepages 8>&- 9>&-
