#!/bin/sh
# The short texts in the three builds people use, compared: the native run and the x87 one each
# judge every text by the exact reference (no mismatch allowed), the WebAssembly run only
# computes; their digests, per length and up to each, must be equal up to <max length>. The x87 run
# goes on to <x87 max length>: the x87 at 64-bit precision instead of the program's 53 bits changes
# no text of up to five characters, the first it changes have six ("491e-8").
#   compare_builds.sh <max length> <x87 max length> <native run> <x87 run> <node> <short_texts_run.mjs> <module.wasm>
set -u
if [ $# -ne 7 ]; then
    echo "usage: $0 <max length> <x87 max length> <native run> <x87 run> <node> <short_texts_run.mjs> <module.wasm>" >&2
    exit 2
fi
max=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0

# run <name> <command...>: its output shown; its digest lines of lengths up to $max kept.
run() {
    name=$1
    shift
    echo "=== $name"
    if "$@" >"$out/$name.txt"; then :; else
        echo "$name: FAILED (status $?)"
        status=1
    fi
    cat "$out/$name.txt"
    sed -n 's/^digest .*length \([0-9]*\): .*/\1 &/p' "$out/$name.txt" |
        awk -v max="$max" '$1 <= max { $1 = ""; print }' >"$out/$name.digests"
}

run native "$3" --max-length "$max"
run x87 "$4" --max-length "$2"
run wasm "$5" "$6" --module "$7" --max-length "$max"

lines=$(( 2 * (max + 1) ))
if [ "$(wc -l <"$out/native.digests")" -ne "$lines" ]; then
    echo "the native run printed no $lines digest lines"
    status=1
fi
for build in x87 wasm; do
    if ! cmp -s "$out/native.digests" "$out/$build.digests"; then
        echo "the $build digests differ from the native ones:"
        diff "$out/native.digests" "$out/$build.digests"
        status=1
    fi
done
[ "$status" -ne 0 ] || echo "the three builds agree on every text of up to $max characters"
exit "$status"
