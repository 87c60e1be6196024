"""What every release check does with its inputs: a missing, empty or unreadable file ends the check
with a message naming it, never with a traceback and never with a pass."""
import os
import subprocess
import sys


def need_file(check, path):
    """The bytes of path; exits with status 2 and a message naming path unless it has some."""
    if not os.path.exists(path):
        why = "no such file"
    elif not os.path.isfile(path):
        why = "not a regular file"
    elif not os.access(path, os.R_OK):
        why = "unreadable"
    elif os.path.getsize(path) == 0:
        why = "empty"
    else:
        with open(path, "rb") as f:
            return f.read()
    refuse(check, f"{path}: {why}")


def refuse(check, message):
    print(f"{check}: {message}", file=sys.stderr)
    sys.exit(2)


def expect_refusal(check, what, command, named, status=None, reason=None):
    """One self-test case: command must fail (with status, when given), name named and say reason (when
    given) in its output. Returns the error, or None."""
    run = subprocess.run(command, capture_output=True, text=True)
    output = run.stdout + run.stderr
    key = reason or named
    first = next((line for line in output.splitlines() if key in line), output[:200])
    print(f"  {what}: exit {run.returncode}: {first.strip()}")
    if (
        run.returncode == 0
        or (status is not None and run.returncode != status)
        or named not in output
        or (reason and reason not in output)
    ):
        return (
            f"{check}: self-test: {what}: exit {run.returncode}, expected a failure naming {named}"
            f"{f' and saying {reason}' if reason else ''}:\n{output}"
        )
    return None


def self_test_verdict(check, errors):
    """Prints the self-test's errors (None for a case that passed) and its verdict; the exit status."""
    errors = [e for e in errors if e]
    for error in errors:
        print(error, file=sys.stderr)
    print(f"{check}: self-test {'FAILED' if errors else 'passed'}")
    return 1 if errors else 0
