#!/bin/sh
# Dorvel.exe starts without the C runtime's start-up code, so no static constructor would run:
# fail when anything the link put into it has one.
#   tests/release/check_no_static_init.sh <link map> <folder the link ran in>
#   tests/release/check_no_static_init.sh --self-test
# What went in is what the linker's map (-Wl,-Map) says: the objects it loaded and the archive
# members it pulled in, the libraries' included (libstdc++, libgcc, the runtime, the import
# libraries). Each must be a 32-bit Windows object or archive objdump reads; a map without objects
# or archive members fails.
set -eu
. "$(dirname "$0")/../check_lib.sh"
objdump=i686-w64-mingw32-objdump

# sections_with_init <objdump -h output>: "<member or file> <section>" for each .ctors or
# .init_array section, the archive member (or the file) it belongs to first.
sections_with_init() {
    awk '
        / file format / { current = $1; sub(/:$/, "", current) }
        $2 ~ /^\.(ctors|init_array)/ { print current, $2 }' "$1"
}

# examine <kind> <file> <folder> <work prefix>: appends to <work prefix>.found "<name> <section>"
# for each .ctors or .init_array section of an object (kind "object"), or of the members of an
# archive (kind "archive") that the link used (<work prefix>.members); 2 when the file cannot be
# examined or holds anything but 32-bit Windows objects.
examine() {
    case $2 in /*) path=$2 ;; *) path=$3/$2 ;; esac
    need_file check_no_static_init "$path" || return 2
    run_saved check_no_static_init "$4.sections" "$objdump" -h "$path" || return 2
    other=$(sed -n 's/.* file format //p' "$4.sections" | grep -v -x 'pe-i386' | head -n 1) || true
    if [ -n "$other" ] || ! grep -q ' file format pe-i386$' "$4.sections"; then
        echo "check_no_static_init: $path: file format ${other:-unknown}, not pe-i386" >&2
        return 2
    fi
    sections_with_init "$4.sections" | awk -v kind="$1" -v file="$2" -v used="$4.members" '
        BEGIN { while ((getline line < used) > 0) member[line] }
        kind == "object" { print file, $2 }
        kind == "archive" && (file "(" $1 ")") in member { print file "(" $1 ")", $2 }' >>"$4.found"
}

# check <map> <folder> <work prefix>: 0 when nothing used has static initialisation, 1 when
# something has, 2 when the map or what it names cannot be examined.
check() {
    need_file check_no_static_init "$1" || return 2
    [ -d "$2" ] || { echo "check_no_static_init: $2: no such folder" >&2; return 2; }
    # Objects: "LOAD <file>" lines that are no archive (nor the linker's own "LOAD dll stuff").
    # Members: "<archive>(<member>)" at the start of a line in the list of archive members included.
    awk '/^LOAD / && NF == 2 && $2 !~ /\.a$/ { print $2 }' "$1" >"$3.objects"
    awk '/^Archive member included/ { on = 1; next }
         on && /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ { on = 0 }
         on && /^[^ \t]+\(/ { print $1 }' "$1" | sort -u >"$3.members"
    objects=$(wc -l <"$3.objects")
    members=$(wc -l <"$3.members")
    if [ "$objects" -eq 0 ] && [ "$members" -eq 0 ]; then
        echo "check_no_static_init: $1: no object and no archive member in it; not a link map" >&2
        return 2
    fi
    # Each object, and each archive once (the sections of all its members, kept for those used).
    sed 's/(.*//' "$3.members" | sort -u >"$3.archives"
    { sed 's/^/object /' "$3.objects"; sed 's/^/archive /' "$3.archives"; } >"$3.files"
    : >"$3.found"
    while read -r kind file; do
        examine "$kind" "$file" "$2" "$3" || return 2
    done <"$3.files"
    found=0
    if [ -s "$3.found" ]; then
        echo "static initialisation in what the link used:"
        sed 's/^/  /' "$3.found"
        found=1
    fi
    echo "$objects objects and $members archive members the link used ($(wc -l <"$3.archives") archives):" \
        "$([ "$found" = 0 ] && echo "no static initialisation" || echo "some with static initialisation")"
    return "$found"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/check_no_static_init.XXXXXX")
trap 'rm -rf "$work"' EXIT

# case_of <status> <what> <map> <text>: the self-test's one case, the links made in $work.
case_of() { expect check_no_static_init "$1" "$2" "$4" check "$3" "$work" "$work/t"; }

if [ "${1:-}" = "--self-test" ]; then
    # Real links of a tiny program with the shipped compiler and no C runtime: an archive holds a
    # member with a static constructor, which only one of the two programs uses.
    cc=i686-w64-mingw32-g++-win32
    cd "$work"
    printf 'int plain_value = 1;\n' | $cc -x c++ -c -o plain.obj -
    printf 'extern int x; struct S { S() { x = 1; } } s; int x; int planted_value;\n' | $cc -x c++ -c -o static.obj -
    i686-w64-mingw32-ar rc libplant.a plain.obj static.obj
    # link <name> <symbol the entry uses>
    link() {
        printf 'extern int %s; extern "C" int entry() { return %s; }\n' "$2" "$2" | $cc -x c++ -c -o "$1.obj" -
        $cc -nostdlib -e _entry -o "$1.exe" "$1.obj" libplant.a "-Wl,-Map=$1.map"
    }
    link uses_plain plain_value
    link uses_static planted_value
    case_of 0 "a member with a constructor in the archive, unused" uses_plain.map "no static initialisation"
    case_of 1 "that member pulled in" uses_static.map "libplant.a(static.obj) .ctors"
    sed 's/^\(LOAD uses_plain\.obj\)$/\1\nLOAD static.obj/' uses_plain.map >object.map
    case_of 1 "an object with a constructor" object.map "static.obj .ctors"
    case_of 2 "a missing map" missing.map "missing.map: no such file"
    : >empty.map
    case_of 2 "an empty map" empty.map "empty.map: empty"
    echo 'not a map' >text.map
    case_of 2 "a file that is no map" text.map "text.map: no object and no archive member"
    sed 's/uses_plain\.obj/gone.obj/' uses_plain.map >gone.map
    case_of 2 "an object that is not there" gone.map "gone.obj: no such file"
    printf '.text\nret\n' | as --32 -o elf.obj
    sed 's/^\(LOAD uses_plain\.obj\)$/\1\nLOAD elf.obj/' uses_plain.map >elf.map
    case_of 2 "a Linux object" elf.map "elf.obj: file format elf32-i386, not pe-i386"
    i686-w64-mingw32-ar rc libelf.a elf.obj
    sed 's/libplant\.a/libelf.a/g' uses_static.map >elf_archive.map
    case_of 2 "a Linux archive" elf_archive.map "libelf.a: file format elf32-i386, not pe-i386"
    objdump=false
    case_of 2 "objdump failing" uses_plain.map "\"false -h"
    echo "check_no_static_init: self-test passed"
    exit 0
fi

[ $# -eq 2 ] || { echo "usage: $0 <link map> <folder the link ran in> | --self-test" >&2; exit 2; }
result=0
check "$1" "$2" "$work/t" || result=$?
[ "$result" -ne 2 ] || echo "FAIL: what the link of $1 used could not be examined"
exit "$result"
