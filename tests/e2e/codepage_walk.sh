#!/bin/sh
# Dorvel.exe under the ANSI code pages of other Windows systems, each run compared with its run
# under 1251: the window's pixels, closed and with the list opened (Wine draws the frame), and the
# field texts after one walk of typed and pasted texts and list choices (codepage_test.cpp).
#
#   codepage_walk.sh [--prefix <Wine prefix>] <driver.exe> <Dorvel.exe> <artefact directory> [<planted Dorvel.exe>]
#
# The planted program hands its bytes to the ANSI functions on every code page; the comparison
# must catch it under 1252 before the real runs count. A 32-bit exe runs in the 32-bit loader
# (through QEMU where the kernel runs no 32-bit programs). The prefix (codepage unless --prefix names
# one of scripts/wine_session.sh's) is this script's alone: its server is ended before each run, so
# that each starts in its own locale.
set -u

prefix=codepage
if [ "${1:-}" = --prefix ] && [ $# -ge 2 ]; then
    prefix=$2
    shift 2
fi
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: $0 [--prefix <Wine prefix>] <driver.exe> <Dorvel.exe> <artefact directory> [<planted Dorvel.exe>]" >&2
    exit 2
fi
driver=$1
dorvel=$2
artifacts=$3
planted=${4:-}
for program in "$driver" "$dorvel" $planted; do
    [ -f "$program" ] || { echo "codepage_walk: no $program" >&2; exit 2; }
done

# Each locale and the ANSI code page Wine takes from it. Georgian is a locale that Windows keeps
# in Unicode only: there Wine's code page is UTF-8, as on a Windows set to use UTF-8 for all.
REFERENCE=ru_RU.UTF-8:1251
OTHERS="en_US.UTF-8:1252 lv_LV.UTF-8:1257 ka_GE.UTF-8:65001"
RECORDS="window.bmp list.bmp walk.txt"
PICTURES="window.bmp list.bmp"

VARNITZ_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$VARNITZ_ROOT/scripts/wine_session.sh"
wine_session_traps
wine_session_prefix "$prefix" || exit 2
VARNITZ_OWN_DISPLAY=1 wine_session_display || exit 2

if file -b "$dorvel" | grep -q 'PE32+'; then
    seconds=300
    message_timeout=5000
else
    seconds=1200  # a 32-bit start through QEMU takes a minute or more, each message seconds
    message_timeout=120000
fi

# walk <exe> <locale:code page> <folder> [reference folder]: the driver's walk under that locale,
# its record in the folder; with a reference folder, its pictures are shot until they equal the
# reference's (the hang limit bounds it). Fails when the driver fails or ran no test, or Wine gave
# another code page. Each walk has a server of its own, started in its locale.
walk() {
    walk_locale=${2%%:*}
    walk_codepage=${2##*:}
    rm -rf "$3"
    mkdir -p "$3"
    wine_session_stop_server
    walk_status=0
    LC_ALL=$walk_locale wine_session_run --quiet "codepage_walk: $walk_locale" "$seconds" "$3/driver.log" "$driver" \
        "--dorvel=$(wine_session_winpath "$1")" \
        "--artifacts=$(wine_session_winpath "$3")" ${4:+"--reference=$(wine_session_winpath "$4")"} \
        "--message-timeout-ms=$message_timeout" --gtest_filter='CodePage.*' \
        "--gtest_output=json:$(wine_session_winpath "$3/walk.json")" || walk_status=$?
    for shot in window list; do
        [ ! -f "$3/$shot.bmp" ] || convert "$3/$shot.bmp" "$3/$shot.png" 2>/dev/null
    done
    [ "$walk_status" = 0 ] || return 1
    /usr/bin/python3 "$VARNITZ_ROOT/tests/release/gtest_ran.py" "$3/walk.json" "codepage walk $walk_locale" || return 1
    walk_seen=$(cat "$3/codepage.txt" 2>/dev/null)
    if [ "$walk_seen" != "$walk_codepage" ]; then
        echo "codepage_walk: $walk_locale gave the code page \"$walk_seen\", not $walk_codepage (is the locale generated?)" >&2
        return 1
    fi
}

# differences <folder> <reference folder>: the records that differ, one word each; nothing when
# all are the same. A missing record differs.
differences() {
    for record in $RECORDS; do
        cmp -s "$1/$record" "$2/$record" || echo "$record"
    done
}

# A known fault: Wine 10 loads only the system font of its own code page, which lacks the
# Cyrillic letters, so there the program gives its controls another face of the same size, and the
# pictures differ from 1251's (the texts do not). Wine 8 finds no system bitmap font of its own and
# draws both alike. So the pictures count under Wine 8; under Wine 10 the 1252 window only must not
# be the planted build's, whose letters are the Western font's.
wine_major=$("$WINE64" --version 2>/dev/null | sed -n 's/^wine-\([0-9]*\).*/\1/p')
pictures_count=1
if [ "${wine_major:-0}" -ge 10 ]; then
    pictures_count=0
    echo "codepage_walk: KNOWN FAULT: under Wine $wine_major the pictures are compared but do not count" \
        "(the controls are drawn in another face with the Cyrillic letters); the texts count"
fi

started=$(date +%s)
reference=$artifacts/${REFERENCE%%.*}
walk "$dorvel" "$REFERENCE" "$reference" || exit 1
echo "codepage_walk: $(basename "$dorvel") under ${REFERENCE%%:*}, code page ${REFERENCE##*:}: the reference"

if [ -n "$planted" ]; then
    # The driver may fail on it as well; only the comparison counts here.
    walk "$planted" en_US.UTF-8:1252 "$artifacts/planted" >/dev/null 2>&1
    caught=$(differences "$artifacts/planted" "$reference" | tr '\n' ' ')
    case $caught in
        *window.bmp*walk.txt*) echo "codepage_walk: the planted fault (bytes unconverted under 1252) is caught: $caught" ;;
        *) echo "codepage_walk: FAILED: the planted fault went unseen (differs: ${caught:-nothing})" >&2; exit 1 ;;
    esac
