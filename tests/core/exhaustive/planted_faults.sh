#!/bin/sh
# Shows the short texts' test (short_texts_three_builds, the native stage's slice) fail on each
# planted fault, and prints what it caught:
#  - halfway_takes_larger.patch: the reading takes the larger neighbour exactly halfway;
#  - seventh_five_rounds_down.patch: the writing rounds down when the seventh digit is a 5;
#  - the x87 run left at 64-bit precision (short_texts_run --plant x87-extended).
# Each patch goes into a copy of the checkout's files with a build of its own; the precision runs
# the built native test with that one option added. Not in CI: three builds of a few minutes.
#   tests/core/exhaustive/planted_faults.sh     (after cmake --build --preset linux)
set -eu
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
HERE=$ROOT/tests/core/exhaustive
BUILD=$ROOT/build/linux
TEST=short_texts_three_builds
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
JOBS=${JOBS:-2}
failures=0

# caught <name> <log>: whether the test failed, with the lines that tell why.
caught() {
    if grep -q "tests failed out of" "$2" && ! grep -q "100% tests passed" "$2"; then
        echo "$1: caught"
        grep -E "mismatches: [1-9]|^  \"|digests differ|FAILED" "$2" | head -n 12
    else
        echo "$1: NOT caught"
        failures=$((failures + 1))
    fi
}

for patch in "$HERE"/planted/*.patch; do
    name=$(basename "$patch" .patch)
    copy=$WORK/$name
    mkdir -p "$copy"
    (cd "$ROOT" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$copy"
    (cd "$copy" && patch -s -p1 <"$patch")
    (cd "$copy" && cmake --preset linux >/dev/null &&
        cmake --build --preset linux -j "$JOBS" --target short_texts_run short_texts_run_x87 short_texts_wasm >/dev/null)
    ctest --test-dir "$copy/build/linux" -R "^$TEST\$" --output-on-failure >"$WORK/$name.log" 2>&1 || true
    caught "$name" "$WORK/$name.log"
done

# The precision: the test's own command, its x87 run given --plant x87-extended.
wrapper=$WORK/x87-extended
/usr/bin/python3 - "$BUILD" "$TEST" "$wrapper" <<'PY'
import json, shlex, subprocess, sys
build, test, wrapper = sys.argv[1:]
tests = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                                  check=True, capture_output=True, text=True).stdout)["tests"]
command = next(t["command"] for t in tests if t["name"] == test)
x87 = next(i for i, arg in enumerate(command) if arg.endswith("/short_texts_run_x87"))
with open(wrapper + ".run", "w") as f:
    f.write("#!/bin/sh\nexec %s --plant x87-extended \"$@\"\n" % shlex.quote(command[x87]))
command[x87] = wrapper + ".run"
with open(wrapper, "w") as f:
    f.write("#!/bin/sh\nexec %s\n" % " ".join(shlex.quote(a) for a in command))
PY
chmod +x "$wrapper" "$wrapper.run"
if "$wrapper" >"$WORK/x87-extended.log" 2>&1; then
    echo "x87-extended: NOT caught"
    failures=$((failures + 1))
else
    echo "x87-extended: caught"
    grep -E "mismatches: [1-9]|^  \"|digests differ|FAILED" "$WORK/x87-extended.log" | head -n 12
fi
exit "$failures"
