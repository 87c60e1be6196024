# A Wine session for the scripts that run Windows programs; sourced, not run, with VARNITZ_ROOT
# set to the checkout (a sourced file cannot know its own path, and $0 is the caller's, or "sh"):
#
#   VARNITZ_ROOT=$root; . "$root/scripts/wine_session.sh"
#   wine_session_traps                  # its processes end with the script, however it ends
#   wine_session_prefix e2e             # a prefix of the table below; exports WINEPREFIX and Wine's settings
#   wine_session_display                # an Xvfb display of its own, unless one is given
#   wine_session_run "x" 600 "" build/x.exe ...   # a Windows program within a limit, its verdict printed
#   wine_session_desktop                # Wine's desktop ready (wine_session_run does it itself)
#   wine_session_stop_server            # the prefix's server and everything in it
#
# The prefixes, kept in the cache and shared by every checkout on the machine. Each is a copy of
# one prefix (base) booted once: a 64-bit prefix with its 32-bit (WoW64) half, in which wine64 runs
# 64-bit programs and the 32-bit loader runs 32-bit ones with the same server, on the processor
# where the kernel runs 32-bit programs and through QEMU where it cannot. A shared prefix has many
# sessions at once and its server ends by itself; an exclusive one has one session at a time, which
# owns its server and ends it. Each stage of scripts/test.sh has its own, so that no stage waits
# for another's inside a test's time. One wineserver keeps one desktop on the display of the program
# that started it: programs on other displays, or window-less ones, must not share a server with a
# session that looks at its windows. Frames "drawn": Wine draws the caption and the frame itself
# (there is no window manager under Xvfb), so that screenshots show them; not in e2e, where after a
# thousand minimise and restore cycles the picture was seen unpainted at the moment it was compared.
#
# name              lock       frames  stage    used by
WINE_SESSION_PREFIXES='
wow64               shared     drawn   win64    the unit tests under wine64, caption_icon, scripts/run.sh
e2e                 exclusive  -       win64    the end-to-end suite (tests/e2e/run_e2e.sh)
codepage            exclusive  drawn   win64    the code page walk of the win64 build (e2e_codepages)
release             exclusive  -       release  the shipped exe: unit tests, long session (tests/release/session_win32.sh)
release-codepage    exclusive  drawn   release  the code page walk of the shipped exe
'
WINE_SESSION_NAMES=$(printf '%s\n' "$WINE_SESSION_PREFIXES" | awk 'NF { printf "%s ", $1 }')
# A prefix is marked ready only after `wineserver -w`, so that a boot or copy that was interrupted is
# done again from scratch. wine_session_cleanup, the EXIT trap set by wine_session_traps, ends
# exactly what the session started: its programs and Xvfb by pid, and the server of an exclusive
# prefix. The shell keeps no lock descriptor (wine_session_lock), so nothing it starts holds a
# prefix after the script.

WINESERVER=/usr/lib/wine/wineserver
WINE_SESSION_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/varnitz"
# How its 32-bit half runs (scripts/x86_32.sh).
wine_session_root=${VARNITZ_ROOT:-}
if [ ! -f "$wine_session_root/scripts/x86_32.sh" ]; then
    echo "wine_session.sh: VARNITZ_ROOT (\"$wine_session_root\") is not the checkout" >&2
    # shellcheck disable=SC2317 # a script that runs this rather than sourcing it exits
    return 2 2>/dev/null || exit 2
fi
. "$wine_session_root/scripts/x86_32.sh"
# Wine's loaders, each without the kernel's address randomization (scripts/wine/loader.sh).
WINE64=$wine_session_root/scripts/wine/wine64
# shellcheck disable=SC2034 # for the scripts that source this
WINE32=$wine_session_root/scripts/wine/wine

wine_session_name=        # the prefix of this session
wine_session_holder=      # the process that holds its lock
wine_session_owner=       # set while this session holds an exclusive prefix: its server is ours
wine_session_xvfb_pid=
wine_session_child_pid=   # a program started in the background, ended by wine_session_cleanup
wine_session_desktop_pid= # desktop_ready.exe, which keeps Wine's desktop (wine_session_desktop)

