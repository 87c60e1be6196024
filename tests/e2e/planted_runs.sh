#!/bin/sh
# The suites that drive the window, run against two planted builds of the win64 build folder:
#   Dorvel_slow          pauses 0 to 300 ms at random before each paint, text change and list
#                        message: e2e, caption_icon and the code page walk must pass all the same.
#   Dorvel_undrawn_list  never draws its opened list: e2e and the code page walk must fail, and say
#                        that they waited for the list to be drawn. (caption_icon opens no list.)
#
#   tests/e2e/planted_runs.sh [<build folder, build/win64>] [slow|undrawn_list]... [e2e|caption_icon|codepage_walk]...
#
# Without names of builds, both; without names of suites, all three.
#
# Not a ctest test: the slow build takes the e2e suite a quarter of an hour (its long session
# writes thousands of texts). Each run's output goes to <build folder>/planted/<build>-<suite>.log.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/win64
builds=
suites=
for argument in "$@"; do
    case $argument in
        slow|undrawn_list) builds="$builds $argument" ;;
        e2e|caption_icon|codepage_walk) suites="$suites $argument" ;;
        *) build=$(realpath "$argument") ;;
    esac
done
builds=${builds:-slow undrawn_list}
suites=${suites:-e2e caption_icon codepage_walk}
driver=$build/tests/e2e/varnitz_e2e_driver.exe
logs=$build/planted
mkdir -p "$logs"
# The list's wait, as the driver words its failure (clipboard_list.cpp).
LIST_WAIT="the opened list was not drawn"

failed=0
# suite <build> <suite> <log>: one suite against one planted exe; its exit status.
suite() {
    exe=$build/tests/e2e/Dorvel_$1.exe
    case $2 in
        # The whole e2e suite, as ctest runs it, with time for the slow build's pauses.
        e2e) VARNITZ_E2E_DRIVER_TIMEOUT=3600 "$root/tests/e2e/run_e2e.sh" "$driver" "$exe" \
            "$logs/$1-e2e" --gtest_filter=-Stress*:CodePage* ;;
        caption_icon) "$root/tests/e2e/caption_shot.sh" "$exe" "$logs/$1-caption.png" ;;
        codepage_walk) "$root/tests/e2e/codepage_walk.sh" "$driver" "$exe" "$logs/$1-codepages" ;;
    esac >"$3" 2>&1
}

for planted in $builds; do
    [ -f "$build/tests/e2e/Dorvel_$planted.exe" ] || { echo "planted_runs: no $build/tests/e2e/Dorvel_$planted.exe" >&2; exit 2; }
    for name in $suites; do
        log=$logs/$planted-$name.log
        started=$(date +%s)
        suite "$planted" "$name" "$log"
        status=$?
        took=$(( $(date +%s) - started ))
        case $planted:$name:$status in
            slow:*:0)
                echo "planted_runs: Dorvel_slow: $name passed in $took s" ;;
            undrawn_list:caption_icon:0)
                echo "planted_runs: Dorvel_undrawn_list: caption_icon passed in $took s (it opens no list)" ;;
            undrawn_list:*:0)
                failed=1
                echo "planted_runs: FAILED: Dorvel_undrawn_list passed $name ($log)" >&2 ;;
            undrawn_list:*)
                if grep -q "$LIST_WAIT" "$log"; then
                    echo "planted_runs: Dorvel_undrawn_list: $name failed in $took s at the wait for the list:" \
                        "$(grep -c "$LIST_WAIT" "$log") x \"$LIST_WAIT\""
                else
                    failed=1
                    echo "planted_runs: FAILED: Dorvel_undrawn_list failed $name without naming the list's wait ($log)" >&2
                fi ;;
            *)
                failed=1
                echo "planted_runs: FAILED: Dorvel_$planted: $name failed (exit status $status) in $took s; the end of $log:" >&2
                tail -n 30 "$log" | sed 's/^/    /' >&2 ;;
        esac
    done
done
exit $failed
