#!/bin/sh
# README's two commands in a fresh minimal Debian system of another release, on this machine:
#
#   scripts/test_on_debian.sh 12|13                  scripts/run.sh, then scripts/test.sh
#   scripts/test_on_debian.sh 13 run                 scripts/run.sh only
#   scripts/test_on_debian.sh 13 test [stage...]     scripts/test.sh only, or some of its stages
#   scripts/test_on_debian.sh 13 exec command...      a command in the system the last run left,
#                                                    in its clone (to look into a failure)
#
# The system is made by debootstrap (minbase) from Debian's packages once and kept pristine under
# ~/.cache/varnitz/debian-N/base; each run works in a fresh copy of it (debian-N/system) with a
# fresh clone of this checkout's HEAD, git and the machine's CA certificates, as a newcomer would
# have it. Only downloads and compiler output are kept between runs (debian-N/keep: apt's archives
# and ccache); VARNITZ_DEBIAN_COLD=1 keeps nothing. The system is left in place to look into
# afterwards, until the next run of that release replaces it.
#
# Everything inside runs in a PID namespace and a private mount namespace of its own, where /proc,
# /sys and /dev are mounted into the system: when the run ends, however it ends, its first process
# goes and the kernel ends every other one with it, and the mounts vanish with the namespace. The
# folder is removed only once nothing is mounted in it, in any namespace, and nothing runs in it.
#
# binfmt_misc is the whole machine's, not the system's: where the kernel cannot run 32-bit programs
# the host needs QEMU registered for its own, and this script registers it (scripts/x86_32.sh) before
# the system starts; where the kernel can, it leaves binfmt_misc as it is, but for a QEMU entry that
# an earlier VARNITZ_32BIT=qemu run left. Inside, scripts/setup.sh is told so and does not touch it.
#
# Run as root, or as a user who may sudo: the script then runs itself under sudo, with the same
# arguments.
set -eu

if [ "${1:-}" != --inside ] && [ "$(id -u)" -ne 0 ]; then
    exec sudo -E "$0" "$@"
fi

usage() {
    echo "usage: $0 12|13 [run] [test [stage...]] | 12|13 exec command..." >&2
    exit 2
}

if [ "${1:-}" = --inside ]; then
    # The first process of the system's PID namespace, in its private mount namespace: mount, enter,
    # run the commands. When it ends, the kernel ends whatever is left in the namespace.
    system=$2
    script=${3:-inside.sh}
    readlink /proc/self/ns/pid >"$system.pidns"
    mount -t proc proc "$system/proc"
    mount --rbind /sys "$system/sys"
    mount --rbind /dev "$system/dev"
    mount --bind "$system.keep/apt" "$system/var/cache/apt/archives"
    mkdir -p "$system/root/.cache/ccache"
    mount --bind "$system.keep/ccache" "$system/root/.cache/ccache"
    # Not exec: this shell stays the namespace's first process and reaps what is orphaned inside.
    chroot "$system" /usr/bin/env -i HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin VARNITZ_BINFMT_OF_HOST=1 \
        /bin/sh "/root/$script"
    exit
fi

[ "$#" -ge 1 ] || usage
case $1 in
    12) codename=bookworm ;;
    13) codename=trixie ;;
    *) usage ;;
esac
release=$1
shift
do_run=0
do_test=0
stages=
command=
[ "$#" -gt 0 ] || { do_run=1; do_test=1; }
while [ "$#" -gt 0 ]; do
    case $1 in
        run) do_run=1; shift ;;
        test) do_test=1; shift; stages=$*; break ;;
        exec)
            shift
            [ "$#" -gt 0 ] || usage
            # Each word quoted as it was given: `exec sh -c '...'` runs what it says.
            for word in "$@"; do
                command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
            done
            command=${command# }
            break ;;
        *) usage ;;
    esac
done

self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
root=$(cd "$(dirname "$0")/.." && pwd)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/varnitz/debian-$release"
base=$cache/base
system=$cache/system
mkdir -p "$cache"

# One run of a release at a time.
exec 7>"$cache.lock"
flock -n 7 || { echo "another run holds $cache" >&2; exit 1; }

started=$(date +%s)
elapsed() { echo "$(( $(date +%s) - started )) s"; }
step() { printf '\n=== debian %s: %s (at %s) ===\n' "$release" "$*" "$(elapsed)"; }

