#!/bin/sh
# Two builds of the same sources must give the same Dorvel.exe and the same ZIP, byte for byte:
#   tests/release/check_reproducible.sh [built Dorvel.exe [built ZIP [built varnitz.html]]]
#   tests/release/check_reproducible.sh --self-test      the comparison, on planted files
#
# Given the exe, the ZIP and the page of the working tree's own build, and the working tree exactly
# HEAD, it clones HEAD once (git clone: committed state only) into a folder whose path differs in
# length, builds the win32 preset, package_zip and package_web there under another umask, time zone
# and locale, and compares: the shipped files must be what a clean checkout builds elsewhere.
# Otherwise it clones HEAD twice, into two such folders, and compares the two builds.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/check_lib.sh"
jobs=${JOBS:-2}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone_a="$work/a"
clone_b="$work/a-clone-in-a-folder-with-a-longer-name/and/deeper/b"

# build <clone> <umask> <TZ> <LC_ALL>
build() {
    git clone -q "$root" "$1"
    echo "building $(git -C "$1" rev-parse --short HEAD) in $1"
    if ! (
        cd "$1"
        umask "$2"
        export TZ="$3" LC_ALL="$4"
        unset SOURCE_DATE_EPOCH
        # Compiled afresh: objects from a compiler cache would hide what this build makes itself.
        unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER CCACHE_BASEDIR CCACHE_NOHASHDIR
        cmake --preset win32 && cmake --build --preset win32 -j "$jobs" --target Dorvel package_zip package_web
    ) >"$1.log" 2>&1; then
        cat "$1.log" >&2
        echo "check_reproducible: the build in $1 failed" >&2
        exit 1
    fi
}

# same <what> <file a> <file b>: prints where they differ; two empty files are not the same build.
same() {
    need_file check_reproducible "$2" && need_file check_reproducible "$3" || return 1
    if cmp -s "$2" "$3"; then
        echo "same $1: $(sha256sum <"$2" | cut -d' ' -f1)"
        return 0
    fi
    echo "DIFFERENT $1: $2 and $3" >&2
    cmp -l "$2" "$3" | head -n 20 >&2 || true
    case $2 in
        *.exe) /usr/bin/python3 "$root/tests/release/pe_diff.py" "$2" "$3" >&2 || true ;;
        *.zip)
            zipinfo -v "$2" >"$work/zipinfo-a" 2>&1 || true
            zipinfo -v "$3" >"$work/zipinfo-b" 2>&1 || true
            diff "$work/zipinfo-a" "$work/zipinfo-b" | head -n 40 >&2 || true ;;
    esac
    return 1
}

if [ "${1:-}" = "--self-test" ]; then
    printf 'one build\n' >"$work/a.txt"
    cp "$work/a.txt" "$work/b.txt"
    printf 'another build\n' >"$work/c.txt"
    : >"$work/empty-a.txt"
    : >"$work/empty-b.txt"
    # case_of <status> <what> <file a> <file b> <text the output must have>
    case_of() { expect check_reproducible "$1" "$2" "$5" same "$2" "$3" "$4"; }
    case_of 0 "the same bytes" "$work/a.txt" "$work/b.txt" "same the same bytes"
    case_of 1 "other bytes" "$work/a.txt" "$work/c.txt" "DIFFERENT"
    case_of 1 "a missing file" "$work/a.txt" "$work/missing.txt" "$work/missing.txt: no such file"
    case_of 1 "two empty files" "$work/empty-a.txt" "$work/empty-b.txt" "$work/empty-a.txt: empty"
    echo "check_reproducible: self-test passed"
    exit 0
fi

given_exe=${1:-}
given_zip=${2:-}
given_page=${3:-}
for given in "$given_exe" "$given_zip" "$given_page"; do
    [ -z "$given" ] || need_file check_reproducible "$given"
done

# zip_of <clone>: the one release ZIP its build made
zip_of() {
    for zip in "$1"/build/win32/Varnitz-*.zip; do
        [ ! -f "$zip" ] || basename "$zip"
    done >"$work/zips"
    if [ "$(wc -l <"$work/zips")" -ne 1 ]; then
        echo "check_reproducible: $1/build/win32 has $(wc -l <"$work/zips") release ZIPs, not one" >&2
        exit 1
    fi
    cat "$work/zips"
}

if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "note: the working tree differs from HEAD; this checks HEAD only"
    given_exe=
    given_zip=
    given_page=
fi

failed=0
# The clone's build differs from the working tree's in path, umask, time zone and locale.
build "$clone_b" 077 Asia/Vladivostok ru_RU.UTF-8
if [ -z "$given_exe" ] || [ -z "$given_zip" ] || [ -z "$given_page" ]; then
    build "$clone_a" 022 UTC C.UTF-8
    zip_name=$(zip_of "$clone_a")
    same Dorvel.exe "$clone_a/build/win32/bin/Dorvel.exe" "$clone_b/build/win32/bin/Dorvel.exe" || failed=1
    same "$zip_name" "$clone_a/build/win32/$zip_name" "$clone_b/build/win32/$zip_name" || failed=1
    same varnitz.html "$clone_a/build/win32/varnitz.html" "$clone_b/build/win32/varnitz.html" || failed=1
else
    clone_a=$clone_b
    zip_name=$(zip_of "$clone_a")
fi
if [ -n "$given_page" ]; then
    same "varnitz.html of the working tree" "$clone_a/build/win32/varnitz.html" "$given_page" || failed=1
fi
if [ -n "$given_exe" ]; then
    same "Dorvel.exe of the working tree" "$clone_a/build/win32/bin/Dorvel.exe" "$given_exe" || failed=1
fi
if [ -n "$given_zip" ]; then
    same "$zip_name of the working tree" "$clone_a/build/win32/$zip_name" "$given_zip" || failed=1
fi
if [ "$failed" -ne 0 ]; then
    echo "check_reproducible: the builds differ" >&2
    exit 1
fi
echo "check_reproducible: the builds are identical"
