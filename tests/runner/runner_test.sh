#!/bin/sh
# scripts/test.sh tested like code: a copy of it in a scratch checkout runs stand-in stages
# (stand_in_stages.sh) that fail, are killed, hang past their limit, are interrupted or meet a
# second run, and each must give its verdict, naming the stage, and leave no process behind.
# Every stand-in stage leaves behind what a process group does not hold: a setsid child, timeout's
# child and a daemon, all marked; after each case no marked process may be running.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/scripts"
cp "$root/scripts/test.sh" "$scratch/scripts/"
runner="$scratch/scripts/test.sh"
export VARNITZ_TEST_STAGES="$here/stand_in_stages.sh" VARNITZ_TEST_NO_SETUP=1
# A mark of this run's stand-ins, in their command lines.
VARNITZ_STAND_IN_MARK="4$(date +%s | tail -c 6)"
export VARNITZ_STAND_IN_MARK

failures=0
cases=0
fail() {
    echo "FAIL: $case_name: $*"
    failures=$((failures + 1))
}

# How long a wait for one of the runner's records may take before it counts as never: a bound for
# a hang, far above what a loaded machine needs.
BOUND=120

# The marked processes still running, if any.
leftovers() {
    pgrep -a -f "sleep [0-9]*\.$VARNITZ_STAND_IN_MARK" || true
}

# gone: waits until no marked process runs (the kernel ends a namespace's processes as its PID 1
# exits, not at once); the ones left after the bound, if any.
gone() {
    for _ in $(seq $((BOUND * 10))); do
        [ -n "$(leftovers)" ] || return 0
        sleep 0.1
    done
    leftovers
}

# expect <status> <text> <output file> <status seen>: the verdict and what it must say.
expect() {
    [ "$4" = "$1" ] || fail "exit status $4, not $1"
    grep -q -- "$2" "$3" || { fail "no \"$2\" in its output:"; sed 's/^/    /' "$3"; }
    left=$(gone)
    [ -z "$left" ] || fail "left running: $left"
}

# A run's records are looked for only after `fresh` took the old run's away.
fresh() {
    rm -f "$scratch/build/test-logs/last"
}
# reached <stage> <record> <what>: waits until that stage's status file, which the stage writes as
# it starts and ends, begins with the record. started <stage>: until the stage runs.
reached() {
    for _ in $(seq $((BOUND * 10))); do
        grep -qs "^$2" "$scratch/build/test-logs/last/status/$1" && return 0
        sleep 0.1
    done
    fail "stage $1 never $3"
    return 1
}
started() { reached "$1" started started; }

# A low stage yields to the run's own stages, not to the rest of the machine: where the kernel
# groups processes by session for the CPU (autogroup), the run is a group of its own. The stand-in
# good_low records its group.
own_cpu_group() {
    [ -r /proc/self/autogroup ] || return 0
    caller=$(cut -d' ' -f1 /proc/self/autogroup)
    record=$scratch/build/test-logs/last/good_low.autogroup
    if [ ! -s "$record" ]; then
        fail "the low stage recorded no CPU group"
    elif [ "$(cut -d' ' -f1 "$record")" = "$caller" ]; then
        fail "the low stage ran in the caller's CPU group ($caller): beside busy processes it starves"
    fi
}

# The cases that end by themselves: <name> <status> <text, ~ for a space> <stages>.
while read -r case_name status text stages; do
    [ -n "$case_name" ] || continue
    cases=$((cases + 1))
    # shellcheck disable=SC2086 # the stages, a word each
    "$runner" $stages >"$scratch/out" 2>&1
    expect "$status" "$(echo "$text" | tr '~' ' ')" "$scratch/out" $?
    [ "$case_name" != pass ] || own_cpu_group
done <<'CASES'
pass            0  all~stages~passed:~good~good_low          good good_low
failing_stage   1  FAILED:~fails~(status~3)                  good fails
failing_low     1  FAILED:~fails_low~(status~4)              good fails_low
no_more_taken   1  not~run:~good                             fails after_failure good
past_its_limit  1  FAILED:~hangs~(ended~at~its~limit~of~2~s) hangs good
CASES
grep -q "ended at its limit of 2 s" "$scratch/build/test-logs/last/hangs.log" ||
    { case_name=past_its_limit; fail "the stage's log does not say it was ended at its limit"; }

# A stage killed from outside, as the kernel's OOM killer or a user would; the stage after it has
# passed meanwhile, taken by the second worker.
case_name=killed_stage
cases=$((cases + 1))
fresh
"$runner" slow good >"$scratch/out" 2>&1 &
run=$!
if started slow && reached good 0 "passed beside the first"; then
    for pid in $(pgrep -f "scripts/test.sh --stage .* slow$"); do kill -KILL "$pid" 2>/dev/null; done
fi
wait "$run"
expect 1 "FAILED: slow (killed from outside, status 137, before its verdict)" "$scratch/out" $?
grep -q "stage slow: killed from outside (status 137)" "$scratch/build/test-logs/last/slow.log" ||
    fail "the stage's log does not say it was killed from outside"

# An interrupted run, by each signal; and a second run at the same time, refused at once.
for signal in INT TERM HUP; do
    case_name="interrupted by SIG$signal"
    cases=$((cases + 1))
    # A run started in the background ignores SIGINT; a terminal's Ctrl+C reaches one that does not.
    fresh
    env --default-signal=INT,TERM,HUP "$runner" slow >"$scratch/out" 2>&1 &
    run=$!
    if started slow; then
        if [ "$signal" = INT ]; then
            case_name="second run"
            cases=$((cases + 1))
            "$runner" good >"$scratch/second" 2>&1
            second=$?
            [ "$second" = 1 ] || fail "exit status $second, not 1"
            grep -q "another run holds this checkout: run .*scripts/test.sh slow" "$scratch/second" ||
                { fail "it does not name the run that holds the checkout:"; sed 's/^/    /' "$scratch/second"; }
            [ ! -f "$scratch/build/test-logs/last/status/good" ] || fail "it wrote into the running run's record"
            case_name="interrupted by SIG$signal"
        fi
        kill -"$signal" "$run"
    fi
    wait "$run"
    status=$?
    [ "$status" -ne 0 ] || fail "exit status 0 after SIG$signal"
    expect "$status" "interrupted" "$scratch/out" "$status"
done

echo "runner: $cases cases, $failures failed"
[ "$failures" = 0 ]