# same_file <a> <b>: status 0 when both paths lead to the same file (device and inode), links
# followed: a process's root compared with a folder, whatever path names either.
same_file() {
    same_file_a=$(stat -L -c %d:%i "$1" 2>/dev/null) && [ "$same_file_a" = "$(stat -L -c %d:%i "$2" 2>/dev/null)" ]
}

# mount_points: every mount point on the machine as this namespace's paths: this mount namespace's,
# and those of every other one whose processes see the root or the system as their root (a
# process's mountinfo names mount points from its own root).
mount_points() {
    findmnt -rn -o TARGET
    own=$(readlink /proc/self/ns/mnt)
    seen=" $own "
    for ns in /proc/[0-9]*/ns/mnt; do
        pid=${ns#/proc/}
        pid=${pid%/ns/mnt}
        id=$(readlink "$ns" 2>/dev/null) || continue
        case $seen in *" $id "*) continue ;; esac
        if same_file "/proc/$pid/root" /; then
            prefix=
        elif same_file "/proc/$pid/root" "$system"; then
            prefix=$system
        else
            continue
        fi
        seen="$seen$id "
        awk -v p="$prefix" '$5 != "/" || p == "" { print p $5 }' "/proc/$pid/mountinfo" 2>/dev/null || true
    done
}

# mounted_in <dir>: status 0 if anything is mounted at or below it, in any mount namespace.
mounted_in() {
    mount_points | awk -v d="$1" '$0 == d || index($0, d "/") == 1 { found = 1 } END { exit !found }'
}

