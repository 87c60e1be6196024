#!/bin/sh
# The tree's style, checked rather than kept by hand: shellcheck on every shell script (its
# settings in .shellcheckrc), clang-format on the C++ (.clang-format) and black on the Python
# (pyproject.toml). Each prints what it examined and what it found.
#   scripts/check_style.sh               the tree (tracked files, and new ones not ignored)
#   scripts/check_style.sh --self-test   planted faults that each check must refuse, and their
#                                        mended forms that it must pass
# Exit status 0 when all is clean, 1 on a finding, 2 when a tool is missing or there is nothing to
# examine. The formatters' output changes between their major versions: a formatter of another
# major version than the tree was formatted with is named and skipped (shellcheck always runs; the
# self-test runs every formatter).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CLANG_FORMAT_MAJOR=14  # Debian 12's
BLACK_MAJOR=23         # Debian 12's

# Whether a formatter of another major version than the tree's is skipped: yes for the tree; no for
# the self-test, whose one-line faults every version refuses alike.
other_versions_skipped=1

work=$(mktemp -d "${TMPDIR:-/tmp}/check_style.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The tree's files, one a line, relative to the root: tracked ones and new ones not ignored; where
# git is missing (a system made only to run the tests), every file but the builds' and the packages'.
tree_files() {
    if git -C "$ROOT" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$ROOT" ls-files --cached --others --exclude-standard -- "$@" | sort -u
        return
    fi
    (cd "$ROOT" && find . \( -name .git -o -name build -o -name node_modules \) -prune -o -type f -print) |
        sed 's|^\./||' | while read -r file; do
            [ $# -eq 0 ] && { echo "$file"; continue; }
            for pattern in "$@"; do
                # shellcheck disable=SC2254 # the pattern is a glob, as git's
                case $file in $pattern) echo "$file"; break ;; esac
            done
        done | sort -u
}

# shell_scripts: every file named *.sh, and every other one whose first line runs a shell.
shell_scripts() {
    tree_files | while read -r file; do
        case $file in
            *.sh) echo "$file" ;;
            *.*) ;;
            *) [ -f "$ROOT/$file" ] && head -n 1 "$ROOT/$file" | grep -q '^#!.*/\(env \)\{0,1\}\(ba\|da\)\{0,1\}sh\b' && echo "$file" ;;
        esac
    done
}


# major <command...>: the first number of the version the command prints.
major() {
    "$@" --version 2>/dev/null | head -n 1 | sed -n 's/[^0-9]*\([0-9][0-9]*\)\..*/\1/p'
}

