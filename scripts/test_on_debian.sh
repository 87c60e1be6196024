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
# /proc, /sys and /dev are mounted into it inside a private mount namespace, so the mounts vanish
# with it whatever happens; what was started inside is ended by its pid at the end. The folder is
# removed only once nothing is mounted in it and nothing runs in it.
set -eu

usage() {
    echo "usage: $0 12|13 [run] [test [stage...]] | 12|13 exec command..." >&2
    exit 2
}

if [ "${1:-}" = --inside ]; then
    # In the private mount namespace: mount, enter, run the commands; the mounts end with us.
    system=$2
    script=${3:-inside.sh}
    mount -t proc proc "$system/proc"
    mount --rbind /sys "$system/sys"
    mount --rbind /dev "$system/dev"
    mount --bind "$system.keep/apt" "$system/var/cache/apt/archives"
    mkdir -p "$system/root/.cache/ccache"
    mount --bind "$system.keep/ccache" "$system/root/.cache/ccache"
    exec chroot "$system" /usr/bin/env -i HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/sh "/root/$script"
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

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E "$0" "$release" "$@"
fi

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

# mounted_in <dir>: status 0 if anything is mounted at or below it, in this mount namespace.
mounted_in() {
    findmnt -rn -o TARGET | awk -v d="$1" '$0 == d || index($0, d "/") == 1 { found = 1 } END { exit !found }'
}

# in_system_pids: the processes whose root is the system (what was started inside it).
in_system_pids() {
    for link in /proc/[0-9]*/root; do
        [ "$(readlink "$link" 2>/dev/null)" = "$system" ] || continue
        pid=${link#/proc/}
        echo "${pid%/root}"
    done
}

end_system_processes() {
    pids=$(in_system_pids)
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
    tries=0
    while [ -n "$(in_system_pids)" ] && [ "$tries" -lt 50 ]; do
        sleep 0.2
        tries=$((tries + 1))
    done
    pids=$(in_system_pids)
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
}

# remove_tree <dir>: rm -rf, only once nothing is mounted in it and nothing runs in it: with /dev
# bound inside, rm -rf would delete the machine's own device nodes.
remove_tree() {
    [ -e "$1" ] || return 0
    if mounted_in "$1"; then
        echo "refusing to remove $1: something is still mounted in it" >&2
        findmnt -rn -o TARGET | grep -F "$1" >&2 || true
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

cleanup() {
    status=$?
    trap - EXIT INT TERM
    end_system_processes
    if mounted_in "$system"; then
        echo "warning: something is still mounted in $system" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step "the system"
command -v debootstrap >/dev/null 2>&1 || {
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
}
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

if [ -n "$command" ]; then
    [ -f "$system/root/inside.sh" ] || { echo "no system left by a run in $system" >&2; exit 1; }
    step "$command"
    printf 'cd /root/varnitz && %s\n' "$command" >"$system/root/exec.sh"
    unshare --mount --propagation private "$self" --inside "$system" exec.sh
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

step "inside, in a mount namespace of its own"
status=0
unshare --mount --propagation private "$self" --inside "$system" || status=$?
if [ "$do_run" = 1 ] && [ -f "$system/root/varnitz/build/screenshots/run.png" ]; then
    echo "the window, as scripts/run.sh saved it: $system/root/varnitz/build/screenshots/run.png"
fi
if [ "$status" = 0 ]; then
    step "passed"
else
    step "FAILED (status $status)"
fi
exit "$status"
