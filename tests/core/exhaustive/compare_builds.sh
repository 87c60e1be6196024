#!/bin/sh
# The short texts up to a length in the three builds people use, compared: the native run and the
# x87 one each judge every text by the exact reference (no mismatch allowed), the WebAssembly run
# only computes; all three digests, per length and up to each, must be equal.
#
# CI takes the texts of up to six characters. Five would leave two faults unseen that change no
# text that short: the x87 left at 64-bit precision (the first text it changes is "491e-8") and a
# seventh digit 5 rounded down (seen first in subnormal results, "2e-321").
#   compare_builds.sh <max length> <native run> <x87 run> <node> <short_texts_run.mjs> <module.wasm>
set -u
if [ $# -ne 6 ]; then
    echo "usage: $0 <max length> <native run> <x87 run> <node> <short_texts_run.mjs> <module.wasm>" >&2
    exit 2
fi
max=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0

run() {  # run <name> <command...>: its output shown, its digest lines kept
    name=$1
    shift
    echo "=== $name"
    if "$@" >"$out/$name.txt"; then :; else
        echo "$name: FAILED (status $?)"
        status=1
    fi
    cat "$out/$name.txt"
    grep '^digest ' "$out/$name.txt" >"$out/$name.digests"
}

run native "$2" --max-length "$max"
run x87 "$3" --max-length "$max"
run wasm "$4" "$5" --module "$6" --max-length "$max"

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
