# A Wine session for the scripts that run Windows programs; sourced, not run, with VARNITZ_ROOT
# set to the checkout (a sourced file cannot know its own path, and $0 is the caller's, or "sh"):
#
#   VARNITZ_ROOT=$root; . "$root/scripts/wine_session.sh"
#   wine_session_traps                   # its processes end with the script, however it ends
#   wine_session_prefix wow64            # or e2e, release, codepage; exports WINEPREFIX and Wine's settings
#   wine_session_display                 # an Xvfb display of its own, unless one is given
#   "$WINE64" "$(wine_session_winpath build/x.exe)" ...
#   wine_session_run "x" 600 build/x.exe ...   # the same, with its verdict printed
#
# Three prefixes, kept in the cache and shared by every checkout on the machine:
#   wow64  a 64-bit prefix with its 32-bit (WoW64) half: wine64 runs in it, and the 32-bit loader
#          runs the shipped exe in the same prefix and wineserver, on the processor where the kernel
#          runs 32-bit programs and through QEMU where it cannot. Many sessions may use it at once.
#   e2e    the end-to-end suite's own, one run at a time: its clean-up ends everything in it. Its
#          windows have no frame drawn (see wine_session_settings).
#   release  the release checks' own (the shipped exe's unit tests and long session), one run at a
#          time like e2e. They run beside the win64 tests, and one wineserver keeps one desktop on
#          the display of the program that started it: programs on other displays, or the window-
#          less unit tests, must not share a server with them.
#   codepage  the code page walk's own (tests/e2e/codepage_walk.sh), one run at a time: it ends
#          its server between code pages. Wine draws the frame there, as in wow64.
# All three are copies of one prefix (base) booted once, under a lock, and marked ready only after
# `wineserver -w`, so a boot that was interrupted is done again from scratch. wine_session_cleanup,
# set as the EXIT trap by wine_session_traps, ends exactly what the session started: its Xvfb by
# pid; in the e2e and release prefixes, the prefix's server. The locks are descriptors 8 and 9 of
# the sourcing shell: whatever the helper starts gets them closed (wine_session_run), or a
# wineserver that outlives the script would hold the prefix.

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

wine_session_xvfb_pid=
wine_session_child_pid=  # a program started in the background, ended by wine_session_cleanup
wine_session_exclusive=0
wine_session_owner=  # set once this session holds the e2e prefix alone

# Wine's settings for every session: the 64-bit loader, quiet, no .NET or Gecko installers, and
# the ANSI code page from the locale: 1251, the program's texts, unless VARNITZ_WINE_LOCALE names
# another locale.
wine_session_environment() {
    export WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
    export LC_ALL="${VARNITZ_WINE_LOCALE:-ru_RU.UTF-8}"
    mkdir -p "$WINE_SESSION_CACHE"
}

# wine_session_base: the booted prefix that the three are copied from, made once under a lock
# of its own (descriptor 8, released on return). The boot takes minutes where its 32-bit half runs
# through QEMU; a copy takes a second.
wine_session_base() {
    (
        wine_session_environment
        # shellcheck disable=SC2030 # the base's, in this subshell alone
        export WINEPREFIX="$WINE_SESSION_CACHE/base"
        exec 8>"$WINEPREFIX.lock"
        flock -x 8
        [ ! -f "$WINEPREFIX/.varnitz-ready" ] || exit 0
        if [ "$(x86_32_how 2>/dev/null)" = qemu ]; then
            echo "booting the Wine prefix $WINEPREFIX (once; minutes: its 32-bit half runs through QEMU)" >&2
        else
            echo "booting the Wine prefix $WINEPREFIX (once; its 32-bit half runs on the processor)" >&2
        fi
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        # wineboot may give up waiting for its emulated 32-bit helpers while they go on.
        timeout 1800 "$WINE64" wineboot -i >/dev/null 2>&1 8>&- 9>&- || true
        timeout 900 "$WINESERVER" -w 8>&- 9>&- || { echo "the prefix boot did not end" >&2; exit 1; }
        touch "$WINEPREFIX/.varnitz-ready"
    )
}

# wine_session_boot_ahead <prefix>...: boots the base now if one of these prefixes is still to be
# made from it, so that the boot can run beside other work (a build, the first test stages).
wine_session_boot_ahead() {
    for wine_session_name in "$@"; do
        [ -f "$WINE_SESSION_CACHE/$wine_session_name/.varnitz-ready" ] || { wine_session_base; return; }
    done
}

