#!/bin/sh
# A test preset that runs no test must fail: a suite renamed or filtered away would pass otherwise.
#   tests/no_test_fails.sh <test preset>
# Runs the preset with a filter that matches nothing and expects ctest to refuse the run.
set -eu
cd "$(dirname "$0")/.."
. tests/check_lib.sh
[ $# -eq 1 ] || { echo "usage: $0 <test preset>" >&2; exit 2; }
expect no_test_fails 8 "ctest --preset $1 filtered to no test" "No tests were found" \
    ctest --preset "$1" -R '^planted: no such test$'
echo "no_test_fails: self-test passed"
