#!/bin/sh
# Builds the fuzz preset and runs each fuzz target for a bounded time, one at a time.
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_TARGETS   which targets (default all three)
#   fuzz/run_fuzz.sh --self-test    the judging of a run, on stand-in targets (no build)
# Each target starts from a copy of its committed seed corpus, so a run never grows the
# repository. Any finding (crash, sanitizer report, failed check, timeout, memory limit) fails the
# script (after the other targets have had their run); the reproducer is kept in the artifact
# directory printed below. So does a run that examined nothing: a missing target or seed corpus,
# or a target that ends without having run every seed.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
. "$ROOT/tests/check_lib.sh"
SECONDS_PER_TARGET=${FUZZ_SECONDS:-60}
TARGETS=${FUZZ_TARGETS:-"fuzz_parse_decimal fuzz_format_six_digits fuzz_form"}
BIN="$ROOT/build/fuzz/fuzz"
ARTIFACTS="$ROOT/build/fuzz/artifacts"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/varnitz-fuzz.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# fuzz <target>: runs it from a copy of fuzz/corpus/<target>; adds its line to $WORK/summary and
# returns 0, or prints the finding and returns 1.
fuzz() {
    target=$1
    seeds="$ROOT/fuzz/corpus/$target"
    corpus="$WORK/$target"
    mkdir -p "$corpus"
    if [ -d "$seeds" ]; then cp "$seeds/"* "$corpus/" 2>/dev/null || true; fi
    seed_count=$(find "$corpus" -mindepth 1 -maxdepth 1 | wc -l)
    if [ "$seed_count" -eq 0 ]; then
        echo "FAILED: $target: no seed in $seeds" >&2
        return 1
    fi
    if [ ! -x "$BIN/$target" ]; then
        echo "FAILED: $target: no fuzz target $BIN/$target" >&2
        return 1
    fi
    # Number text gets the dictionary; a double is 8 bytes, so longer inputs are wasted there.
    options="-dict=$ROOT/fuzz/number_text.dict"
    [ "$target" = fuzz_format_six_digits ] && options="-max_len=8"
    log="$WORK/$target.log"
    echo "=== $target: ${SECONDS_PER_TARGET} s, $seed_count seeds ==="
    status=0
    # shellcheck disable=SC2086 # the options, a word each
    "$BIN/$target" $options -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$target-" \
        "$corpus" >"$log" 2>&1 || status=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    if [ "$status" -ne 0 ]; then
        # The report, from its first line on; the fuzzer's progress lines before it say nothing.
        report=$(sed -n '/check failed\|ERROR:\|runtime error\|==[0-9]*==/,$p' "$log" | head -n 40)
        if [ -n "$report" ]; then echo "$report"; else tail -n 40 "$log"; fi
        echo "FAILED: $target (exit $status); reproducer in $ARTIFACTS/" >&2
        echo "rerun: $BIN/$target <reproducer>" >&2
        return 1
    fi
    # Every seed runs once before the fuzzing starts: fewer executions mean it did not fuzz at all.
    case $execs in
        ''|*[!0-9]*) execs=0 ;;
    esac
    if [ "$execs" -lt "$seed_count" ]; then
        tail -n 20 "$log"
        echo "FAILED: $target: $execs executions for $seed_count seeds (log $log)" >&2
        return 1
    fi
    echo "$target: ${rate:-?} exec/s, $execs executions in ${SECONDS_PER_TARGET} s" | tee -a "$WORK/summary"
}

if [ "${1:-}" = "--self-test" ]; then
    # Stand-in targets, shell scripts that print what libFuzzer would or would not.
    BIN="$WORK/bin"
    ARTIFACTS="$WORK/artifacts"
    mkdir -p "$BIN" "$ARTIFACTS"
    stand_in() {
        printf '#!/bin/sh\n%s\n' "$2" >"$BIN/$1"
        chmod +x "$BIN/$1"
    }
    stats='echo "stat::number_of_executed_units: 5000"; echo "stat::average_exec_per_sec: 80"'
    # case_of <status> <what> <target> <text the output must have>
    case_of() {
        expect run_fuzz "$1" "$2" "$4" fuzz "$3"
        rm -rf "${WORK:?}/fuzz_form"
    }
    seed_total=$(find "$ROOT/fuzz/corpus/fuzz_form" -mindepth 1 -maxdepth 1 | wc -l)
    stand_in fuzz_form "$stats"
    case_of 0 "a run" fuzz_form "fuzz_form: 80 exec/s, 5000 executions"
    stand_in fuzz_form 'exit 0'
    case_of 1 "no executions reported" fuzz_form "0 executions for $seed_total seeds"
    stand_in fuzz_form 'echo "stat::number_of_executed_units: 3"'
    case_of 1 "fewer executions than seeds" fuzz_form "3 executions for $seed_total seeds"
    stand_in fuzz_form 'echo "==7==ERROR: AddressSanitizer: heap-buffer-overflow"; exit 1'
    case_of 1 "a finding" fuzz_form "AddressSanitizer"
    stand_in fuzz_form 'kill -9 $$'
    case_of 1 "a target killed" fuzz_form "(exit 137)"
    rm "$BIN/fuzz_form"
    case_of 1 "no target" fuzz_form "no fuzz target $BIN/fuzz_form"
    case_of 1 "no seeds" fuzz_nothing "no seed in $ROOT/fuzz/corpus/fuzz_nothing"
    echo "run_fuzz: self-test passed"
    exit 0
fi

"$ROOT/fuzz/run_fuzz.sh" --self-test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-2}"

# The references judge every run, so they are checked first.
"$ROOT/build/fuzz/testing/reference_check"

mkdir -p "$ARTIFACTS"
: >"$WORK/summary"
FAILED=""
for target in $TARGETS; do
    fuzz "$target" || FAILED="$FAILED $target"
done
echo
cat "$WORK/summary"
if [ -n "$FAILED" ]; then
    echo "fuzzing found faults in:$FAILED" >&2
    exit 1
fi
