#!/usr/bin/python3
"""A googletest run counts only when it ran tests: reads the JSON report of --gtest_output=json.

    gtest_ran.py <report.json> <what> [least]      at least that many tests run (default 1), none failed
    gtest_ran.py --run <report.json> <what> <program> [argument...]
        runs a googletest program (through an emulator, when it is the first word) with
        --gtest_output=json:<report>, from the report's folder, and judges its exit and the report
    gtest_ran.py --self-test [<program> [argument...]]
        planted reports and stand-in programs; with a real unit program, that program filtered to no test

A filter that selects nothing, or a program that ends before writing its report, exits 0 just
the same; this tells them apart. Exits 1 when too few ran or one failed, 2 on a missing, empty or
broken report.
"""
import json
import os
import subprocess
import sys
import tempfile

from check_input import expect_refusal, need_file, refuse, self_test_verdict


def check(path, what, least):
    try:
        report = json.loads(need_file("gtest_ran", path))
        tests = [t for suite in report["testsuites"] for t in suite["testsuite"]]
    except (ValueError, KeyError, TypeError) as error:
        refuse("gtest_ran", f"{path}: not a googletest report ({error})")
    ran = [t for t in tests if t.get("status") == "RUN" and t.get("result") == "COMPLETED"]
    failed = [f"{t.get('classname')}.{t.get('name')}" for t in tests if t.get("failures")]
    print(f"{what}: {len(ran)} tests run, {len(failed)} failed ({path})")
    if failed:
        print(f"FAIL: {what}: {', '.join(failed[:10])}")
    if len(ran) < least:
        print(f"FAIL: {what}: {len(ran)} tests run, fewer than {least}")
    return 1 if failed or len(ran) < least else 0


def run(path, what, command):
    """Runs command with its report written to path; 1 unless it ends with 0 and the report counts."""
    folder, name = os.path.split(os.path.abspath(path))
    command = [os.path.abspath(word) if "/" in word and os.path.exists(word) else word for word in command]
    if os.path.exists(path):
        os.remove(path)
    status = subprocess.run(command + [f"--gtest_output=json:{name}"], cwd=folder).returncode
    if status != 0:
        print(f"FAIL: {what}: the program exited with {status}")
        if not os.path.exists(path):
            return 1
    judged = check(path, what, 1)
    return 1 if status != 0 else judged


def report(*results):
    """A report with one test a result: (status, result, failed)."""
    return json.dumps(
        {
            "tests": len(results),
            "testsuites": [
                {
                    "name": "S",
                    "testsuite": [
                        {
                            "name": f"T{k}",
                            "classname": "S",
                            "status": status,
                            "result": result,
                            **({"failures": [{"failure": "x"}]} if failed else {}),
                        }
                        for k, (status, result, failed) in enumerate(results)
                    ],
                }
            ],
        }
    )


def self_test(program):
    ok = ("RUN", "COMPLETED", False)
    plants = [
        ("a missing report", None, 2, "no such file"),
        ("an empty report", "", 2, "empty"),
        ("not a report", "[==========] 0 tests\n", 2, "not a googletest report"),
        ("no test selected", report(), 1, "0 tests run, fewer than 1"),
        ("tests filtered out", report(("NOTRUN", "SUPPRESSED", False)), 1, "0 tests run, fewer than 1"),
        ("a test failed", report(ok, ("RUN", "COMPLETED", True)), 1, "FAIL: planted: S.T1"),
    ]
    errors = []
    with tempfile.TemporaryDirectory() as folder:
        good = os.path.join(folder, "good.json")
        with open(good, "w") as f:
            f.write(report(ok, ok))
        if check(good, "good", 2) != 0:
            errors.append("gtest_ran: self-test: a good report was refused")
        command = [sys.executable, os.path.abspath(__file__)]
        for number, (what, text, status, reason) in enumerate(plants):
            path = os.path.join(folder, f"planted{number}.json")
            if text is not None:
                with open(path, "w") as f:
                    f.write(text)
            errors.append(expect_refusal("gtest_ran", what, command + [path, "planted"], path, status, reason))
        # Programs, run as a stage runs its unit programs: one that writes no report, one that runs
        # no test and passes, and the real one filtered to no test.
        stand_ins = [
            ("a program that writes no report", ["true"], 2, "no such file"),
            (
                "a program that runs no test",
                ["sh", "-c", f"echo '{report()}' >\"${{1#--gtest_output=json:}}\"", "sh"],
                1,
                "0 tests run, fewer than 1",
            ),
            (
                "a program that fails after its report",
                ["sh", "-c", f"echo '{report(ok)}' >\"${{1#--gtest_output=json:}}\"; exit 3", "sh"],
                1,
                "exited with 3",
            ),
        ]
        if program:
            stand_ins.append(
                (
                    "the unit program filtered to no test",
                    program + ["--gtest_filter=Planted.NoSuchTest"],
                    1,
                    "0 tests run, fewer than 1",
                )
            )
        for number, (what, stand_in, status, reason) in enumerate(stand_ins):
            path = os.path.join(folder, f"run{number}.json")
            errors.append(
                expect_refusal(
                    "gtest_ran",
                    what,
                    command + ["--run", path, "planted"] + stand_in,
                    path if status == 2 else "planted",
                    status,
                    reason,
                )
            )
    return self_test_verdict("gtest_ran", errors)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--self-test"]:
        sys.exit(self_test(sys.argv[2:]))
    if sys.argv[1:2] == ["--run"] and len(sys.argv) >= 5:
        sys.exit(run(sys.argv[2], sys.argv[3], sys.argv[4:]))
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 1))