# wine_session_field <prefix> <lock|frames|stage>: a column of the table; nothing for no such prefix.
wine_session_field() {
    printf '%s\n' "$WINE_SESSION_PREFIXES" | awk -v name="$1" -v field="$2" '
        $1 == name { print (field == "lock") ? $2 : (field == "frames") ? $3 : $4 }'
}

# Wine's settings for every session: the 64-bit loader, quiet, no .NET or Gecko installers, and
# the ANSI code page from the locale: 1251, the program's texts, unless VARNITZ_WINE_LOCALE names
# another locale.
wine_session_environment() {
    export WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
    export LC_ALL="${VARNITZ_WINE_LOCALE:-ru_RU.UTF-8}"
    mkdir -p "$WINE_SESSION_CACHE"
}

# wine_session_lock <file> <-s|-x> [seconds]: a shared or exclusive lock on the file, waited for
# at most that long (without a limit when none is given). From then on a process of its own holds
# it, `tail` waiting for this script to end, and the shell keeps no descriptor of it: nothing the
# session starts (a wineserver that outlives the script, Xvfb) can hold the prefix after it. The
# holder's pid goes to wine_session_holder; wine_session_unlock releases it at once.
wine_session_lock() {
    exec 9>"$1"
    if ! flock "$2" ${3:+-w "$3"} 9; then
        exec 9>&-
        return 1
    fi
    tail --pid=$$ -f /dev/null </dev/null >/dev/null 2>&1 &
    wine_session_holder=$!
    exec 9>&-
}

wine_session_unlock() {
    if [ -n "$wine_session_holder" ]; then
        # Best-effort, also under set -e: wait gives the holder's end by the signal.
        kill "$wine_session_holder" 2>/dev/null || true
        wait "$wine_session_holder" 2>/dev/null || true
    fi
    wine_session_holder=
}

# wine_session_stop_server: ends the prefix's server and every program in it, and waits until the
# server is gone (it writes the registry as it goes).
wine_session_stop_server() {
    wine_session_desktop_end
    "$WINESERVER" -k 2>/dev/null || true
    timeout 60 "$WINESERVER" -w 2>/dev/null || true
}

# wine_session_base: the booted prefix that the others are copied from, made once under a lock
# of its own. The boot takes minutes where its 32-bit half runs through QEMU; a copy takes a second.
wine_session_base() {
    (
        wine_session_environment
        # shellcheck disable=SC2030 # the base's, in this subshell alone
        export WINEPREFIX="$WINE_SESSION_CACHE/base"
        trap wine_session_unlock EXIT
        wine_session_lock "$WINEPREFIX.lock" -x
        [ ! -f "$WINEPREFIX/.varnitz-ready" ] || exit 0
        if [ "$(x86_32_how 2>/dev/null)" = qemu ]; then
            echo "booting the Wine prefix $WINEPREFIX (once; minutes: its 32-bit half runs through QEMU)" >&2
        else
            echo "booting the Wine prefix $WINEPREFIX (once; its 32-bit half runs on the processor)" >&2
        fi
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        # wineboot may give up waiting for its emulated 32-bit helpers while they go on.
        timeout 1800 "$WINE64" wineboot -i >/dev/null 2>&1 || true
        timeout 900 "$WINESERVER" -w || { echo "the prefix boot did not end" >&2; exit 1; }
        touch "$WINEPREFIX/.varnitz-ready"
    )
}