fi

# Where the pictures count, each is shot until it equals 1251's: a wrong one fails at the hang limit.
pictures_reference=
[ "$pictures_count" = 0 ] || pictures_reference=$reference
failed=0
for other in $OTHERS; do
    folder=$artifacts/${other%%.*}
    if ! walk "$dorvel" "$other" "$folder" "$pictures_reference"; then
        failed=1
        continue
    fi
    different=$(differences "$folder" "$reference" | tr '\n' ' ')
    if [ "$pictures_count" = 0 ]; then
        if [ "${other%%:*}" = en_US.UTF-8 ] && [ -n "$planted" ] &&
            cmp -s "$folder/window.bmp" "$artifacts/planted/window.bmp"; then
            failed=1
            echo "codepage_walk: FAILED: under en_US.UTF-8 the window is the planted build's: its letters are the Western font's" >&2
            continue
        fi
        for picture in $PICTURES; do
            case " $different " in
                *" $picture "*) echo "codepage_walk: KNOWN FAULT: under ${other%%:*} $picture differs from ${REFERENCE%%:*}" ;;
            esac
        done
        # shellcheck disable=SC2086 # a list of words
        different=$(printf '%s\n' $different | grep -v -x -F -e window.bmp -e list.bmp | tr '\n' ' ' || true)
    fi
    if [ -n "${different% }" ]; then
        failed=1
        echo "codepage_walk: FAILED: under ${other%%:*} (code page ${other##*:}) these differ from ${REFERENCE%%:*}: $different" >&2
        ! cmp -s "$folder/walk.txt" "$reference/walk.txt" && diff "$reference/walk.txt" "$folder/walk.txt" | head -20 >&2
        for shot in window list; do
            [ -f "$folder/$shot.png" ] || continue
            compare "$reference/$shot.png" "$folder/$shot.png" "$folder/$shot-difference.png" 2>/dev/null
            # Where, for a reader who has only the log: the count and the box that holds them.
            count=$(compare -metric AE "$reference/$shot.png" "$folder/$shot.png" null: 2>&1)
            box=$(convert "$reference/$shot.png" "$folder/$shot.png" -compose difference -composite \
                -threshold 0 -trim -format '%wx%h%X%Y' info: 2>/dev/null)
            [ "$count" = 0 ] || echo "codepage_walk: $shot.bmp: $count pixels differ, inside $box of $(identify -format '%wx%h' "$folder/$shot.png")" >&2
        done
        continue
    fi
    if [ "$pictures_count" = 1 ]; then
        echo "codepage_walk: under ${other%%:*}, code page ${other##*:}: the same pixels and texts as ${REFERENCE%%:*}"
    else
        echo "codepage_walk: under ${other%%:*}, code page ${other##*:}: the same texts as ${REFERENCE%%:*}"
    fi
done
# Side by side for a reader, 1251 first.
for shot in window list; do
    set --
    for locale in $REFERENCE $OTHERS; do
        [ ! -f "$artifacts/${locale%%.*}/$shot.png" ] || set -- "$@" "$artifacts/${locale%%.*}/$shot.png"
    done
    convert "$@" +append "$artifacts/$shot-side-by-side.png" 2>/dev/null &&
        echo "codepage_walk: $artifacts/$shot-side-by-side.png"
done
echo "codepage_walk: $(( $(date +%s) - started )) s"
exit $failed
