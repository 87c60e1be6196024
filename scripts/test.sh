#!/bin/sh
# Installs what is missing, builds everything and runs every test; what a run guarantees (the
# order, the limits, the namespaces, one run per checkout, the records) is in README.
#   scripts/test.sh                    all stages
#   scripts/test.sh native win64 ...   only these stages

# name     priority limit  needs  title
STAGE_TABLE='
release    low      3600   wine   shipped 32-bit Dorvel.exe: file checks, reproducibility, 32-bit Wine
win64      normal   3600   wine   Windows build under wine64: unit tests and end-to-end suite
fuzz       low      3600   -      fuzz targets
web        normal   3600   -      varnitz.html in Chromium, Firefox and WebKit
native     low      3600   -      native unit tests
i686       normal   1800   -      x87 arithmetic of the shipped build, on a 32-bit and a 64-bit x87
asan       normal   1200   -      unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
runner     normal   600    -      the runner itself, on stand-in stages
'
# The longest first, by the times README gives. limit: seconds, after which the stage is ended and
# fails. A low stage yields the processor to the run's other stages, so its limit covers their time
# beside it too (beside two busy processes native, 6 minutes in a plain run, went past 900 s).
# needs: wine, the Wine prefixes, which boot beside the first stages on a fresh machine.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)

# stage_commands <name>: what a stage does.
stage_commands() {
    case $1 in
        native) build linux && run_tests linux ;;
        asan) build linux-asan && run_tests linux-asan ;;
        i686)
            (. "$ROOT/scripts/x86_32.sh" && x86_32_describe) &&
            build linux-i686 && run_tests linux-i686 &&
            section "x87 arithmetic: unit tests as 64-bit programs on the x87, on the processor" &&
            build linux-x87 && run_tests linux-x87 ;;
        win64) build win64 && run_tests win64 ;;
        release) "$ROOT/tests/release/run_release_checks.sh" ;;
        fuzz) "$ROOT/fuzz/run_fuzz.sh" ;;
        web) build web && run_tests web ;;
        runner) "$ROOT/tests/runner/runner_test.sh" ;;
    esac
}

# The runner's own tests put stand-in stages here: a file that sets STAGE_TABLE and stage_commands.
if [ -n "${VARNITZ_TEST_STAGES:-}" ]; then
    . "$VARNITZ_TEST_STAGES"
fi

stage_field() {
    printf '%s\n' "$STAGE_TABLE" | awk -v stage="$1" -v field="$2" '
        $1 == stage {
            if (field == "priority") print $2
            else if (field == "limit") print $3
            else if (field == "needs") print $4
            else { $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print }
        }'
}
ALL_STAGES=$(printf '%s\n' "$STAGE_TABLE" | awk 'NF { printf "%s ", $1 }')

LOGS="$ROOT/build/test-logs"
JOBS=${JOBS:-2}
export JOBS

section() { printf '\n=== %s ===\n' "$*"; }

# In a stage of low priority every command runs at the lowest (the stage itself is niced).
build() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS"
}

# Tests that need the machine to themselves say so (RUN_SERIAL); the rest share the cores.
run_tests() {
    ctest --preset "$1" -j "$JOBS"
}

# cpu_of_times <file>: the CPU seconds of a shell's finished children, user plus system, from what
# `times` wrote into the file (run in that shell: a command substitution's subshell has no children).
cpu_of_times() {
    awk 'NR == 2 {
        for (i = 1; i <= 2; ++i) { split($i, t, /m|s/); total += t[1] * 60 + t[2] }
        printf "%.0f", total
    }' "$1"
}

# --stage <run dir> <name>: one stage, as PID 1 of its own namespace, its output to stdout (the
# stage's log). Its status file holds "started <time>" first, then "<status> <wall s> <cpu s>". A
# record left at "started" is a stage that never ended by itself; its worker then says why.
if [ "${1:-}" = --stage ]; then
    RUN=$2
    status_file="$RUN/status/$3"
    exec 2>&1
    trap 'exit 143' TERM INT HUP  # PID 1 of a namespace ignores signals it has no handler for
    start=$(date +%s)
    echo "started $start" >"$status_file"
    section "$(stage_field "$3" title)"
    status=0
    stage_commands "$3" || status=$?
    took=$(( $(date +%s) - start ))
    times >"$RUN/$3.times"
    cpu=$(cpu_of_times "$RUN/$3.times")
    if [ "$status" = 0 ]; then
        echo "stage $3 passed in $took s (CPU $cpu s)"
    else
        echo "stage $3 FAILED with status $status after $took s"
    fi
    echo "$status $took $cpu" >"$status_file"
    exit "$status"
fi

# NAMESPACE: the command before another that makes it PID 1 of a PID namespace of its own, with
# its own /proc. When that unshare dies, whatever the cause, its child gets the signal given and
# the kernel ends everything else inside. A user who is not root maps to itself in a user
# namespace of its own, which may hold the others.
if [ "$(id -u)" = 0 ]; then
    NAMESPACE="unshare --pid --fork --mount-proc"