# wine_session_boot_ahead [prefix...]: boots the base now if one of these prefixes (all of the
# table's without any) is still to be made from it, so that the boot can run beside other work (a
# build, the first test stages).
wine_session_boot_ahead() {
    # shellcheck disable=SC2086 # the names, one word each
    [ $# -gt 0 ] || set -- $WINE_SESSION_NAMES
    for wine_session_ahead in "$@"; do
        [ -f "$WINE_SESSION_CACHE/$wine_session_ahead/.varnitz-ready" ] || { wine_session_base; return; }
    done
}

# wine_session_prefix <prefix>: takes the prefix's lock as the table says and keeps it until the
# script ends; copies the prefix from the booted base first, and gives it its settings, if that is
# still to be done. An exclusive prefix is waited for at most 900 s.
wine_session_prefix() {
    wine_session_lock_kind=$(wine_session_field "$1" lock)
    if [ -z "$wine_session_lock_kind" ]; then
        echo "wine_session_prefix: no prefix \"$1\"" >&2
        return 2
    fi
    wine_session_name=$1
    wine_session_environment
    # shellcheck disable=SC2031 # the session's own, not the base's
    export WINEPREFIX="$WINE_SESSION_CACHE/$1"
    if ! wine_session_prepared; then
        wine_session_lock "$WINEPREFIX.lock" -x || return 1
        if [ ! -f "$WINEPREFIX/.varnitz-ready" ]; then
            wine_session_base || { wine_session_unlock; return 1; }
            rm -rf "$WINEPREFIX" "$WINEPREFIX.copy"
            if ! { cp -a "$WINE_SESSION_CACHE/base" "$WINEPREFIX.copy" && mv "$WINEPREFIX.copy" "$WINEPREFIX"; }; then
                wine_session_unlock
                return 1
            fi
        fi
        wine_session_prepared || wine_session_settings
        wine_session_unlock
    fi
    if [ "$wine_session_lock_kind" = exclusive ]; then
        wine_session_lock "$WINEPREFIX.lock" -x 900 || { echo "another run holds $WINEPREFIX" >&2; return 1; }
        wine_session_owner=1
    else
        wine_session_lock "$WINEPREFIX.lock" -s
    fi
}

# wine_session_prepared: the prefix is copied and has its settings.
wine_session_prepared() {
    [ -f "$WINEPREFIX/.varnitz-ready" ] && [ -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ] && {
        [ "$(wine_session_field "$wine_session_name" frames)" != drawn ] ||
            grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null
    }
}

# Wine draws the caption buttons' symbols with its Marlett font. Debian's Wine does not look for
# its own fonts (package fonts-wine) where they are installed, and without Marlett the buttons
# show letters: the font goes into the prefix's font folder, which Wine does read. Frames drawn by
# Wine: its X11 driver does not leave them to a window manager.
wine_session_settings() {
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    if [ "$(wine_session_field "$wine_session_name" frames)" = drawn ]; then
        "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        # The registry reaches user.reg when the server ends.
        wine_session_stop_server
    fi
}

# wine_session_display: an Xvfb display of its own (Xvfb picks a free number and writes it once it
# accepts clients; its screen 1024 x 768 unless VARNITZ_XVFB_SCREEN gives another, as WxHxDepth),
# unless DISPLAY is set and VARNITZ_OWN_DISPLAY is not.
wine_session_display() {
    if [ -n "${DISPLAY:-}" ] && [ -z "${VARNITZ_OWN_DISPLAY:-}" ]; then
        return 0
    fi
    wine_session_number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${VARNITZ_XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$wine_session_number" >/dev/null 2>&1 &
    wine_session_xvfb_pid=$!
    wine_session_tries=0
    until [ -s "$wine_session_number" ]; do
        wine_session_tries=$((wine_session_tries + 1))
        if ! kill -0 "$wine_session_xvfb_pid" 2>/dev/null || [ "$wine_session_tries" -ge 300 ]; then
            rm -f "$wine_session_number"
            echo "Xvfb did not start" >&2
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$wine_session_number")"
    export DISPLAY
    rm -f "$wine_session_number"
}

# wine_session_desktop: Wine's desktop process up and answering on $DISPLAY in the prefix's server,
# before a program that shows windows starts. Wine starts it at a program's first use of the
# desktop window but waits for it only 10 s: beyond that (a loaded machine) the program gets no
# display driver, "The explorer process failed to start", and its list boxes are not made. Here
# scripts/wine/desktop_ready.exe starts it and holds it until this session or its server ends;
# the wait is bounded by the hang limit (tests/e2e/hang_limit.sh). Nothing without a display; at
# once while the desktop is held.
wine_session_desktop() {
    [ -n "${DISPLAY:-}" ] || return 0
    if [ -n "$wine_session_desktop_pid" ] && wine_session_alive "$wine_session_desktop_pid"; then
        return 0
    fi
    wine_session_desktop_end
    wine_session_keeper=$(wine_session_desktop_program) || return 1
    wine_session_ready=$(mktemp)
    "$WINE64" "$wine_session_keeper" >"$wine_session_ready" 2>/dev/null </dev/null &
    wine_session_desktop_pid=$!
    . "$wine_session_root/tests/e2e/hang_limit.sh"
    wine_session_limit=$(hang_limit_seconds "$wine_session_keeper")
    wine_session_since=$(date +%s)
    until grep -q '^ready' "$wine_session_ready"; do
        if ! wine_session_alive "$wine_session_desktop_pid"; then
            echo "Wine's desktop did not start: desktop_ready.exe ended first" >&2
            break
        fi
        if [ $(($(date +%s) - wine_session_since)) -ge "$wine_session_limit" ]; then
            echo "Wine's desktop was not ready within $wine_session_limit s" >&2
            break
        fi
        sleep 0.1
    done
    if grep -q '^ready' "$wine_session_ready"; then
        rm -f "$wine_session_ready"
        return 0
    fi
    rm -f "$wine_session_ready"
    wine_session_desktop_end
    return 1
}

# wine_session_desktop_end: desktop_ready.exe ends; the desktop stays while other programs use it.
wine_session_desktop_end() {
    if [ -n "$wine_session_desktop_pid" ]; then
        kill "$wine_session_desktop_pid" 2>/dev/null || true
        wait "$wine_session_desktop_pid" 2>/dev/null || true
    fi
    wine_session_desktop_pid=
}

# wine_session_alive <pid>: the process runs (a child that has ended but is not yet waited for
# does not).
wine_session_alive() {
    wine_session_state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    case $wine_session_state in Z*) return 1 ;; esac
}

# wine_session_desktop_program: desktop_ready.exe, built from its source once into the cache
# (named by the source's digest, so that a changed source is built anew).
wine_session_desktop_program() {
    wine_session_source=$wine_session_root/scripts/wine/desktop_ready.cpp
    wine_session_exe=$WINE_SESSION_CACHE/desktop-ready-$(sha256sum <"$wine_session_source" | cut -c1-16).exe
    if [ ! -f "$wine_session_exe" ]; then
        if ! x86_64-w64-mingw32-g++-posix -O2 -static -o "$wine_session_exe.$$" "$wine_session_source"; then
            rm -f "$wine_session_exe.$$"
            echo "desktop_ready.exe could not be built" >&2
            return 1
        fi
        mv "$wine_session_exe.$$" "$wine_session_exe"
    fi
    echo "$wine_session_exe"
}

# wine_session_winpath <path>: the Windows path of a Unix one; drive Z: is the Unix root.
wine_session_winpath() {
    printf 'Z:%s' "$(realpath -m "$1")" | tr / '\134'
}

# wine_session_loader <program>: the loader of a Windows program: the 32-bit one for a 32-bit
# program (wine64 would hand it over, one more start), wine64 for the rest.
wine_session_loader() {
    case $(file -b "$1" 2>/dev/null) in
        PE32+*) echo "$WINE64" ;;
        PE32*) echo "$WINE32" ;;
        *) echo "$WINE64" ;;
    esac
}

