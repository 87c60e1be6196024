#!/bin/sh
# Runs chosen stages of scripts/test.sh, or ctest tests of one build, on a slowed machine, each a
# number of times in a row, and prints a table: test, runs, passes, failures, wall time. It proves
# that no verdict depends on the machine's speed.
#
#   scripts/slow_mode.sh [--share=0.25] [--runs=3] [--preset=win64] <stage or test>...
#   scripts/slow_mode.sh --busy=2 [--nice=19] [--runs=3] [--preset=win64] <stage or test>...
#
# --share: the tests and everything they start (Wine, its server, the program, Xvfb) are held to
#   this fraction of one core by a CPU quota: a cgroup of their own, cgroup v1's cpu controller at
#   /sys/fs/cgroup/cpu where it is mounted, cgroup v2's cpu.max elsewhere (as root).
# --busy: instead, that many busy processes run at normal priority beside the tests. A ctest test
#   runs at the lowest priority (--nice=19), as the release stage's do beside the others, or at
#   normal priority (--nice=0); a stage runs as scripts/test.sh runs it, a session of its own that
#   shares the processor with them as one.
# A name in scripts/test.sh's stage table runs that stage (without setup); any other name is a
# ctest test of the preset's build, which must be built. The Wine prefixes are booted first, at
# full speed: the boot is no test. Each run's output goes to build/slow-mode/<name>-<run>.log.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)

share=0.25
busy=0
niceness=19
runs=3
preset=win64
names=
for argument in "$@"; do
    case $argument in
        --share=*) share=${argument#--share=} ;;
        --busy=*) busy=${argument#--busy=} ;;
        --nice=*) niceness=${argument#--nice=} ;;
        --runs=*) runs=${argument#--runs=} ;;
        --preset=*) preset=${argument#--preset=} ;;
        -*) echo "slow_mode: unknown option $argument" >&2; exit 2 ;;
        *) names="$names $argument" ;;
    esac
done
if [ -z "$names" ]; then
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi

# The stages, from scripts/test.sh's own table.
stages=$(sed -n "/^STAGE_TABLE='/,/^'/p" "$ROOT/scripts/test.sh" | awk 'NR > 1 && NF > 1 && $1 != "#" { print $1 }')
is_stage() {
    printf '%s\n' "$stages" | grep -qx -- "$1"
}

LOGS=$ROOT/build/slow-mode
mkdir -p "$LOGS"
group=
busy_pids=

cleanup() {
    for pid in $busy_pids; do kill "$pid" 2>/dev/null || true; done
    busy_pids=
    if [ -n "$group" ] && [ -d "$group" ]; then
        # The runs have ended; a process left over in the group is ended with it.
        while read -r pid; do kill -KILL "$pid" 2>/dev/null || true; done <"$group/cgroup.procs"
        # The killed need a moment to leave it; a group with members cannot be removed.
        for _ in $(seq 100); do
            rmdir "$group" 2>/dev/null && break
            sleep 0.1
        done
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# make_group: a cgroup whose processes share `share` of one core; its folder in $group, and
# $join_file, the file a process joins it by.
make_group() {
    period=100000
    quota=$(awk -v share="$share" -v period="$period" 'BEGIN { printf "%d", share * period }')
    if [ -f /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
        group=/sys/fs/cgroup/cpu/varnitz-slow-$$
        mkdir "$group"
        echo "$period" >"$group/cpu.cfs_period_us"
        echo "$quota" >"$group/cpu.cfs_quota_us"
        join_file=$group/tasks
    elif [ -f /sys/fs/cgroup/cgroup.controllers ]; then
        grep -qw cpu /sys/fs/cgroup/cgroup.subtree_control || echo +cpu >/sys/fs/cgroup/cgroup.subtree_control
        group=/sys/fs/cgroup/varnitz-slow-$$
        mkdir "$group"
        echo "$quota $period" >"$group/cpu.max"
        join_file=$group/cgroup.procs
    else
        echo "slow_mode: no cgroup CPU controller here (neither v1's cpu nor v2's cpu.max)" >&2
        exit 2
    fi
    echo "slow_mode: the runs hold $quota of every $period microseconds of CPU time ($share of one core)"
}

# run_once <name> <log>: one run of a stage or a ctest test, slowed as asked; its exit status.
run_once() {
    if is_stage "$1"; then
        set -- "$2" env VARNITZ_TEST_NO_SETUP=1 "$ROOT/scripts/test.sh" "$1"
    else
        set -- "$2" ctest --test-dir "$ROOT/build/$preset" --verbose -R "^$1\$"
    fi
    log=$1
    shift
    if [ "$busy" -gt 0 ]; then
        (cd "$ROOT" && exec nice -n "$niceness" "$@") >"$log" 2>&1
    else
        # The shell joins the group before it becomes the run: everything the run starts is in it.
        (cd "$ROOT" && exec sh -c 'echo $$ >"$0" && exec "$@"' "$join_file" "$@") >"$log" 2>&1
    fi
}

# The prefixes booted at full speed beforehand, with the checkout's own session helpers.
VARNITZ_ROOT=$ROOT
. "$ROOT/scripts/wine_session.sh"
wine_session_boot_ahead wow64 e2e codepage release

if [ "$busy" -gt 0 ]; then
    i=0
    while [ "$i" -lt "$busy" ]; do
        sh -c 'while :; do :; done' &
        busy_pids="$busy_pids $!"
        i=$((i + 1))
    done
    echo "slow_mode: $busy busy processes at normal priority (pids$busy_pids); ctest tests at nice $niceness"
else
    make_group
fi

table=$LOGS/table.$$
: >"$table"
all_failures=0
for name in $names; do
    passes=0
    failures=0
    times=
    run=1
    while [ "$run" -le "$runs" ]; do
        log=$LOGS/$name-$run.log
        started=$(date +%s)
        if run_once "$name" "$log"; then
            passes=$((passes + 1))
            verdict=passed
        else
            failures=$((failures + 1))
            verdict=FAILED
        fi
        took=$(( $(date +%s) - started ))
        times="${times:+$times, }$took"
        echo "slow_mode: $name, run $run of $runs: $verdict in $took s ($log)"
        [ "$verdict" = passed ] || tail -n 30 "$log" | sed 's/^/    /'
        run=$((run + 1))
    done
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$runs" "$passes" "$failures" "$times" >>"$table"
    all_failures=$((all_failures + failures))
done

if [ "$busy" -gt 0 ]; then
    echo "slow_mode: beside $busy busy processes at normal priority, ctest tests at nice $niceness"
else
    echo "slow_mode: at $share of one core"
fi
printf '%-16s %5s %7s %9s  %s\n' test runs passes failures "wall time, s (each run)"
while IFS="$(printf '\t')" read -r name count passed failed times; do
    printf '%-16s %5s %7s %9s  %s\n' "$name" "$count" "$passed" "$failed" "$times"
done <"$table"
rm -f "$table"
[ "$all_failures" -eq 0 ]