# check_shell <dir> <file>...: shellcheck over the files, all at once, from <dir> (a script that
# sources another by its path from the root is followed into it).
check_shell() {
    dir=$1
    shift
    command -v shellcheck >/dev/null 2>&1 || { echo "check_style: no shellcheck" >&2; return 2; }
    [ $# -gt 0 ] || { echo "check_style: no shell script to examine" >&2; return 2; }
    (cd "$dir" && shellcheck "$@") >"$work/shellcheck.out" 2>&1
    status=$?
    findings=$(grep -c '^In ' "$work/shellcheck.out")
    echo "shellcheck $(shellcheck --version | sed -n 's/^version: //p'): $# scripts, $findings findings"
    [ "$status" -eq 0 ] && return 0
    cat "$work/shellcheck.out"
    return 1
}

# check_cpp <config dir> <file>...: clang-format's form by <config dir>/.clang-format.
check_cpp() {
    config=$1/.clang-format
    shift
    command -v clang-format >/dev/null 2>&1 || { echo "check_style: no clang-format" >&2; return 2; }
    version=$(major clang-format)
    if [ "$other_versions_skipped" = 1 ] && [ "$version" != "$CLANG_FORMAT_MAJOR" ]; then
        echo "clang-format $version: KNOWN: not checked, the tree is in clang-format $CLANG_FORMAT_MAJOR's form"
        return 0
    fi
    [ $# -gt 0 ] || { echo "check_style: no C++ file to examine" >&2; return 2; }
    clang-format --style="file:$config" --dry-run --Werror "$@" >"$work/clang-format.out" 2>&1
    status=$?
    findings=$(grep -c ': error: code should be clang-formatted' "$work/clang-format.out")
    echo "clang-format $version: $# files, $findings places to change"
    [ "$status" -eq 0 ] && return 0
    head -n 60 "$work/clang-format.out"
    return 1
}

# check_python <config dir> <file>...: black's form by <config dir>/pyproject.toml.
check_python() {
    config=$1/pyproject.toml
    shift
    command -v black >/dev/null 2>&1 || { echo "check_style: no black" >&2; return 2; }
    version=$(major black)
    if [ "$other_versions_skipped" = 1 ] && [ "$version" != "$BLACK_MAJOR" ]; then
        echo "black $version: KNOWN: not checked, the tree is in black $BLACK_MAJOR's form"
        return 0
    fi
    [ $# -gt 0 ] || { echo "check_style: no Python file to examine" >&2; return 2; }
    black --config "$config" --check --diff --quiet "$@" >"$work/black.out" 2>&1
    status=$?
    findings=$(grep -c '^--- ' "$work/black.out")
    echo "black $version: $# files, $findings to reformat"
    [ "$status" -eq 0 ] && return 0
    head -n 60 "$work/black.out"
    return 1
}

# worst <status>...: 2 over 1 over 0.
worst() {
    w=0
    for s in "$@"; do
        [ "$s" -gt "$w" ] && w=$s
    done
    return "$w"
}

if [ "${1:-}" = "--self-test" ]; then
    # Each check with the tree's own settings, over one planted fault and its mended form.
    other_versions_skipped=0
    cp "$ROOT/.shellcheckrc" "$ROOT/.clang-format" "$ROOT/pyproject.toml" "$work/"
    failed=0
    # case_of <expected status> <what> <check> [<file>]
    case_of() {
        expected=$1
        what=$2
        check=$3
        shift 3
        "$check" "$work" "$@" >"$work/case.out" 2>&1
        got=$?
        if [ "$got" -eq "$expected" ]; then
            echo "self-test: $what: status $got, as it must be"
        else
            echo "self-test: FAILED: $what: status $got, not $expected" >&2
            sed 's/^/    /' "$work/case.out" >&2
            failed=1
        fi
    }
    # shellcheck disable=SC2016 # the planted script's own text
    printf '#!/bin/sh\nset -eu\nrm -rf $1/build\n' >"$work/planted.sh"
    # shellcheck disable=SC2016 # the mended script's own text
    printf '#!/bin/sh\nset -eu\nrm -rf "$1/build"\n' >"$work/mended.sh"
    case_of 1 "shellcheck refuses an unquoted variable" check_shell planted.sh
    case_of 0 "shellcheck passes it quoted" check_shell mended.sh
    printf 'int Twice(int x) { return  2*x; }\n' >"$work/planted.cpp"
    printf 'int Twice(int x) { return 2 * x; }\n' >"$work/mended.cpp"
    case_of 1 "clang-format refuses a misformatted line" check_cpp "$work/planted.cpp"
    case_of 0 "clang-format passes it formatted" check_cpp "$work/mended.cpp"
    printf 'def twice(x):\n    return  2*x\n' >"$work/planted.py"
    printf 'def twice(x):\n    return 2 * x\n' >"$work/mended.py"
    case_of 1 "black refuses a misformatted line" check_python "$work/planted.py"
    case_of 0 "black passes it formatted" check_python "$work/mended.py"
    case_of 2 "a check with nothing to examine fails" check_shell
    exit "$failed"
fi

shell_scripts >"$work/scripts"
tree_files '*.cpp' '*.h' >"$work/cpp"
tree_files '*.py' >"$work/py"

# shellcheck disable=SC2046 # the file lists, a name a line, none with a space
{
    check_shell "$ROOT" $(cat "$work/scripts")
    s1=$?
    (cd "$ROOT" && check_cpp "$ROOT" $(cat "$work/cpp"))
    s2=$?
    (cd "$ROOT" && check_python "$ROOT" $(cat "$work/py"))
    s3=$?
}
worst "$s1" "$s2" "$s3"
