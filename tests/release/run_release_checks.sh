#!/bin/sh
# The shipped 32-bit Dorvel.exe and its ZIP: build both, check the file (resources, imports,
# hardening, instruction set), check the ZIP, check that a clean checkout builds the same bytes,
# and under 32-bit Wine (on the processor or through QEMU, as the kernel allows) run the unit tests
# built as the exe is and one long session with the program.
set -eu
cd "$(dirname "$0")/../.."
export JOBS="${JOBS:-2}"

section() { printf '\n--- %s\n' "$*"; }

section "build: win32 preset and the release ZIP"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$JOBS" --target Dorvel package_zip package_web
built_exe=build/win32/bin/Dorvel.exe
version=$(sed -n 's/^project(Varnitz VERSION \([0-9]*\)\.\([0-9]*\).*/\1.\2/p' CMakeLists.txt)
built_zip="build/win32/Varnitz-$version.zip"
[ -f "$built_zip" ] || { echo "no $built_zip after package_zip" >&2; exit 1; }
# Every check below looks at this copy: build/win32 is shared and may be rebuilt meanwhile.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$built_exe" "$built_zip" build/win32/varnitz.html "$stage/"
exe="$stage/Dorvel.exe"
zip="$stage/$(basename "$built_zip")"
page="$stage/varnitz.html"

if [ -f tests/release/check_pe.py ]; then
    section "PE file and resources"
    /usr/bin/python3 tests/release/check_pe.py "$exe"
fi

section "imports and hardening"
tests/release/check_no_static_init.sh build/win32
/usr/bin/python3 tests/release/check_imports.py "$exe"
/usr/bin/python3 tests/release/test_check_imports.py

section "instruction set: i686, no MMX or SSE"
tests/release/check_i686.sh --self-test
tests/release/check_i686.sh "$exe"

section "release ZIP"
# An independent reader, and the entries as a Windows user gets them.
unzip -tq "$zip"
/usr/bin/python3 - "$zip" "$exe" <<'EOF'
import sys, zipfile
zip_path, exe_path = sys.argv[1], sys.argv[2]
errors = []
with zipfile.ZipFile(zip_path) as archive:
    infos = archive.infolist()
    names = [info.filename for info in infos]
    if names != ["Dorvel.exe", "readme.txt"]:
        errors.append(f"entries {names}, expected Dorvel.exe then readme.txt")
    for info in infos:
        if info.extra:
            errors.append(f"{info.filename}: extra field {info.extra.hex()} (Unix times or ids)")
        if info.date_time != infos[0].date_time:
            errors.append(f"{info.filename}: its own date {info.date_time}")
    if archive.read("Dorvel.exe") != open(exe_path, "rb").read():
        errors.append("Dorvel.exe in the ZIP is not the built one")
    text = archive.read("readme.txt")
    if not text.startswith(b"\xef\xbb\xbf"):
        errors.append("readme.txt has no UTF-8 byte order mark: old Notepad would show it as ANSI")
    if text.count(b"\n") != text.count(b"\r\n"):
        errors.append("readme.txt has a line end without CR: old Notepad shows one long line")
    text[3:].decode("utf-8")
for error in errors:
    print("FAIL:", error)
sys.exit(1 if errors else 0)
EOF
echo "ZIP: Dorvel.exe and readme.txt, no extra fields, one date, text for Notepad"

section "web page"
# One file with everything inside, small enough to mail; its tests are the web stage's.
page_bytes=$(wc -c <"$page")
[ "$page_bytes" -le 307200 ] || { echo "varnitz.html has $page_bytes bytes, more than 300 KB" >&2; exit 1; }
if grep -Eo '(src|href)="[a-z]+:[^"]*' "$page" | grep -Ev '^(src|href)="data:'; then
    echo "varnitz.html refers to something outside itself" >&2
    exit 1
fi
echo "varnitz.html: $page_bytes bytes, self-contained"

section "reproducibility: a clean clone built elsewhere gives the same bytes"
tests/release/check_reproducible.sh "$exe" "$zip" "$page"

section "build: the unit tests as one 32-bit Windows program (win32-tests preset)"
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests -j "$JOBS"
cp build/win32-tests/tests/unit_tests.exe "$stage/"

section "under 32-bit Wine: the unit tests, then one long session judged by the reference"
tests/release/session_win32.sh "$exe" "$stage/unit_tests.exe"

section "summary"
for file in "$exe" "$zip" "$page"; do
    printf '%-16s %8s bytes  sha256 %s\n' "$(basename "$file")" "$(wc -c <"$file")" \
        "$(sha256sum <"$file" | cut -d' ' -f1)"
done
if ! cmp -s "$exe" "$built_exe"; then
    echo "note: $built_exe was rebuilt while the checks ran; the lines above are the checked one"
fi
