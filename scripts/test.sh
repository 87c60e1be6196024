#!/bin/sh
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh            all stages
#   scripts/test.sh native win64 ...   only these stages
# The stages are the table below. release and fuzz, given after win64, run beside the rest once
# win64's build is done, one after another and at the lowest priority: the end-to-end runs mostly
# wait on Wine and would otherwise leave a core idle for minutes, and their timings keep the
# processor they need. The lane's output is printed when it ends. VARNITZ_TEST_SERIAL=1 runs every
# stage after the other.
#
# Each stage runs as a process group of its own and records its exit status in a file
# (build/test-logs/status/<stage>); the run passes only when every stage it was to run wrote 0 there,
# so a stage killed by a signal, or one whose log could not be written, fails the run by name. A
# failed or interrupted run ends what it started: the lane, the Wine prefix boot and, through their
# own clean-up, their Xvfb displays and wineservers.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)

# name     needs    beside  title
STAGE_TABLE='
native     -        no      native unit tests
asan       -        no      unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
i686       -        no      x87 arithmetic of the shipped build, on a 32-bit and a 64-bit x87
win64      wine     no      Windows build under wine64: unit tests and end-to-end suite
release    wine     yes     shipped 32-bit Dorvel.exe: file checks, reproducibility, 32-bit Wine
fuzz       -        yes     fuzz targets
web        -        no      varnitz.html in Chromium, Firefox and WebKit
'
# needs: wine, the Wine prefixes, which boot beside the first stages on a fresh machine.
# beside: may run in the lane beside the win64 tests.

# stage_field <stage> <needs|beside|title>
stage_field() {
    printf '%s\n' "$STAGE_TABLE" | awk -v stage="$1" -v field="$2" '
        $1 == stage {
            if (field == "needs") print $2
            else if (field == "beside") print $3
            else { $1 = $2 = $3 = ""; sub(/^ +/, ""); print }
        }'
}
ALL_STAGES=$(printf '%s\n' "$STAGE_TABLE" | awk 'NF { printf "%s ", $1 }')

LOGS="$ROOT/build/test-logs"
STATUS="$LOGS/status"
JOBS=${JOBS:-2}
export JOBS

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

# stage_commands <name> [build|test]: what a stage does; win64's build and tests also apart.
stage_commands() {
    section "$(stage_field "$1" title)${2:+ ($2)}"
    case $1 in
        native) build linux && run_tests linux ;;
        asan) build linux-asan && run_tests linux-asan ;;
        i686)
            (. "$ROOT/scripts/x86_32.sh" && x86_32_describe) &&
            build linux-i686 && run_tests linux-i686 &&
            section "x87 arithmetic: unit tests as 64-bit programs on the x87, on the processor" &&
            build linux-x87 && run_tests linux-x87 ;;
        win64)
            case ${2:-all} in
                build) build win64 ;;
                test) run_tests win64 ;;
                *) build win64 && run_tests win64 ;;
            esac ;;
        release) $lane_nice "$ROOT/tests/release/run_release_checks.sh" ;;
        fuzz) $lane_nice "$ROOT/fuzz/run_fuzz.sh" ;;
        web) build web && run_tests web ;;
    esac
}

# stage <name> [build|test]: runs the stage and records its status: "started <time>" first, then
# "<status> <seconds>". A record left at "started" is a stage that never ended by itself.
stage() {
    start=$(date +%s)
    echo "started $start" >"$STATUS/$1"
    status=0
    stage_commands "$@" || status=$?
    took=$(( $(date +%s) - start ))
    if [ "$status" = 0 ]; then
        echo "stage $1${2:+ ($2)} passed in $took s"
    else
        echo "stage $1${2:+ ($2)} FAILED with status $status after $took s"
    fi
    echo "$status $took" >"$STATUS/$1"
    return "$status"
}

# Internal: one stage, or the lane's stages one after another (stopping at a failure), each run by
# scripts/test.sh itself under setsid, so that the whole group can be ended.
case ${1:-} in
    --stage)
        shift
        stage "$@"
        exit ;;
    --lane)
        shift
        lane_nice="nice -n 19"
        for s in "$@"; do
            stage "$s" || exit 1
        done
        exit 0 ;;
esac

STAGES=${*:-$ALL_STAGES}
for s in $STAGES; do
    [ -n "$(stage_field "$s" beside)" ] || { echo "unknown stage: $s (the stages: $ALL_STAGES)" >&2; exit 2; }
done

"$ROOT/scripts/setup.sh"

