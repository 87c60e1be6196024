#!/bin/sh
# The shipped exe runs on every processor of its systems, the Pentium Pro on: its code uses the
# i686 instruction set only (cmov and the x87's fcomi and fcmov included), no MMX, SSE or later.
#   tests/release/check_i686.sh path/to/Dorvel.exe ...     (objects too)
#   tests/release/check_i686.sh --self-test
# Fails on any instruction naming an MMX or SSE register (mm, xmm, ymm, zmm), and on the later
# instructions that name none (fences, MXCSR, prefetches, FXSAVE, SYSENTER, the multi-byte NOPs
# that some i686-class processors lack, the bit-manipulation and other integer extensions). One exception: "tzcnt" is the bytes of rep bsf, which GCC writes
# for bsf of a nonzero value (__builtin_ctz) and which a processor without it runs as bsf, with the
# same result for such a value. A file it cannot read as 32-bit x86 code with instructions in it
# fails as well: the count of instructions examined is printed with the result.
set -eu
. "$(dirname "$0")/../check_lib.sh"
objdump=i686-w64-mingw32-objdump
later='^(emms|femms|ldmxcsr|stmxcsr|vldmxcsr|vstmxcsr|sfence|lfence|mfence|clflush|clflushopt|clwb|movnti|prefetch[a-z0-9]*|fxsave|fxrstor|xsave[a-z]*|xrstor[a-z]*|sysenter|sysexit|popcnt|lzcnt|movbe|crc32[a-z]*|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|adcx|adox|rdrand|rdseed|rdtscp|cmpxchg16b|monitor|mwait|fisttp[a-z]*|nop[lw])$'

# check <file> <work prefix>: prints "<file>: N instructions, M beyond the i686 set" and the ones
# beyond it; returns 0 when there are none, 1 when there are, 2 when the file cannot be examined
# (missing, empty, not 32-bit x86 code, no instruction in it, objdump failed).
check() {
    need_file check_i686 "$1" || return 2
    run_saved check_i686 "$2.dis" "$objdump" -d --no-show-raw-insn "$1" || return 2
    format=$(sed -n 's/.*file format //p' "$2.dis" | head -n 1)
    case $format in
        pe-i386|pei-i386) ;;
        *) echo "check_i686: $1: file format \"$format\", not 32-bit x86 code" >&2; return 2 ;;
    esac
    # Lines "address:<TAB>mnemonic operands"; bytes the disassembler cannot decode, like the
    # constructor list's -1 at the end of .text, show as "(bad)" and are data, not code.
    awk -F'\t' -v later="$later" -v listing="$2.beyond" '
        BEGIN { printf "" > listing }
        NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ {
            n++
            split($2, word, " ")
            mnemonic = word[1]
            if ($2 ~ /%([xyz]?mm)[0-9]/ || mnemonic ~ later) {
                print "  " $1 " " $2 > listing
                found++
            }
        }
        END { print n + 0, found + 0 }' "$2.dis" >"$2.count"
    read -r instructions beyond <"$2.count"
    if [ "$instructions" -eq 0 ]; then
        echo "check_i686: $1: no instruction to examine" >&2
        return 2
    fi
    echo "$(basename "$1"): $instructions instructions, $beyond beyond the i686 set"
    head -n 20 "$2.beyond"
    [ "$beyond" -eq 0 ] || return 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/check_i686.XXXXXX")
trap 'rm -rf "$work"' EXIT

# case_of <status> <what> <file> [<text>]: the self-test's one case; a refused input must be named.
case_of() { expect check_i686 "$1" "$2" "${4:-$3}" check "$3" "$work/t"; }

if [ "${1:-}" = "--self-test" ]; then
    # The check must see what it is there for, pass what the i686 has, and refuse what it cannot read.
    for code in 'mulsd %xmm1, %xmm0' 'movq %mm0, (%eax)' 'ldmxcsr (%esp)' 'prefetchnta (%eax)' 'popcnt %eax, %ebx' 'nopl 0(%eax)'; do
        printf 'cmovne %%eax, %%ebx\n%s\n' "$code" | i686-w64-mingw32-as -o "$work/t.o"
        case_of 1 "\"$code\"" "$work/t.o" "1 beyond the i686 set"
    done
    printf 'cmovne %%eax, %%ebx\nfldcw (%%esp)\nfcomip %%st(1), %%st\nfcmovb %%st(1), %%st\nrdtsc\ncpuid\nrep bsf %%edx, %%edx\n' |
        i686-w64-mingw32-as -o "$work/good.o"
    case_of 0 "i686 instructions" "$work/good.o" "0 beyond the i686 set"
    case_of 2 "a missing file" "$work/missing.o"
    : >"$work/empty.o"
    case_of 2 "an empty file" "$work/empty.o"
    echo 'not an object' >"$work/text.o"
    case_of 2 "a text file" "$work/text.o"
    printf '.data\n.long 1\n' | i686-w64-mingw32-as -o "$work/data.o"
    case_of 2 "an object without code" "$work/data.o"
    printf 'addq %%rax, %%rbx\n' | x86_64-w64-mingw32-as -o "$work/x64.o"
    case_of 2 "64-bit code" "$work/x64.o"
    printf 'addl %%eax, %%ebx\n' | as --32 -o "$work/elf.o"
    case_of 2 "a Linux object" "$work/elf.o"
    objdump=false
    case_of 2 "objdump failing" "$work/good.o"
    echo "check_i686: self-test passed"
    exit 0
fi

[ $# -gt 0 ] || { echo "usage: $0 <exe or object>... | --self-test" >&2; exit 2; }
status=0
for file in "$@"; do
    result=0
    check "$file" "$work/t" || result=$?
    case $result in
        0) ;;
        1) echo "FAIL: $file has instructions beyond the i686 set"; status=1 ;;
        *) echo "FAIL: $file could not be examined"; status=1 ;;
    esac
done
exit "$status"