# in_system_pids: the processes started inside the system: those of its PID namespace (recorded by
# its first process), and any whose root is the system's folder itself (the same file, whatever path
# leads to it).
in_system_pids() {
    pidns=$(cat "$system.pidns" 2>/dev/null) || pidns=
    for link in /proc/[0-9]*/root; do
        pid=${link#/proc/}
        pid=${pid%/root}
        if { [ -n "$pidns" ] && [ "$(readlink "/proc/$pid/ns/pid" 2>/dev/null)" = "$pidns" ]; } ||
            same_file "$link" "$system"; then
            echo "$pid"
        fi
    done
}

end_system_processes() {
    pids=$(in_system_pids)
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086 # the processes, a word each
    kill $pids 2>/dev/null || true
    tries=0
    while [ -n "$(in_system_pids)" ] && [ "$tries" -lt 50 ]; do
        sleep 0.2
        tries=$((tries + 1))
    done
    pids=$(in_system_pids)
    # shellcheck disable=SC2086 # the processes, a word each
    [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
}

# remove_tree <dir>: rm -rf, only once nothing is mounted in it and nothing runs in it: with /dev
# bound inside, rm -rf would delete the machine's own device nodes.
remove_tree() {
    [ -e "$1" ] || return 0
    if mounted_in "$1"; then
        echo "refusing to remove $1: something is still mounted in it" >&2
        mount_points | grep -F "$1" >&2 || true
        return 1
    fi
    for sub in proc sys dev; do
        if mountpoint -q "$1/$sub" 2>/dev/null; then
            echo "refusing to remove $1: $1/$sub is a mount point" >&2
            return 1
        fi
    done
    rm -rf "$1"
}

# The namespaces' starter (unshare) while it runs: ended first, it takes the system with it.
inside_pid=

# inside <script>: runs it in the system, in new PID and mount namespaces, in the background so
# that a signal to this script is handled at once; the standard input stays the caller's.
inside() {
    exec 3<&0
    unshare --mount --pid --fork --kill-child --propagation private "$self" --inside "$system" "$1" <&3 &
    inside_pid=$!
    inside_status=0
    wait "$inside_pid" || inside_status=$?
    inside_pid=
    exec 3<&-
    return "$inside_status"
}

# shellcheck disable=SC2317 # run by the trap
cleanup() {
    status=$?
    trap - EXIT INT TERM
    [ -z "$inside_pid" ] || kill -KILL "$inside_pid" 2>/dev/null || true
    end_system_processes
    if mounted_in "$system"; then
        echo "warning: something is still mounted in $system" >&2
    elif [ -z "$(in_system_pids)" ]; then
        # Its namespace is gone; the number may name another one later.
        rm -f "$system.pidns"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step "the system"
# debootstrap, and gcc's 32-bit libraries for scripts/x86_32.sh's probe of the kernel.
host_missing=
command -v debootstrap >/dev/null 2>&1 || host_missing=debootstrap
dpkg-query -W -f='${Status}' gcc-multilib 2>/dev/null | grep -q "ok installed" || host_missing="$host_missing gcc-multilib"
if [ -n "$host_missing" ]; then
    apt-get update -q
    # shellcheck disable=SC2086 # the packages, a word each
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $host_missing
fi
mirror=http://deb.debian.org/debian
if [ ! -f "$base/.varnitz-ready" ]; then
    echo "debootstrap --variant=minbase $codename from $mirror (once; kept in $base)"
    remove_tree "$base.new"
    remove_tree "$base"
    debootstrap --variant=minbase "$codename" "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap.log" >&2
        echo "debootstrap failed; its log: $cache/debootstrap.log" >&2
        exit 1
    }
    # As an installed system has it: the release, its updates and its security updates.
    cat >"$base.new/etc/apt/sources.list" <<EOF
deb $mirror $codename main
deb $mirror $codename-updates main
deb http://deb.debian.org/debian-security $codename-security main
EOF
    touch "$base.new/.varnitz-ready"
    mv "$base.new" "$base"
fi

step "32-bit programs"
. "$root/scripts/x86_32.sh"
if x86_32_kernel_runs; then
    if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && [ "${VARNITZ_32BIT:-}" != qemu ]; then
        # An earlier run with VARNITZ_32BIT=qemu left it; it would take the system's 32-bit programs.
        echo "the kernel runs 32-bit programs itself; the QEMU entry an earlier run left goes: $(x86_32_binfmt)"
    else
        echo "the kernel runs 32-bit programs itself: binfmt_misc, the whole machine's, is left as it is"
    fi
else
    x86_32_qemu_install
    echo "this machine needs QEMU for its own 32-bit programs, as the system does: $(x86_32_binfmt)"
fi

if [ -n "$command" ]; then
    [ -f "$system/root/inside.sh" ] || { echo "no system left by a run in $system" >&2; exit 1; }
    step "$command"
    printf 'cd /root/varnitz && %s\n' "$command" >"$system/root/exec.sh"
    inside exec.sh
    exit
fi

# A fresh copy: what is left of the last run goes first, once nothing runs or is mounted in it.
end_system_processes
remove_tree "$system"
cp -a "$base" "$system"
if [ -n "${VARNITZ_DEBIAN_COLD:-}" ]; then
    remove_tree "$system.keep"
fi
mkdir -p "$system.keep/apt/partial" "$system.keep/ccache"
cp /etc/resolv.conf "$system/etc/resolv.conf"
mkdir -p "$system/usr/local/share/ca-certificates"
for crt in /usr/local/share/ca-certificates/*.crt; do
    [ ! -f "$crt" ] || cp "$crt" "$system/usr/local/share/ca-certificates/"
done
git clone -q --no-hardlinks "$root" "$system/root/varnitz"
echo "a fresh clone of $(git -C "$root" rev-parse --short HEAD) in $system/root/varnitz"

# What runs inside: the newcomer's preparation (git, CA certificates), then README's commands.
cat >"$system/root/inside.sh" <<EOF
set -eu
started=\$(date +%s)
elapsed() { echo "\$(( \$(date +%s) - started )) s"; }
step() { printf '\n=== debian $release: %s (at %s) ===\n' "\$*" "\$(elapsed)"; }
step "git and the CA certificates"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends git ca-certificates >/dev/null
update-ca-certificates >/dev/null
echo "Debian \$(cat /etc/debian_version) (\$(. /etc/os-release && echo "\$PRETTY_NAME"))"
cd /root/varnitz
t=\$(date +%s)
if [ $do_run = 1 ]; then
    step "scripts/run.sh"
    scripts/run.sh
    echo "scripts/run.sh passed in \$(( \$(date +%s) - t )) s"
else
    step "scripts/setup.sh"
    scripts/setup.sh
    echo "scripts/setup.sh passed in \$(( \$(date +%s) - t )) s"
fi
step "tool versions"
sh scripts/versions.sh
if [ $do_test = 1 ]; then
    step "scripts/test.sh $stages"
    t=\$(date +%s)
    scripts/test.sh $stages
    echo "scripts/test.sh passed in \$(( \$(date +%s) - t )) s"
fi
EOF

step "inside, in a PID and a mount namespace of its own"
status=0
inside inside.sh || status=$?
if [ "$do_run" = 1 ] && [ -f "$system/root/varnitz/build/screenshots/run.png" ]; then
    echo "the window, as scripts/run.sh saved it: $system/root/varnitz/build/screenshots/run.png"
fi
if [ "$status" = 0 ]; then
    step "passed"
else
    step "FAILED (status $status)"
fi
exit "$status"
