#!/bin/sh
# How many of formulas_test's constructed rows each form of the x87 arithmetic gets wrong: the
# shipped handling (full), the store into double range alone (store) and the plain operators (none).
#   tests/core/x87_guard_table.sh [linux-x87 | linux-i686]
#   tests/core/x87_guard_table.sh --self-test      the judging of a run, on planted outputs
# linux-x87 (the default) runs on the processor; linux-i686 runs on the processor where the kernel
# runs 32-bit programs and through QEMU where it cannot. The full form must get every row right.
# A run counts only when formulas_test ran each of the three tests to its end: a program that
# cannot start, or stops midway, fails the table whatever the form; so does a failing exit that is
# not rows of the three tables (a test that failed without printing its row, or another test).
set -eu
cd "$(dirname "$0")/../.."
. tests/check_lib.sh
tests="ResultsBitForBit IntermediatesOutsideTheDoubleRange SubnormalStepsRoundedOnce"
source=tests/core/formulas_test.cpp

# rows_of <test>: how many rows its table has in formulas_test.cpp
rows_of() {
    awk -v t="$1" '
        /^TEST\(Formulas, / { current = $2; sub(/\).*/, "", current) }
        current == t && /^ *\{"/ { n++ }
        END { print n + 0 }' "$source"
}

# judge <guard> <output of formulas_test> <its exit status> <the program>: prints a row of the table for each
# test; returns 1 when the full form gets a row wrong, 2 when the output is not a whole run.
judge() {
    case $3 in
        0|1) ;;  # gtest: 1 when a test failed
        *)
            echo "x87_guard_table: $4 ($1) did not run: exit $3" >&2
            head -n 5 "$2" >&2
            return 2 ;;
    esac
    judged=0
    counted=
    for test in $tests; do
        if ! grep -q "^\[ RUN      \] Formulas\.$test\$" "$2" ||
            ! grep -Eq "^\[ +(OK|FAILED) +\] Formulas\.$test \(" "$2"; then
            echo "x87_guard_table: $2: Formulas.$test did not run to its end ($1, exit $3)" >&2
            return 2
        fi
        total=$(rows_of "$test")
        if [ "$total" -eq 0 ]; then
            echo "x87_guard_table: $source: no row in Formulas.$test" >&2
            return 2
        fi
        # A failing row prints its SCOPED_TRACE line, "formulas_test.cpp:<line>: <row name>".
        rows=$(awk -v t="Formulas.$test" '
            /^\[ RUN/ { current = $4 }
            current == t && /formulas_test\.cpp:[0-9]+: [a-z]/ { n++ }
            END { print n + 0 }' "$2")
        printf '%-6s %-40s %s of %s\n' "$1" "$test" "$rows" "$total"
        if [ "$1" = full ] && [ "$rows" != 0 ]; then judged=1; fi
        counted="$counted $test=$rows"
    done
    # A failing exit counts only as rows of the table: every failed test is one of the three and
    # printed a row, and something failed at all.
    failed=$(sed -n 's/^\[  FAILED  \] Formulas\.\([A-Za-z0-9_]*\) (.*/\1/p' "$2")
    if [ "$3" = 1 ] && [ -z "$failed" ]; then
        echo "x87_guard_table: $4 ($1) exited with 1, but no test failed" >&2
        return 2
    fi
    for test in $failed; do
        case " $counted " in
            *" $test=0 "*) echo "x87_guard_table: $4 ($1): Formulas.$test failed without a row of its table" >&2; return 2 ;;
            *" $test="*) ;;
            *) echo "x87_guard_table: $4 ($1): Formulas.$test failed, which is no table of rows" >&2; return 2 ;;
        esac
    done
    return "$judged"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/x87_guard_table.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = "--self-test" ]; then
    # run_of <how the 2nd test ends: OK, FAILED (with a row), BARE (failed without a row)> [tests]:
    # a planted gtest output
    run_of() {
        for test in ${2:-$tests}; do
            echo "[ RUN      ] Formulas.$test"
            how=OK
            [ "$test" != IntermediatesOutsideTheDoubleRange ] || how=$1
            if [ "$how" = FAILED ]; then
                echo "tests/core/formulas_test.cpp:112: plate: area_mm2 overflows"
            fi
            if [ "$how" = OK ]; then end='       OK '; else end='  FAILED  '; fi
            echo "[$end] Formulas.$test (0 ms)"
        done
    }
    # case <status> <what> <guard> <exit status of the run> <text the table must have>; the output in $work/run
    case_of() {
        expect x87_guard_table "$1" "$2" "$5" judge "$3" "$work/run" "$4" formulas_test
    }
    run_of OK >"$work/run"
    case_of 0 "every row right" full 0 "full   IntermediatesOutsideTheDoubleRange       0 of"
    run_of FAILED >"$work/run"
    case_of 1 "a row wrong under the full form" full 1 "full   IntermediatesOutsideTheDoubleRange       1 of"
    case_of 0 "a row wrong under the plain operators" none 1 "none   IntermediatesOutsideTheDoubleRange       1 of"
    run_of BARE >"$work/run"
    case_of 2 "a failure without a row" full 1 "Formulas.IntermediatesOutsideTheDoubleRange failed without a row"
    case_of 2 "a failure without a row, plain operators" none 1 "failed without a row of its table"
    run_of OK >"$work/run"
    case_of 2 "exit 1 with every test passed" full 1 "exited with 1, but no test failed"
    { run_of OK; echo "[  FAILED  ] Formulas.InvalidOperationsGiveTheDefaultNan (0 ms)"; } >"$work/run"
    case_of 2 "a test outside the tables failed" none 1 "Formulas.InvalidOperationsGiveTheDefaultNan failed, which is no table"
    echo "sh: 1: formulas_test: not found" >"$work/run"
    case_of 2 "a program that cannot start" full 127 "did not run: exit 127"
    : >"$work/run"
    case_of 2 "no output" full 0 "ResultsBitForBit did not run to its end"
    run_of OK "ResultsBitForBit" >"$work/run"
    case_of 2 "a run that stops midway" none 139 "did not run: exit 139"
    case_of 2 "a test missing" none 1 "IntermediatesOutsideTheDoubleRange did not run to its end"
    source=$work/no_rows.cpp
    touch "$source"
    run_of OK >"$work/run"
    case_of 2 "a table without rows" full 0 "no row in Formulas.ResultsBitForBit"
    echo "x87_guard_table: self-test passed"
    exit 0
fi

need_file x87_guard_table "$source"
preset=${1:-linux-x87}
printf "%-6s %-40s %s\n" guard test "rows differing of the rows"
status=0
for guard in full store none; do
    dir=build/x87-guard-$preset-$guard
    cmake --preset "$preset" -B "$dir" -DVARNITZ_X87_GUARD="$guard" >/dev/null
    cmake --build "$dir" --target formulas_test -j "${JOBS:-2}" >/dev/null
    ran=0
    "$dir/tests/core/formulas_test" >"$work/$guard" 2>&1 || ran=$?
    judged=0
    judge "$guard" "$work/$guard" "$ran" "$dir/tests/core/formulas_test" || judged=$?
    [ "$judged" -le "$status" ] || status=$judged
done
exit "$status"
