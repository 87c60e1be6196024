#!/bin/sh
# Dorvel.exe starts without the C runtime's start-up code, so no static constructor would run:
# fail when any object linked into it has one.
#   tests/release/check_no_static_init.sh <folder>     the build's objects, as build/win32 has them
#   tests/release/check_no_static_init.sh --self-test
# The objects are those under shell/CMakeFiles/Dorvel.dir, core and form of <folder>; each of the
# three must hold at least one, and each must be a 32-bit Windows object objdump reads.
set -eu
. "$(dirname "$0")/../check_lib.sh"
objdump=i686-w64-mingw32-objdump
parts="shell/CMakeFiles/Dorvel.dir core form"

# check <folder> <work prefix>: 0 when no object has static initialisation, 1 when one has,
# 2 when the objects cannot be examined.
check() {
    [ -d "$1" ] || { echo "check_no_static_init: $1: no such folder" >&2; return 2; }
    total=0
    counts=
    found=0
    for part in $parts; do
        if [ -d "$1/$part" ]; then find "$1/$part" -name '*.obj' >"$2.list"; else : >"$2.list"; fi
        n=$(wc -l <"$2.list")
        if [ "$n" -eq 0 ]; then
            echo "check_no_static_init: no object under $1/$part" >&2
            return 2
        fi
        while read -r object; do
            need_file check_no_static_init "$object" || return 2
            run_saved check_no_static_init "$2.sections" "$objdump" -h "$object" || return 2
            if ! grep -q 'file format pe-i386$' "$2.sections"; then
                echo "check_no_static_init: $object: $(sed -n 's/.*\(file format .*\)/\1/p' "$2.sections"), not pe-i386" >&2
                return 2
            fi
            if grep -Eq '\.(ctors|init_array)' "$2.sections"; then
                echo "static initialisation in $object:"
                grep -E '\.(ctors|init_array)' "$2.sections"
                found=1
            fi
        done <"$2.list"
        total=$((total + n))
        counts="$counts${counts:+, }$n in $part"
    done
    echo "$total objects ($counts): $([ "$found" = 0 ] && echo "no static initialisation" || echo "some with static initialisation")"
    return "$found"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/check_no_static_init.XXXXXX")
trap 'rm -rf "$work"' EXIT

# case_of <status> <what> <folder> [<text>]: the self-test's one case; a refused input (the folder
# unless given) must be named.
case_of() { expect check_no_static_init "$1" "$2" "${4:-$3}" check "$3" "$work/t"; }

if [ "${1:-}" = "--self-test" ]; then
    tree=$work/tree
    case_of 2 "a missing folder" "$tree"
    mkdir -p "$tree/core"
    case_of 2 "no objects" "$tree"
    for part in $parts; do
        mkdir -p "$tree/$part"
        printf '.text\nret\n' | i686-w64-mingw32-as -o "$tree/$part/plain.obj"
    done
    case_of 0 "objects without constructors" "$tree" "no static initialisation"
    printf 'struct S { S(); } s;\n' | i686-w64-mingw32-g++-win32 -x c++ -c -o "$tree/form/static.obj" -
    case_of 1 "a static object with a constructor" "$tree" "$tree/form/static.obj"
    rm "$tree/form/static.obj"
    echo 'not an object' >"$tree/core/text.obj"
    case_of 2 "a text file" "$tree" "$tree/core/text.obj"
    rm "$tree/core/text.obj"
    printf '.text\nret\n' | as --32 -o "$tree/core/elf.obj"
    case_of 2 "a Linux object" "$tree" "$tree/core/elf.obj"
    rm "$tree/core/elf.obj"
    objdump=false
    case_of 2 "objdump failing" "$tree"
    echo "check_no_static_init: self-test passed"
    exit 0
fi

[ $# -eq 1 ] || { echo "usage: $0 <folder of the build's objects> | --self-test" >&2; exit 2; }
result=0
check "$1" "$work/t" || result=$?
[ "$result" -ne 2 ] || echo "FAIL: the objects under $1 could not be examined"
exit "$result"
