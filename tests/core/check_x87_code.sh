#!/bin/sh
# Fails if the given object code does scalar SSE arithmetic: the 64-bit x87 build (linux-x87) tests
# the x87 arithmetic only while core/ computes on the x87.
#   tests/core/check_x87_code.sh <library or object file>
set -eu
code=$(objdump -d "$1")
if printf '%s\n' "$code" | grep -E '[[:space:]](add|sub|mul|div|sqrt)s[sd][[:space:]]'; then
    echo "$1: SSE arithmetic above; the x87 build does not compute on the x87" >&2
    exit 1
fi
echo "$1: $(printf '%s\n' "$code" | grep -cE '[[:space:]]f(add|sub|mul|div)') x87 arithmetic instructions, no SSE arithmetic"