# Every build goes through ccache, which keeps its cache across checkouts: a fresh clone compiles
# only what changed since the machine last built it. Paths count from the checkout's root, so a clone
# elsewhere finds the same entries (its debug information then names the first checkout's folders).
# The reproducibility check builds without it.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

mkdir -p "$STATUS"
rm -f "$STATUS"/*

# Process groups started here, ended by the EXIT trap if they are still running.
boot_pid=
lane_pid=
stage_pid=
end_group() {
    [ -n "$1" ] || return 0
    kill -TERM "-$1" 2>/dev/null || return 0
    wait "$1" 2>/dev/null || true
}
cleanup() {
    end_group "$stage_pid"
    end_group "$lane_pid"
    end_group "$boot_pid"
}
trap cleanup EXIT
trap 'echo "scripts/test.sh interrupted" >&2; exit 130' INT TERM HUP

# run_group <pid variable> <log or -> <arguments of scripts/test.sh>: in the background, in a group
# of its own.
run_group() {
    pid_variable=$1
    log=$2
    shift 2
    if [ "$log" = - ]; then
        setsid "$ROOT/scripts/test.sh" "$@" &
    else
        setsid "$ROOT/scripts/test.sh" "$@" >"$log" 2>&1 &
    fi
    eval "$pid_variable=\$!"
}

# The Wine prefix boots once on a fresh machine: minutes where its 32-bit half runs through QEMU.
# It boots beside the first stages; the first stage that needs it waits for it.
for s in $STAGES; do
    [ "$(stage_field "$s" needs)" = wine ] || continue
    VARNITZ_ROOT=$ROOT setsid sh -c '. "$VARNITZ_ROOT/scripts/wine_session.sh" &&
        wine_session_boot_ahead wow64 e2e release; echo $? >"$0"' "$STATUS/boot" >"$LOGS/boot.log" 2>&1 &
    boot_pid=$!
    break
done

beside=
if [ -z "${VARNITZ_TEST_SERIAL:-}" ]; then
    after_win64=0
    for s in $STAGES; do
        if [ "$s" = win64 ]; then
            after_win64=1
        elif [ "$after_win64" = 1 ] && [ "$(stage_field "$s" beside)" = yes ]; then
            beside="$beside $s"
        fi
    done
fi

# run_stage <name> [build|test]: a stage in the foreground; its status is the stage's.
run_stage() {
    run_group stage_pid - --stage "$@"
    stage_status=0
    wait "$stage_pid" || stage_status=$?
    stage_pid=
    return "$stage_status"
}

lane_status=
for s in $STAGES; do
    case " $beside " in *" $s "*) continue ;; esac
    if [ "$s" != win64 ] || [ -z "$beside" ]; then
        run_stage "$s" || break
        continue
    fi
    run_stage win64 build || break
    echo "beside the stages from here on:$beside (output in $LOGS/beside.log, printed when they end)"
    # shellcheck disable=SC2086
    run_group lane_pid "$LOGS/beside.log" --lane $beside
    run_stage win64 test || break
done
if [ -n "$lane_pid" ]; then
    lane_status=0
    wait "$lane_pid" || lane_status=$?
    lane_pid=
    printf '\n--- beside:%s ---\n' "$beside"
    cat "$LOGS/beside.log" || echo "(no log of the stages beside)"
fi

# The verdict, from the status files alone.
failed=
not_run=
for s in $STAGES; do
    record=$(cat "$STATUS/$s" 2>/dev/null) || record=
    case $record in
        "0 "*) ;;
        "") not_run="$not_run $s" ;;
        started*)
            failed="$failed $s (it never ended by itself${lane_status:+; the lane beside ended with status $lane_status})" ;;
        *) failed="$failed $s (status ${record% *})" ;;
    esac
done
[ -z "$not_run" ] || [ -n "$failed" ] || failed="the stages did not run:$not_run"

# A failed run need not wait for the prefix boot: the EXIT trap ends it.
if [ -n "$boot_pid" ] && [ -z "$failed" ]; then
    wait "$boot_pid" || true
    boot_pid=
    boot_status=$(cat "$STATUS/boot" 2>/dev/null) || boot_status=
    if [ "$boot_status" != 0 ]; then
        echo "the Wine prefix boot FAILED (status ${boot_status:-none}); the end of its log:" >&2
        tail -n 20 "$LOGS/boot.log" >&2 || true
        failed="Wine prefix boot"
    fi
fi

if [ -n "$failed" ]; then
    echo "FAILED:$failed" >&2
    [ -z "$not_run" ] || echo "not run:$not_run" >&2
    exit 1
fi
echo "all stages passed: $STAGES"