# wine_session_limited <program> [arguments...]: the program within $wine_session_seconds, with
# Wine's error lines.
wine_session_limited() {
    WINEDEBUG=${WINE_SESSION_DEBUG:-err+all,fixme-all} timeout -k 10 "$wine_session_seconds" \
        "$(wine_session_loader "$1")" "$@"
}

# wine_session_run [--quiet] <what> <seconds> <log> <program> [arguments...]: one Windows program
# within that limit, once Wine's desktop is ready (wine_session_desktop), with Wine's error lines
# (WINEDEBUG, unless WINE_SESSION_DEBUG gives other channels). Its error output goes to the log ("":
# a file of its own, removed after), with --quiet its other output too. Prints "<what>: passed in N
# s" (the seconds since the script's $started), or on failure its status, whether the limit ended
# it, and the end of the log; returns the program's status (124 at the limit).
wine_session_run() {
    wine_session_quiet=
    [ "$1" != --quiet ] || { wine_session_quiet=1; shift; }
    wine_session_what=$1
    wine_session_seconds=$2
    wine_session_log=$3
    shift 3
    wine_session_keep=1
    [ -n "$wine_session_log" ] || { wine_session_log=$(mktemp); wine_session_keep=; }
    wine_session_status=0
    wine_session_desktop || wine_session_status=$?
    if [ "$wine_session_status" != 0 ]; then
        echo "Wine's desktop is not ready: the program was not started" >"$wine_session_log"
    elif [ -n "$wine_session_quiet" ]; then
        wine_session_limited "$@" >"$wine_session_log" 2>&1 || wine_session_status=$?
    else
        wine_session_limited "$@" 2>"$wine_session_log" || wine_session_status=$?
    fi
    wine_session_elapsed=$(( $(date +%s) - ${started:-$(date +%s)} ))
    if [ "$wine_session_status" = 0 ]; then
        echo "$wine_session_what: passed in $wine_session_elapsed s"
    else
        wine_session_why="exit code $wine_session_status"
        [ "$wine_session_status" != 124 ] || wine_session_why="not finished within its limit of $wine_session_seconds s"
        echo "$wine_session_what: FAILED ($wine_session_why) after $wine_session_elapsed s;" \
            "the end of its and Wine's error output${wine_session_keep:+ (all $(wc -l <"$wine_session_log") lines in $wine_session_log)}:" >&2
        tail -n 40 "$wine_session_log" | sed 's/^/    /' >&2
    fi
    [ -n "$wine_session_keep" ] || rm -f "$wine_session_log"
    return "$wine_session_status"
}