else
    NAMESPACE="unshare --user --map-current-user --pid --fork --mount-proc"
fi
# In a chroot whose root is no mount point unshare cannot make the new namespace's mounts private;
# there they stay as the chroot's maker keeps them (scripts/test_on_debian.sh: private).
$NAMESPACE true 2>/dev/null || NAMESPACE="$NAMESPACE --propagation unchanged"

# --run <run dir> <stages>: the run itself, as PID 1 of its namespace.
if [ "${1:-}" = --run ]; then
    RUN=$2
    shift 2
    STAGES=$*
    STATUS=$RUN/status
    mkdir -p "$STATUS"
    run_start=$(date +%s)

    # Ending the run ends all: the kernel ends every process of this namespace with its PID 1.
    trap 'echo "scripts/test.sh interrupted" >&2; exit 130' INT TERM HUP

    # run_worker: takes the stages in order, each the next that no worker has taken yet (mkdir is
    # the claim), and runs it as PID 1 of a namespace of its own within its time limit (timeout
    # kills its unshare, and with it the stage's every process). A stage that gave no verdict of its
    # own gets one here: "limit" when timeout ended it (timeout says so on its own stderr, kept apart
    # from the stage's, which goes to the log), "killed <status>" when something else did, as the
    # kernel's OOM killer or a user would. After a failure no worker takes another stage.
    mkdir -p "$RUN/taken"
    run_worker() {
        for s in $STAGES; do
            [ ! -e "$RUN/a-stage-failed" ] || return 1
            mkdir "$RUN/taken/$s" 2>/dev/null || continue
            limit=$(stage_field "$s" limit)
            stage_nice=
            [ "$(stage_field "$s" priority)" != low ] || stage_nice="nice -n 19"
            stage_status=0
            # shellcheck disable=SC2086 # commands and their words
            LC_ALL=C timeout --verbose -s KILL "$limit" $NAMESPACE --kill-child $stage_nice \
                "$ROOT/scripts/test.sh" --stage "$RUN" "$s" >"$RUN/$s.log" 2>"$RUN/$s.timeout" || stage_status=$?
            case $(cat "$STATUS/$s" 2>/dev/null) in
                started*|"")
                    cat "$RUN/$s.timeout" >>"$RUN/$s.log"
                    if grep -q "sending signal" "$RUN/$s.timeout"; then
                        echo "stage $s: ended at its limit of $limit s" >>"$RUN/$s.log"
                        echo limit >"$STATUS/$s"
                    else
                        echo "stage $s: killed from outside (status $stage_status) before its verdict" >>"$RUN/$s.log"
                        echo "killed $stage_status" >"$STATUS/$s"
                    fi ;;
            esac
            echo "$s: $(tail -n 1 "$RUN/$s.log")"
            [ "$stage_status" = 0 ] || { : >"$RUN/a-stage-failed"; return 1; }
        done
    }

    # The Wine prefix boots once on a fresh machine: minutes where its 32-bit half runs through
    # QEMU. It boots beside the first stages; the first that needs it waits for it.
    boot_pid=
    for s in $STAGES; do
        [ "$(stage_field "$s" needs)" = wine ] || continue
        # $NAMESPACE is a command and its words; the inner script expands its own variables.
        # shellcheck disable=SC2086,SC2016
        VARNITZ_ROOT=$ROOT $NAMESPACE --kill-child sh -c '. "$VARNITZ_ROOT/scripts/wine_session.sh" &&
            wine_session_boot_ahead; echo $? >"$0"' "$STATUS/boot" >"$RUN/boot.log" 2>&1 &
        boot_pid=$!
        break
    done

    workers=2
    [ -z "${VARNITZ_TEST_SERIAL:-}" ] || workers=1
    low=
    for s in $STAGES; do
        [ "$(stage_field "$s" priority)" != low ] || low="$low $s"
    done
    echo "stages, in the order taken by $workers workers: $STAGES${low:+; at the lowest priority:$low}"
    worker_pids=
    for _ in $(seq "$workers"); do
        run_worker &
        worker_pids="$worker_pids $!"
    done
    for worker in $worker_pids; do wait "$worker" || true; done

    for s in $STAGES; do
        printf '\n----- %s (%s) -----\n' "$s" "$RUN/$s.log"
        cat "$RUN/$s.log" 2>/dev/null || echo "(no log)"
    done

    # The verdict, from the status files alone.
    failed=
    not_run=
    for s in $STAGES; do
        record=$(cat "$STATUS/$s" 2>/dev/null) || record=
        case $record in
            "0 "*) ;;
            "") not_run="$not_run $s" ;;
            limit) failed="$failed $s (ended at its limit of $(stage_field "$s" limit) s)" ;;
            killed*) failed="$failed $s (killed from outside, status ${record#killed }, before its verdict)" ;;
            started*) failed="$failed $s (it never ended by itself)" ;;
            *) failed="$failed $s (status ${record%% *})" ;;
        esac
    done
    [ -z "$not_run" ] || [ -n "$failed" ] || failed="the stages did not run:$not_run"

    # A failed run need not wait for the prefix boot: ending the run ends it.
    if [ -n "$boot_pid" ] && [ -z "$failed" ]; then
        wait "$boot_pid" || true
        boot_pid=
        boot_status=$(cat "$STATUS/boot" 2>/dev/null) || boot_status=
        if [ "$boot_status" != 0 ]; then
            echo "the Wine prefix boot FAILED (status ${boot_status:-none}); the end of its log:" >&2
            tail -n 20 "$RUN/boot.log" >&2 || true
            failed="Wine prefix boot"
        fi
    fi

    # Wall and CPU time: each stage's, and the run's, with the cores busy on average.
    wall=$(( $(date +%s) - run_start ))
    printf '\n%-10s %8s %8s\n' stage "wall s" "CPU s"
    for s in $STAGES; do
        record=$(cat "$STATUS/$s" 2>/dev/null) || record=
        # shellcheck disable=SC2086 # the record's words, split
        set -- $record
        case ${1:-} in started|limit|killed|"") printf '%-10s %8s %8s\n' "$s" - - ;; *) printf '%-10s %8s %8s\n' "$s" "${2:-?}" "${3:-?}" ;; esac
    done
    times >"$RUN/times.raw"
    cpu=$(cpu_of_times "$RUN/times.raw")
    echo "run: $wall s wall, $cpu s CPU, $(awk -v c="$cpu" -v w="$wall" 'BEGIN { printf "%.2f", w ? c / w : 0 }') cores busy on average" |
        tee "$RUN/times"

    if [ -n "$failed" ]; then
        echo "FAILED:$failed" >&2
        [ -z "$not_run" ] || echo "not run:$not_run" >&2
        exit 1
    fi
    echo "all stages passed: $STAGES"
    exit 0
