#!/bin/sh
# The shipped 32-bit Dorvel.exe and its ZIP: build both, check the file (resources, imports,
# hardening, instruction set), check the ZIP, check that a clean checkout builds the same bytes,
# and under 32-bit Wine (on the processor or through QEMU, as the kernel allows) run the unit tests
# built as the exe is, one long session with the program, and the code page walk. Each check first runs its self-test:
# planted inputs it must refuse.
set -eu
cd "$(dirname "$0")/../.."
export JOBS="${JOBS:-2}"

section() { printf '\n--- %s\n' "$*"; }

section "build: win32 preset and the release ZIP"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$JOBS" --target Dorvel package_zip package_web
built_exe=build/win32/bin/Dorvel.exe
# The build's own resource identifiers and version, as Dorvel.rc and the shell have them.
ids=build/win32/generated/varnitz/program_resources.h
version=$(sed -n 's/^#define VARNITZ_VERSION_TEXT "\(.*\)"$/\1/p' "$ids")
[ -n "$version" ] || { echo "no version in $ids" >&2; exit 1; }
built_zip="build/win32/Varnitz-$version.zip"
for file in "$built_exe" "$built_zip" build/win32/varnitz.html build/win32/Dorvel.map; do
    [ -f "$file" ] || { echo "no $file after the build" >&2; exit 1; }
done
# Every check below looks at this copy: build/win32 is shared and may be rebuilt meanwhile.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$built_exe" "$built_zip" build/win32/varnitz.html "$ids" "$stage/"
# What the link of the exe used, as its map says; the objects it names are read in build/win32.
cp build/win32/Dorvel.map "$stage/"
exe="$stage/Dorvel.exe"
zip="$stage/$(basename "$built_zip")"
page="$stage/varnitz.html"

section "PE file and resources"
/usr/bin/python3 tests/release/check_pe.py --ids "$stage/program_resources.h" --self-test "$exe"
/usr/bin/python3 tests/release/check_pe.py --ids "$stage/program_resources.h" "$exe"

section "imports and hardening"
tests/release/check_no_static_init.sh --self-test
tests/release/check_no_static_init.sh "$stage/Dorvel.map" build/win32
/usr/bin/python3 tests/release/test_check_imports.py
/usr/bin/python3 tests/release/check_imports.py "$exe"

section "instruction set: i686, no MMX or SSE"
tests/release/check_i686.sh --self-test
tests/release/check_i686.sh "$exe"

section "release ZIP"
# An independent reader, and the entries as a Windows user gets them.
unzip -tq "$zip"
/usr/bin/python3 tests/release/check_zip.py --self-test
/usr/bin/python3 tests/release/check_zip.py "$zip" "$exe"

section "web page"
# One file with everything inside, small enough to mail; its tests are the web stage's.
/usr/bin/python3 tests/release/check_page.py --self-test
/usr/bin/python3 tests/release/check_page.py "$page"

section "reproducibility: a clean clone built elsewhere gives the same bytes"
tests/release/check_reproducible.sh --self-test
/usr/bin/python3 tests/release/pe_diff.py --self-test "$exe"
tests/release/check_reproducible.sh "$exe" "$zip" "$page"

section "build: the unit tests as one 32-bit Windows program (win32-tests preset)"
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests -j "$JOBS"
cp build/win32-tests/tests/unit_tests.exe "$stage/"

section "under 32-bit Wine: the unit tests, one long session judged by the reference, the code page walk"
/usr/bin/python3 tests/release/gtest_ran.py --self-test
tests/release/session_win32.sh "$exe" "$stage/unit_tests.exe"

section "summary"
for file in "$exe" "$zip" "$page"; do
    printf '%-16s %8s bytes  sha256 %s\n' "$(basename "$file")" "$(wc -c <"$file")" \
        "$(sha256sum <"$file" | cut -d' ' -f1)"
done
if ! cmp -s "$exe" "$built_exe"; then
    echo "note: $built_exe was rebuilt while the checks ran; the lines above are the checked one"
fi
