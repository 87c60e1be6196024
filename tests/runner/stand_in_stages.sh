# Stand-in stages for tests/runner/runner_test.sh, sourced by scripts/test.sh in place of its own.
# Each leaves behind what a process group does not hold: a setsid child, timeout's child (timeout
# puts itself into a group of its own) and a daemon, each a sleep marked with
# VARNITZ_STAND_IN_MARK; then it passes, fails, hangs or waits to be interrupted. None of them
# counts on time: "after_failure" waits for the run's own failure marker.

# name          priority limit  needs  title
# shellcheck disable=SC2034 # read by scripts/test.sh, which sources this
STAGE_TABLE='
good            normal   60     -      a stage that passes
good_low        low      60     -      a stage that passes, at the lowest priority
fails           normal   60     -      a stage that fails
fails_low       low      60     -      a stage that fails, at the lowest priority
after_failure   normal   60     -      a stage that passes once another stage of the run has failed
hangs           normal   2      -      a stage that hangs past its limit
slow            normal   120    -      a stage that runs until it is killed or interrupted
'

stage_commands() {
    setsid sleep "1000.$VARNITZ_STAND_IN_MARK" &
    timeout 1000 sleep "1001.$VARNITZ_STAND_IN_MARK" &
    (sleep "1002.$VARNITZ_STAND_IN_MARK" &)
    case $1 in
        good) true ;;
        # Where the kernel groups by session, the CPU group it runs in, for the test to compare.
        good_low) cat /proc/self/autogroup >"$RUN/good_low.autogroup" 2>/dev/null || true ;;
        after_failure) until [ -e "$RUN/a-stage-failed" ]; do sleep 0.1; done ;;
        fails) return 3 ;;
        fails_low) return 4 ;;
        hangs|slow) sleep "1003.$VARNITZ_STAND_IN_MARK" ;;
    esac
}
