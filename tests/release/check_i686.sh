#!/bin/sh
# The shipped exe runs on every processor of its systems, the Pentium Pro on: its code uses the
# i686 instruction set only (cmov and the x87's fcomi and fcmov included), no MMX, SSE or later.
#   tests/release/check_i686.sh path/to/Dorvel.exe ...     (objects too)
#   tests/release/check_i686.sh --self-test
# Fails on any instruction naming an MMX or SSE register (mm, xmm, ymm, zmm), and on the later
# instructions that name none (fences, MXCSR, prefetches, FXSAVE, SYSENTER, the multi-byte NOPs
# that some i686-class processors lack, the bit-manipulation and other integer extensions). One exception: "tzcnt" is the bytes of rep bsf, which GCC writes
# for bsf of a nonzero value (__builtin_ctz) and which a processor without it runs as bsf, with the
# same result for such a value.
set -eu
objdump=i686-w64-mingw32-objdump
later='^(emms|femms|ldmxcsr|stmxcsr|vldmxcsr|vstmxcsr|sfence|lfence|mfence|clflush|clflushopt|clwb|movnti|prefetch[a-z0-9]*|fxsave|fxrstor|xsave[a-z]*|xrstor[a-z]*|sysenter|sysexit|popcnt|lzcnt|movbe|crc32[a-z]*|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|adcx|adox|rdrand|rdseed|rdtscp|cmpxchg16b|monitor|mwait|fisttp[a-z]*|nop[lw])$'

check() {
    # Lines "address:<TAB>mnemonic operands"; bytes the disassembler cannot decode, like the
    # constructor list's -1 at the end of .text, show as "(bad)" and are data, not code.
    "$objdump" -d --no-show-raw-insn "$1" | awk -F'\t' -v later="$later" '
        NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ {
            split($2, word, " ")
            mnemonic = word[1]
            if ($2 ~ /%([xyz]?mm)[0-9]/ || mnemonic ~ later) {
                print "  " $1 " " $2
                found++
            }
        }
        END { exit found ? 1 : 0 }'
}

if [ "${1:-}" = "--self-test" ]; then
    # The check must see what it is there for, and pass what the i686 has.
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    for code in 'mulsd %xmm1, %xmm0' 'movq %mm0, (%eax)' 'ldmxcsr (%esp)' 'prefetchnta (%eax)' 'popcnt %eax, %ebx' 'nopl 0(%eax)'; do
        printf '%s\n' "$code" | i686-w64-mingw32-as -o "$dir/t.o"
        if check "$dir/t.o" >/dev/null; then
            echo "check_i686: self-test: \"$code\" passed the check" >&2
            exit 1
        fi
    done
    printf 'cmovne %%eax, %%ebx\nfldcw (%%esp)\nfcomip %%st(1), %%st\nfcmovb %%st(1), %%st\nrdtsc\ncpuid\nrep bsf %%edx, %%edx\n' |
        i686-w64-mingw32-as -o "$dir/t.o"
    if ! check "$dir/t.o"; then
        echo "check_i686: self-test: i686 instructions were refused" >&2
        exit 1
    fi
    echo "check_i686: self-test passed"
    exit 0
fi

status=0
for file in "$@"; do
    if check "$file" >"${TMPDIR:-/tmp}/check_i686.$$"; then
        echo "$(basename "$file"): i686 instructions only"
    else
        echo "FAIL: $(basename "$file") has instructions beyond the i686 set ($(wc -l <"${TMPDIR:-/tmp}/check_i686.$$")):"
        head -n 20 "${TMPDIR:-/tmp}/check_i686.$$"
        status=1
    fi
    rm -f "${TMPDIR:-/tmp}/check_i686.$$"
done
exit "$status"
