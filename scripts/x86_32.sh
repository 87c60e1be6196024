# How 32-bit x86 programs run on this machine, found by running one; sourced, not run:
#
#   . scripts/x86_32.sh
#   x86_32_how             "processor" or "qemu"; status 1 if no 32-bit program runs at all
#   x86_32_describe        the same as one line for a log, with the evidence
#   x86_32_kernel_runs     status 0 if the kernel itself runs 32-bit programs, whatever binfmt_misc holds
#   x86_32_binfmt          (as root) registers QEMU with binfmt_misc where it must, or takes it away; says why
#   x86_32_qemu_install    (as root) installs the QEMU that runs them, where the kernel cannot
#   x86_32_qemu            the path of that QEMU, a static program
#
# A kernel with IA-32 emulation runs 32-bit programs itself; one without needs QEMU user emulation,
# which scripts/setup.sh registers with binfmt_misc only there: an entry with the F flag comes
# before the kernel's own loader, so it would take every 32-bit program, even where the kernel could
# run it. Wine's 32-bit loader is such a program, so the answer holds for 32-bit Wine too.
#
# The evidence: the kernel tells a 32-bit program it runs itself its own machine (x86_64), while
# QEMU answers uname with the processor it emulates (i686). The probe is built on each call with the
# multilib compiler: a fraction of a second.

# x86_32_probe [kernel]: the machine a 32-bit program sees, or nothing if it cannot run. With
# "kernel", the probe's header carries ABI version 1, which the kernel's loader ignores and QEMU's
# binfmt_misc entry does not match (its mask wants the bytes after OS/ABI zero): only the kernel can
# run it, and nothing is switched off under other runs' feet meanwhile.
x86_32_probe() {
    x86_32_dir=$(mktemp -d)
    cat >"$x86_32_dir/probe.c" <<'PROBE'
#include <stdio.h>
#include <sys/utsname.h>
int main(void) {
    struct utsname name;
    if (uname(&name) != 0) return 1;
    printf("%s\n", name.machine);
    return 0;
}
PROBE
    if gcc -m32 -static -O1 -o "$x86_32_dir/probe" "$x86_32_dir/probe.c" 2>"$x86_32_dir/log"; then
        if [ "${1:-}" = kernel ]; then
            printf '\001' | dd of="$x86_32_dir/probe" bs=1 seek=8 conv=notrunc 2>/dev/null
        fi
        timeout 60 "$x86_32_dir/probe" 2>/dev/null || true
    else
        echo "x86_32: cannot build the 32-bit probe (g++-multilib):" >&2
        cat "$x86_32_dir/log" >&2
    fi
    rm -rf "$x86_32_dir"
}

x86_32_how() {
    x86_32_seen=$(x86_32_probe)
    [ -n "$x86_32_seen" ] || return 1
    if [ "$x86_32_seen" = "$(uname -m)" ]; then echo processor; else echo qemu; fi
}

x86_32_describe() {
    x86_32_seen=$(x86_32_probe)
    if [ -z "$x86_32_seen" ]; then
        echo "32-bit programs do not run here: the kernel refuses them and no QEMU entry is registered"
        return 1
    fi
    if [ "$x86_32_seen" = "$(uname -m)" ]; then
        echo "32-bit programs run on the processor (the kernel runs them itself: a 32-bit program sees machine $x86_32_seen)"
    else
        echo "32-bit programs run through QEMU user emulation (a 32-bit program sees machine $x86_32_seen, the kernel is $(uname -m))"
    fi
}

x86_32_kernel_runs() {
    [ "$(x86_32_probe kernel)" = "$(uname -m)" ]
}

# Debian 12's QEMU (7.2) takes minutes to start each 32-bit Wine program: it places a guest's mmap
# where it likes even where the address asked for is free (it takes MAP_FIXED_NOREPLACE for a hint),
# and 32-bit Wine, which reserves its address space as it starts (Debian's has no preloader to do
# it), then halves its way down through two gigabytes to 64 KiB pieces: tens of thousands of mmap
# calls, each a search of QEMU's page table (seen: 8.5 minutes before the first file was opened on
# a loaded machine). QEMU 10 gives the address asked for, and the same start takes seconds: Debian 13
# has it, Debian 12 from its backports. Both ship it static as qemu-user (QEMU 7.2's static build was
# the package qemu-user-static).
x86_32_qemu_install() {
    if grep -q '^VERSION_CODENAME=bookworm' /etc/os-release 2>/dev/null; then
        x86_32_list=/etc/apt/sources.list.d/varnitz-bookworm-backports.sources
        if [ ! -f "$x86_32_list" ]; then
            printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' \
                'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' >"$x86_32_list"
            apt-get update -q
        fi
        x86_32_from="-t bookworm-backports"
    else
        x86_32_from=
    fi
    case $(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) in
        1:[1-9][0-9].*) ;;
        *)
            # shellcheck disable=SC2086
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $x86_32_from qemu-user ;;
    esac
}

x86_32_qemu() {
    for x86_32_path in /usr/bin/qemu-i386 /usr/bin/qemu-i386-static; do
        if file -b "$x86_32_path" 2>/dev/null | grep -q 'static'; then
            echo "$x86_32_path"
            return
        fi
    done
    return 1
}

# A qemu-i386 entry has the F flag (the interpreter is opened once, at registration, so it serves
# chroots too) and would take every 32-bit program before the kernel's own loader. Debian does not
# register i386 on amd64, so an entry of that name is this function's, from an earlier run, and goes
# where the kernel can, or where it names another QEMU than x86_32_qemu's. VARNITZ_32BIT=qemu
# registers QEMU even where the kernel could run them, to test that path. binfmt_misc is global to
# the machine.
x86_32_binfmt() {
    x86_32_binfmt=/proc/sys/fs/binfmt_misc
    if [ ! -e "$x86_32_binfmt/register" ]; then
        mount -t binfmt_misc binfmt_misc "$x86_32_binfmt" 2>/dev/null || true
    fi
    if x86_32_kernel_runs && [ "${VARNITZ_32BIT:-}" != qemu ]; then
        [ ! -e "$x86_32_binfmt/qemu-i386" ] || echo -1 > "$x86_32_binfmt/qemu-i386"
        echo "the kernel runs them itself"
        return
    fi
    x86_32_interpreter=$(x86_32_qemu) || { echo "no static QEMU for i386 is installed"; return; }
    if [ -e "$x86_32_binfmt/qemu-i386" ] &&
        ! grep -qx "interpreter $x86_32_interpreter" "$x86_32_binfmt/qemu-i386"; then
        echo -1 > "$x86_32_binfmt/qemu-i386"
    fi
    if [ -e "$x86_32_binfmt/register" ] && [ ! -e "$x86_32_binfmt/qemu-i386" ]; then
        printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$x86_32_interpreter:F" \
            > "$x86_32_binfmt/register" || true
    fi
    [ ! -e "$x86_32_binfmt/qemu-i386" ] || echo 1 > "$x86_32_binfmt/qemu-i386"
    if [ "${VARNITZ_32BIT:-}" = qemu ]; then
        echo "VARNITZ_32BIT=qemu asks for QEMU ($x86_32_interpreter)"
    else
        echo "the kernel cannot run them (it has no IA-32 emulation, or it is switched off): QEMU ($x86_32_interpreter)"
    fi
}
