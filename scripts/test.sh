#!/bin/sh
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh            all stages
#   scripts/test.sh native win64 ...   only these stages
# Stages: native (unit tests), asan (the same under ASan and UBSan), i686 (the shipped build's x87
# arithmetic: the same tests as 32-bit Linux programs, on the processor where the kernel runs 32-bit
# programs and through QEMU where it cannot, and as 64-bit programs computing on the x87, always on
# the processor), win64 (the unit tests as Windows programs and the end-to-end suite, under wine64),
# release (the shipped 32-bit exe: file checks, reproducibility, its unit tests and one long session
# under 32-bit Wine), fuzz (each fuzz target for a while), web (varnitz.html in Chromium, Firefox
# and WebKit).
#
# Stages run in the order given, except that release and fuzz, given after win64, run beside
# the rest once win64's build is done, one after another and at the lowest priority: the end-to-end
# runs mostly wait on Wine and would otherwise leave a core idle for minutes, and their timings keep
# the processor they need. The lane's output is printed when it ends. VARNITZ_TEST_SERIAL=1 runs every
# stage after the other.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)

STAGES=${*:-native asan i686 win64 release fuzz web}
JOBS=${JOBS:-2}
export JOBS

"$ROOT/scripts/setup.sh"

# Every build goes through ccache, which keeps its cache across checkouts: a fresh clone compiles
# only what changed since the machine last built it. Paths count from the checkout's root, so a clone
# elsewhere finds the same entries (its debug information then names the first checkout's folders).
# The reproducibility check builds without it.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

# The Wine prefix boots once on a fresh machine: minutes where its 32-bit half runs through QEMU.
# It boots beside the first stages; the first stage that needs it waits for it.
boot_pid=
case " $STAGES " in
    *" win64 "*|*" release "*)
        (. "$ROOT/scripts/wine_session.sh" && wine_session_boot_ahead wow64 e2e release) &
        boot_pid=$! ;;
esac

section() { printf '\n=== %s ===\n' "$*"; }

# In the lane beside the win64 tests every command runs at the lowest priority: the end-to-end
# runs there time the program's answers, and the lane takes only what they leave.
lane_nice=

build() {
    cmake --preset "$1" >/dev/null && $lane_nice cmake --build --preset "$1" -j "$JOBS"
}

# Tests that need the machine to themselves say so (RUN_SERIAL); the rest share the cores.
run_tests() {
    $lane_nice ctest --preset "$1" -j "$JOBS"
}

# stage <name> [build|test]: one stage, or the build or the tests of win64 alone.
stage() {
    start=$(date +%s)
    case $1 in
        native)
            section "native unit tests"
            build linux && run_tests linux ;;
        asan)
            section "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
            build linux-asan && run_tests linux-asan ;;
        i686)
            section "x87 arithmetic: unit tests as 32-bit Linux programs"
            (. "$ROOT/scripts/x86_32.sh" && x86_32_describe) &&
            build linux-i686 && run_tests linux-i686 &&
            section "x87 arithmetic: unit tests as 64-bit programs on the x87, on the processor" &&
            build linux-x87 && run_tests linux-x87 ;;
        win64)
            section "Windows build under wine64: ${2:-build, unit tests and end-to-end suite}"
            case ${2:-all} in
                build) build win64 ;;
                test) run_tests win64 ;;
                *) build win64 && run_tests win64 ;;
            esac ;;
        release)
            section "shipped 32-bit Dorvel.exe"
            $lane_nice "$ROOT/tests/release/run_release_checks.sh" ;;
        fuzz)
            section "fuzz targets"
            $lane_nice "$ROOT/fuzz/run_fuzz.sh" ;;
        web)
            section "varnitz.html in Chromium, Firefox and WebKit"
            build web && run_tests web ;;
        *)
            echo "unknown stage: $1" >&2
            return 2 ;;
    esac || { echo "stage $1 FAILED after $(( $(date +%s) - start )) s"; return 1; }
    echo "stage $1${2:+ ($2)} passed in $(( $(date +%s) - start )) s"
}

# lane <log> <stage>...: the stages one after another, output to the log; stops at a failure.
lane() {
    log=$1
    shift
    lane_nice="nice -n 19"
    for s in "$@"; do
        stage "$s" || return 1
    done >"$log" 2>&1
}

for s in $STAGES; do
    case $s in native|asan|i686|win64|release|fuzz|web) ;; *) echo "unknown stage: $s" >&2; exit 2 ;; esac
done

beside=
after_win64=0
for s in $STAGES; do
    case $s in
        win64) after_win64=1 ;;
        release|fuzz) [ "$after_win64" = 0 ] || beside="$beside $s" ;;
    esac
done
[ -z "${VARNITZ_TEST_SERIAL:-}" ] || beside=

logs="$ROOT/build/test-logs"
failed=
lane_pid=
for s in $STAGES; do
    case " $beside " in *" $s "*) continue ;; esac
    if [ "$s" != win64 ] || [ -z "$beside" ]; then
        stage "$s" || { failed="$failed $s"; break; }
        continue
    fi
    stage win64 build || { failed="$failed win64"; break; }
    mkdir -p "$logs"
    echo "beside the stages from here on:$beside (output in $logs/beside.log, printed when they end)"
    # shellcheck disable=SC2086
    lane "$logs/beside.log" $beside &
    lane_pid=$!
    stage win64 test || { failed="$failed win64"; break; }
done
if [ -n "$lane_pid" ]; then
    lane_status=0
    wait "$lane_pid" || lane_status=$?
    printf '\n--- beside:%s ---\n' "$beside"
    cat "$logs/beside.log"
    [ "$lane_status" = 0 ] || failed="$failed$(sed -n 's/^stage \([a-z0-9]*\) FAILED.*/ \1/p' "$logs/beside.log")"
fi

if [ -n "$failed" ]; then
    echo "FAILED:$failed" >&2
    exit 1
fi
[ -z "$boot_pid" ] || wait "$boot_pid"
echo "all stages passed: $STAGES"
