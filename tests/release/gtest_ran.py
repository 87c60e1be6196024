#!/usr/bin/python3
"""A googletest run counts only when it ran tests: reads the JSON report of --gtest_output=json.

    gtest_ran.py <report.json> <what> [least]      at least that many tests run (default 1), none failed
    gtest_ran.py --self-test

A filter that selects nothing, or a program that ends before writing its report, exits 0 just
the same; this tells them apart. Exits 1 when too few ran or one failed, 2 on a missing, empty or
broken report.
"""
import json
import os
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


def report(*results):
    """A report with one test a result: (status, result, failed)."""
    return json.dumps({"tests": len(results), "testsuites": [{"name": "S", "testsuite": [
        {"name": f"T{k}", "classname": "S", "status": status, "result": result,
         **({"failures": [{"failure": "x"}]} if failed else {})}
        for k, (status, result, failed) in enumerate(results)]}]})


def self_test():
    ok = ("RUN", "COMPLETED", False)
    plants = [
        ("a missing report",   None,                                            2, "no such file"),
        ("an empty report",    "",                                              2, "empty"),
        ("not a report",       "[==========] 0 tests\n",                        2, "not a googletest report"),
        ("no test selected",   report(),                                        1, "0 tests run, fewer than 1"),
        ("tests filtered out", report(("NOTRUN", "SUPPRESSED", False)),          1, "0 tests run, fewer than 1"),
        ("a test failed",      report(ok, ("RUN", "COMPLETED", True)),          1, "FAIL: planted: S.T1"),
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
    return self_test_verdict("gtest_ran", errors)


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 1))