# wine_session_prefix <wow64|e2e|release|codepage>: takes the prefix's lock on descriptor 9 (shared for
# wow64, exclusive for the others) and keeps it until the script ends; copies the prefix from the
# booted base first if it is not there.
wine_session_prefix() {
    case $1 in
        wow64) wine_session_exclusive=0 ;;
        e2e|release|codepage) wine_session_exclusive=1 ;;
        *) echo "wine_session_prefix: no prefix \"$1\"" >&2; return 2 ;;
    esac
    wine_session_environment
    # shellcheck disable=SC2031 # the session's own, not the base's
    export WINEPREFIX="$WINE_SESSION_CACHE/$1"
    exec 9>"$WINEPREFIX.lock"
    if [ ! -f "$WINEPREFIX/.varnitz-ready" ]; then
        flock -x 9
        if [ ! -f "$WINEPREFIX/.varnitz-ready" ]; then
            wine_session_base 9>&- || return 1
            rm -rf "$WINEPREFIX" "$WINEPREFIX.copy"
            cp -a "$WINE_SESSION_CACHE/base" "$WINEPREFIX.copy" && mv "$WINEPREFIX.copy" "$WINEPREFIX" || return 1
        fi
    fi
    if [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ] ||
       { wine_session_draws_frames "$1" && ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; }; then
        flock -x 9
        wine_session_settings "$1"
    fi
    if [ "$wine_session_exclusive" = 1 ]; then
        flock -x -w 900 9 || { echo "another run holds $WINEPREFIX" >&2; return 1; }
        wine_session_owner=1
    else
        flock -s 9
    fi
}

wine_session_draws_frames() {
    [ "$1" = wow64 ] || [ "$1" = codepage ]
}

# In the wow64 and codepage prefixes Wine draws the caption and the frame itself (there is no window manager
# under Xvfb), so that screenshots show them. Not in the e2e prefix: there, after a thousand
# minimise and restore cycles, the picture was seen unpainted at the moment it was compared.
# Wine draws the caption buttons' symbols with its Marlett font. Debian's Wine does not look for
# its own fonts (package fonts-wine) where they are installed, and without Marlett the buttons
# show letters: the font goes into the prefix's font folder, which Wine does read.
wine_session_settings() {
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    if wine_session_draws_frames "$1"; then
        "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 8>&- 9>&-
        # The registry reaches user.reg when the server ends.
        timeout 300 "$WINESERVER" -w 8>&- 9>&-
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
    Xvfb -displayfd 3 -screen 0 "${VARNITZ_XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$wine_session_number" >/dev/null 2>&1 8>&- 9>&- &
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

# wine_session_winpath <path>: the Windows path of a Unix one; drive Z: is the Unix root.
wine_session_winpath() {
    printf 'Z:%s' "$(realpath -m "$1")" | tr / '\134'
}

# wine_session_run <what> <seconds> <program> [arguments...]: one Windows program under wine64
# (which hands a 32-bit one to the 32-bit loader), its verdict printed with the seconds since the
# script's $started; returns 1 when it failed or ran out of time, with the end of its error output
# and Wine's error lines. It does not get the lock descriptors.
wine_session_run() {
    wine_session_what=$1
    wine_session_seconds=$2
    shift 2
    wine_session_status=0
    wine_session_errors=$(mktemp)
    WINEDEBUG=err+all,fixme-all timeout -k 10 "$wine_session_seconds" "$WINE64" "$@" 8>&- 9>&- \
        2>"$wine_session_errors" || wine_session_status=$?
    wine_session_elapsed=$(( $(date +%s) - ${started:-$(date +%s)} ))
    if [ "$wine_session_status" -ne 0 ]; then
        echo "$wine_session_what: FAILED (exit code $wine_session_status) after $wine_session_elapsed s;" \
            "the end of its and Wine's error output:" >&2
        tail -n 40 "$wine_session_errors" | sed 's/^/    /' >&2
        rm -f "$wine_session_errors"
        return 1
    fi
    rm -f "$wine_session_errors"
    echo "$wine_session_what: passed in $wine_session_elapsed s"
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

# The EXIT trap. In the e2e and release prefixes everything belongs to this run: the server is
# ended. The wow64 prefix is shared, so its server is left to end by itself once its last program
# is gone. Every step is best-effort, also under set -e: a server already gone makes
# `wineserver -k` fail, and Xvfb must still be stopped.
wine_session_cleanup() {
    if [ -n "$wine_session_child_pid" ]; then
        kill "$wine_session_child_pid" 2>/dev/null || true
        wait "$wine_session_child_pid" 2>/dev/null || true
        wine_session_child_pid=
    fi
    if [ -n "$wine_session_owner" ]; then
        "$WINESERVER" -k 8>&- 9>&- 2>/dev/null || true
        timeout 60 "$WINESERVER" -w 8>&- 9>&- 2>/dev/null || true
        wine_session_owner=
    fi
    if [ -n "$wine_session_xvfb_pid" ]; then
        kill "$wine_session_xvfb_pid" 2>/dev/null || true
        wait "$wine_session_xvfb_pid" 2>/dev/null || true
        wine_session_xvfb_pid=
    fi
    return 0
}