fi

STAGES=${*:-$ALL_STAGES}
for s in $STAGES; do
    [ -n "$(stage_field "$s" priority)" ] || { echo "unknown stage: $s (the stages: $ALL_STAGES)" >&2; exit 2; }
done

# One run per checkout: the lock is held by every process of the run, and goes with the last.
mkdir -p "$LOGS"
exec 7>>"$LOGS/lock"
if ! flock -n 7; then
    echo "scripts/test.sh: another run holds this checkout: $(cat "$LOGS/holder" 2>/dev/null || echo unknown)" >&2
    exit 1
fi
RUN_ID=$(date +%Y%m%d-%H%M%S)-$$
echo "run $RUN_ID (pid $$, user $(id -un), started $(date '+%F %T')): scripts/test.sh $*" >"$LOGS/holder"

[ -n "${VARNITZ_TEST_NO_SETUP:-}" ] || "$ROOT/scripts/setup.sh"

# Every build goes through ccache, which keeps its cache across checkouts: a fresh clone compiles
# only what changed since the machine last built it. Paths count from the checkout's root, so a clone
# elsewhere finds the same entries (its debug information then names the first checkout's folders).
# The reproducibility check builds without it.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

# The newest runs' records are kept, the older ones go.
RUN="$LOGS/$RUN_ID"
mkdir -p "$RUN"
ln -sfn "$RUN_ID" "$LOGS/last"
# shellcheck disable=SC2012 # the runs' names are their start times, which ls sorts
ls -1d "$LOGS"/2*-* 2>/dev/null | head -n -5 | while read -r old; do rm -rf "$old"; done

echo "scripts/test.sh: run $RUN_ID, record in $RUN"
# The run's unshare dies with this shell, even by SIGKILL (setpriv's parent-death signal); with it,
# the runner gets SIGTERM, says so and ends, and the kernel ends everything else. unshare itself
# holds back SIGINT and SIGTERM while it waits, so this shell takes them and kills it.
pdeath="setpriv --pdeathsig KILL"
command -v setpriv >/dev/null 2>&1 || pdeath=
# The run is a session of its own (setsid). Where the kernel shares the processor out by session
# (autogroup), the run then takes its share beside the machine's other work as one, and its low
# stages yield only to its own: niced among that other work, they got 2 % of the machine beside two
# busy processes and ran past their limits. setsid -w waits in case it has to fork.
# shellcheck disable=SC2086 # commands and their words, and the list of stages
setsid -w $pdeath $NAMESPACE --kill-child=SIGTERM "$ROOT/scripts/test.sh" --run "$RUN" $STAGES &
run_pid=$!
# The runner's last processes release the checkout's lock as they go: the verdict waits for that.
# shellcheck disable=SC2317 # run by the trap
interrupted() {
    kill -KILL "$run_pid" 2>/dev/null || true
    exec 7>&-
    flock -w 60 "$LOGS/lock" true || echo "scripts/test.sh: the run still holds the checkout after 60 s" >&2
    exit 130
}
trap interrupted INT TERM HUP
status=0
wait "$run_pid" || status=$?
exit "$status"
