#!/bin/sh
# Fails if the given object code does scalar SSE arithmetic: the 64-bit x87 build (linux-x87) tests
# the x87 arithmetic only while core/ computes on the x87.
#   tests/core/check_x87_code.sh <library or object file>
#   tests/core/check_x87_code.sh --self-test
# Fails as well on a file that is not 64-bit x86 code, on objdump failing, and on code without any
# x87 arithmetic: then it does not compute on the x87 either.
set -eu
. "$(dirname "$0")/../check_lib.sh"
objdump=objdump

# check <file> <work prefix>: 0 when the code computes on the x87, 1 when it does not, 2 when the
# file cannot be examined.
check() {
    need_file check_x87_code "$1" || return 2
    run_saved check_x87_code "$2.dis" "$objdump" -d "$1" || return 2
    formats=$(sed -n 's/.*file format //p' "$2.dis" | sort -u | paste -s -d ' ')
    if [ "$formats" != elf64-x86-64 ]; then
        echo "check_x87_code: $1: file format \"$formats\", not 64-bit x86 code" >&2
        return 2
    fi
    instructions=$(grep -cE '^ *[0-9a-f]+:	' "$2.dis" || true)
    if [ "$instructions" -eq 0 ]; then
        echo "check_x87_code: $1: no instruction to examine" >&2
        return 2
    fi
    x87=$(grep -cE '[[:space:]]f(add|sub|mul|div)' "$2.dis" || true)
    if grep -E '[[:space:]]v?(add|sub|mul|div|sqrt)s[sd][[:space:]]' "$2.dis"; then
        echo "$1: SSE arithmetic above; the x87 build does not compute on the x87" >&2
        return 1
    fi
    if [ "$x87" -eq 0 ]; then
        echo "$1: $instructions instructions, none of them x87 arithmetic; the x87 build does not compute on the x87" >&2
        return 1
    fi
    echo "$1: $instructions instructions, $x87 x87 arithmetic instructions, no SSE arithmetic"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/check_x87_code.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = "--self-test" ]; then
    # case_of <status> <what> <file> <text the output must have>
    case_of() { expect check_x87_code "$1" "$2" "$4" check "$3" "$work/t"; }
    printf 'fmulp\nfaddp\nret\n' | as -o "$work/x87.o"
    case_of 0 "x87 arithmetic" "$work/x87.o" "2 x87 arithmetic instructions"
    printf 'fmulp\naddsd %%xmm1, %%xmm0\nret\n' | as -o "$work/sse.o"
    case_of 1 "SSE arithmetic" "$work/sse.o" "SSE arithmetic above"
    printf 'fmulp\nvmulsd %%xmm1, %%xmm0, %%xmm0\nret\n' | as -o "$work/avx.o"
    case_of 1 "AVX arithmetic" "$work/avx.o" "SSE arithmetic above"
    printf 'movq %%rdi, %%rax\nret\n' | as -o "$work/none.o"
    case_of 1 "no arithmetic at all" "$work/none.o" "none of them x87 arithmetic"
    case_of 2 "a missing file" "$work/missing.o" "$work/missing.o: no such file"
    : >"$work/empty.o"
    case_of 2 "an empty file" "$work/empty.o" "$work/empty.o: empty"
    echo 'not an object' >"$work/text.o"
    case_of 2 "a text file" "$work/text.o" "$work/text.o"
    printf '.data\n.long 1\n' | as -o "$work/data.o"
    case_of 2 "no code" "$work/data.o" "$work/data.o: no instruction"
    printf 'faddp\nret\n' | as --32 -o "$work/i386.o"
    case_of 2 "32-bit code" "$work/i386.o" "not 64-bit x86 code"
    objdump=false
    case_of 2 "objdump failing" "$work/x87.o" "\"false -d $work/x87.o\" failed"
    echo "check_x87_code: self-test passed"
    exit 0
fi

[ $# -eq 1 ] || { echo "usage: $0 <library or object file> | --self-test" >&2; exit 2; }
check "$1" "$work/t"