# wine_session_wait_window <caption> <seconds>: waits until a window of that caption is viewable on
# $DISPLAY; returns 1 with a reason when $wine_session_child_pid ends first or the time runs out.
wine_session_wait_window() {
    wine_session_waited=0
    until xwininfo -name "$1" 2>/dev/null | grep -q IsViewable; do
        if [ -n "$wine_session_child_pid" ] && ! kill -0 "$wine_session_child_pid" 2>/dev/null; then
            echo "the program ended before its window appeared" >&2
            return 1
        fi
        wine_session_waited=$((wine_session_waited + 1))
        if [ "$wine_session_waited" -ge "$2" ]; then
            echo "no window \"$1\" after $2 s" >&2
            return 1
        fi
        sleep 1
    done
}

# wine_session_traps: what the session starts ends with the script however it ends: at its end, by
# a signal, or when the reader of its output goes away (`| head`), which would otherwise kill the
# shell by SIGPIPE without its EXIT trap and leave Xvfb and Wine behind.
wine_session_traps() {
    trap wine_session_cleanup EXIT
    trap 'exit 130' INT TERM HUP
    trap 'exit 141' PIPE
}

# The EXIT trap, also the end of a session that the script goes on after. The server of an
# exclusive prefix belongs to this session and ends before its lock goes; a shared prefix's server
# ends by itself once its last program is gone. Every step is best-effort, also under set -e: a
# server already gone makes `wineserver -k` fail, and Xvfb must still be stopped.
wine_session_cleanup() {
    if [ -n "$wine_session_child_pid" ]; then
        kill "$wine_session_child_pid" 2>/dev/null || true
        wait "$wine_session_child_pid" 2>/dev/null || true
        wine_session_child_pid=
    fi
    wine_session_desktop_end
    if [ -n "$wine_session_owner" ]; then
        wine_session_stop_server
        wine_session_owner=
    fi
    wine_session_unlock
    if [ -n "$wine_session_xvfb_pid" ]; then
        kill "$wine_session_xvfb_pid" 2>/dev/null || true
        wait "$wine_session_xvfb_pid" 2>/dev/null || true
        wine_session_xvfb_pid=
    fi
    return 0
}
