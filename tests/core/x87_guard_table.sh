#!/bin/sh
# How many of formulas_test's constructed rows each form of the x87 arithmetic gets wrong: the
# shipped handling (full), the store into double range alone (store) and the plain operators (none).
#   tests/core/x87_guard_table.sh [linux-x87 | linux-i686]
# linux-x87 (the default) runs on the processor; linux-i686 runs on the processor where the kernel
# runs 32-bit programs and through QEMU where it cannot. The full form must get every row right.
set -eu
cd "$(dirname "$0")/../.."
preset=${1:-linux-x87}
printf "%-6s %-40s %s\n" guard test "rows differing"
status=0
for guard in full store none; do
    dir=build/x87-guard-$preset-$guard
    cmake --preset "$preset" -B "$dir" -DVARNITZ_X87_GUARD="$guard" >/dev/null
    cmake --build "$dir" --target formulas_test -j "${JOBS:-2}" >/dev/null
    out=$("$dir/tests/core/formulas_test" 2>&1 || true)
    for test in ResultsBitForBit IntermediatesOutsideTheDoubleRange SubnormalStepsRoundedOnce; do
        # A failing row prints its SCOPED_TRACE line, "formulas_test.cpp:<line>: <row name>".
        rows=$(printf '%s\n' "$out" | awk -v t="Formulas.$test" '
            /^\[ RUN/ { current = $4 }
            current == t && /formulas_test\.cpp:[0-9]+: [a-z]/ { n++ }
            END { print n + 0 }')
        printf '%-6s %-40s %s\n' "$guard" "$test" "$rows"
        if [ "$guard" = full ] && [ "$rows" != 0 ]; then status=1; fi
    done
done
exit $status
