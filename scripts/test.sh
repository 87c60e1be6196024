#!/bin/sh
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh            all stages
#   scripts/test.sh native win64 ...   only these stages
# Stages: native (unit tests), asan (the same under ASan and UBSan), i686 (the same as 32-bit Linux
# programs: the shipped build's x87 arithmetic, through QEMU), win64 (the unit tests as
# Windows programs and the end-to-end suite, under wine64), release (the shipped 32-bit exe:
# file checks, reproducibility, its unit tests and one long session under 32-bit Wine), fuzz (each fuzz
# target for a while), web (varnitz.html in Chromium, Firefox and WebKit).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)

STAGES=${*:-native asan i686 win64 release fuzz web}
JOBS=${JOBS:-2}

"$ROOT/scripts/setup.sh"

section() { printf '\n=== %s ===\n' "$*"; }

build_and_test() {
    preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$JOBS"
    ctest --preset "$preset" -j 1
}

for stage in $STAGES; do
    start=$(date +%s)
    case $stage in
        native)
            section "native unit tests"
            build_and_test linux ;;
        asan)
            section "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
            build_and_test linux-asan ;;
        i686)
            section "unit tests as 32-bit Linux programs: x87 arithmetic, through QEMU"
            build_and_test linux-i686 ;;
        win64)
            section "Windows build under wine64: unit tests and end-to-end suite"
            build_and_test win64 ;;
        release)
            section "shipped 32-bit Dorvel.exe"
            "$ROOT/tests/release/run_release_checks.sh" ;;
        fuzz)
            section "fuzz targets"
            "$ROOT/fuzz/run_fuzz.sh" ;;
        web)
            section "varnitz.html in Chromium, Firefox and WebKit"
            build_and_test web ;;
        *)
            echo "unknown stage: $stage" >&2
            exit 2 ;;
    esac
    echo "stage $stage passed in $(( $(date +%s) - start )) s"
done
echo "all stages passed: $STAGES"
