#!/bin/sh
# Times Dorvel.exe's start-up under wine64 against its two floor programs, and its phases.
#
#   bench/startup/run_startup.sh [runs]      (15 starts of each program by default)
#
# Builds the win64 preset's configuration in a directory of its own (build/win64-startup), so that
# it never touches build/win64, which the tests may be building at the same time; runs in the shared WoW64 prefix on an Xvfb
# display of its own (scripts/wine_session.sh); ends what it started, by pid.
set -eu

runs=${1:-15}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

build=build/win64-startup
cmake --preset win64 -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target \
    Dorvel startup_floor_empty startup_floor_controls startup_dorvel_marked startup_driver

VARNITZ_ROOT=$root
. scripts/wine_session.sh
wine_session_traps

wine_session_prefix wow64
VARNITZ_OWN_DISPLAY=1 wine_session_display
# Wine's desktop process is no part of the program's start.
wine_session_desktop
wine=$WINE64
windows_path() { wine_session_winpath "$root/$1"; }

"$wine" "$build/bench/startup/startup_driver.exe" "$runs" \
    "dorvel=$(windows_path "$build/bin/Dorvel.exe")" \
    "floor_controls=$(windows_path "$build/bench/startup/startup_floor_controls.exe")" \
    "floor_empty=$(windows_path "$build/bench/startup/startup_floor_empty.exe")" \
    "dorvel_marked=$(windows_path "$build/bench/startup/startup_dorvel_marked.exe")" &
wine_session_child_pid=$!
status=0
wait "$wine_session_child_pid" || status=$?
wine_session_child_pid=
exit "$status"
