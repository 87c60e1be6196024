# Sourced by the check scripts: what each does with its input and with the tools it runs, so that
# a check never passes on a missing input or on a tool that failed.

# need_file <check> <file>: fails, naming the file, unless it is a readable regular file with bytes.
need_file() {
    if [ ! -e "$2" ]; then set -- "$1" "$2" "no such file"
    elif [ ! -f "$2" ]; then set -- "$1" "$2" "not a regular file"
    elif [ ! -r "$2" ]; then set -- "$1" "$2" "unreadable"
    elif [ ! -s "$2" ]; then set -- "$1" "$2" "empty"
    else return 0
    fi
    echo "$1: $2: $3" >&2
    return 1
}

# run_saved <check> <output> <command>...: runs the command, its standard output into <output> and
# its errors into <output>.err; when it fails, shows both and fails. Read <output> only after this.
run_saved() {
    run_saved_check=$1
    run_saved_out=$2
    shift 2
    run_saved_status=0
    "$@" >"$run_saved_out" 2>"$run_saved_out.err" || run_saved_status=$?
    [ "$run_saved_status" -eq 0 ] && return 0
    echo "$run_saved_check: \"$*\" failed (exit $run_saved_status):" >&2
    head -n 20 "$run_saved_out.err" >&2
    head -n 20 "$run_saved_out" >&2
    return 1
}

# expect <check> <status> <what> <text> <command>...: one case of a self-test. The command must end
# with <status> and print <text> (on either stream); then it prints "  <what>: <that line>".
# Otherwise it shows the output and ends the self-test, naming the case.
expect() {
    expect_check=$1
    expect_status=$2
    expect_what=$3
    expect_text=$4
    shift 4
    expect_out=$(mktemp "${TMPDIR:-/tmp}/expect.XXXXXX")
    expect_ran=0
    "$@" >"$expect_out" 2>&1 || expect_ran=$?
    if [ "$expect_ran" -ne "$expect_status" ] || ! grep -qF -- "$expect_text" "$expect_out"; then
        cat "$expect_out" >&2
        rm -f "$expect_out"
        echo "$expect_check: self-test: $expect_what: exit $expect_ran, expected $expect_status and \"$expect_text\"" >&2
        exit 1
    fi
    echo "  $expect_what: $(grep -F -- "$expect_text" "$expect_out" | head -n 1)"
    rm -f "$expect_out"
}
