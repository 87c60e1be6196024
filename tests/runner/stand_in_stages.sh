# Stand-in stages for tests/runner/runner_test.sh, sourced by scripts/test.sh in place of its own.
# Each leaves behind what a process group does not hold: a setsid child, timeout's child (timeout
# puts itself into a group of its own) and a daemon, each a sleep marked with
# VARNITZ_STAND_IN_MARK; then it passes, fails, hangs or waits to be interrupted.

# name          lane    limit  needs  title
STAGE_TABLE='
good            main    60     -      a stage that passes
good_beside     beside  60     -      a stage that passes, in the lane beside
fails           main    60     -      a stage that fails
fails_beside    beside  60     -      a stage that fails, in the lane beside
hangs           main    2      -      a stage that hangs past its limit
slow            main    120    -      a stage that runs until it is killed or interrupted
'

stage_commands() {
    setsid sleep "1000.$VARNITZ_STAND_IN_MARK" &
    timeout 1000 sleep "1001.$VARNITZ_STAND_IN_MARK" &
    (sleep "1002.$VARNITZ_STAND_IN_MARK" &)
    case $1 in
        good|good_beside) true ;;
        fails) return 3 ;;
        fails_beside) return 4 ;;
        hangs|slow) sleep "1003.$VARNITZ_STAND_IN_MARK" ;;
    esac
}
