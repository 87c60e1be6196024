# shellcheck shell=sh
# The one limit, in seconds, of every wait of a shell script for a Windows program: generous, so
# that only a program that hangs reaches it, on a loaded machine and at a quarter of one core; five
# times as long where the program runs emulated. The driver's is kHangLimitMs (dorvel.h), found the
# same way. Sourced, not run:
#
#   . tests/e2e/hang_limit.sh
#   hang_limit_seconds <program.exe>    120, or 600 for a 32-bit exe that goes through QEMU
hang_limit_seconds() {
    # QEMU's binfmt_misc entry for 32-bit x86 (scripts/x86_32.sh) reads "enabled" while it takes them.
    if file -b "$1" | grep -q '^PE32 ' &&
        head -n 1 /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null | grep -q '^enabled'; then
        echo 600
    else
        echo 120
    fi
}
