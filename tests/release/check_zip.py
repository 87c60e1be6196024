#!/usr/bin/python3
"""Checks the release ZIP as a Windows user gets it: Dorvel.exe then readme.txt, no extra fields
(Unix times or ids), one date for both, the exe byte for byte the built one, and a readme that old
Notepad shows right (a UTF-8 byte order mark, CR LF line ends).

    check_zip.py Varnitz-<version>.zip Dorvel.exe
    check_zip.py --self-test      planted ZIPs, each of which it must refuse, and one it must pass

Prints each failure and what it examined; exits 1 when any fails, 2 when an input is missing,
empty or not a ZIP.
"""
import os
import sys
import tempfile
import zipfile

from check_input import expect_refusal, need_file, refuse, self_test_verdict


def check(zip_path, exe_path):
    """The failures, and a line saying what was examined."""
    need_file("check_zip", zip_path)
    built = need_file("check_zip", exe_path)
    errors = []
    try:
        archive = zipfile.ZipFile(zip_path)
    except zipfile.BadZipFile as error:
        refuse("check_zip", f"{zip_path}: not a ZIP ({error})")
    with archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        if names != ["Dorvel.exe", "readme.txt"]:
            return [f"{zip_path}: entries {names}, expected Dorvel.exe then readme.txt"], ""
        for info in infos:
            if info.extra:
                errors.append(f"{info.filename}: extra field {info.extra.hex()} (Unix times or ids)")
            if info.date_time != infos[0].date_time:
                errors.append(f"{info.filename}: its own date {info.date_time}")
        exe = archive.read("Dorvel.exe")
        if exe != built:
            errors.append(f"Dorvel.exe in the ZIP is not {exe_path}")
        text = archive.read("readme.txt")
    if not text.startswith(b"\xef\xbb\xbf"):
        errors.append("readme.txt has no UTF-8 byte order mark: old Notepad would show it as ANSI")
    if text.count(b"\n") != text.count(b"\r\n"):
        errors.append("readme.txt has a line end without CR: old Notepad shows one long line")
    if text.count(b"\r\n") == 0:
        errors.append("readme.txt has no line")
    try:
        text[3:].decode("utf-8")
    except UnicodeDecodeError as error:
        errors.append(f"readme.txt is not UTF-8: {error}")
    lines = text.count(b"\r\n")
    examined = f"{zip_path}: Dorvel.exe {len(exe)} bytes, readme.txt {lines} lines"
    return errors, examined


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    errors, examined = check(argv[1], argv[2])
    if examined:
        print(examined)
    for error in errors:
        print("FAIL:", error)
    if not errors:
        print("ZIP: Dorvel.exe and readme.txt, no extra fields, one date, text for Notepad")
    return 1 if errors else 0


README = "\ufeffVarnitz\r\nКалькулятор\r\n".encode("utf-8")
EXE = b"MZ" + bytes(100)
WHEN = (2020, 1, 1, 0, 0, 0)


def write_zip(path, entries):
    """entries: (name, bytes[, date, extra]) in order."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data, *rest in entries:
            info = zipfile.ZipInfo(name, rest[0] if rest else WHEN)
            info.compress_type = zipfile.ZIP_DEFLATED
            if len(rest) > 1:
                info.extra = rest[1]
            archive.writestr(info, data)


def self_test():
    good = [("Dorvel.exe", EXE), ("readme.txt", README)]
    # what, entries (None: no file, bytes: the file itself), the failure it must report
    plants = [
        ("a missing ZIP", None, "no such file"),
        ("an empty ZIP", b"", "empty"),
        ("a text file", b"not a ZIP\n", "not a ZIP"),
        ("an empty archive", [], "entries []"),
        ("the entries swapped", good[::-1], "expected Dorvel.exe then"),
        ("a third entry", good + [("extra.txt", b"x")], "expected Dorvel.exe then"),
        ("Unix times", [good[0], ("readme.txt", README, WHEN, b"UT\x05\x00\x01\0\0\0\0")], "extra field"),
        ("two dates", [good[0], ("readme.txt", README, (2021, 1, 1, 0, 0, 0))], "its own date"),
        ("another exe", [("Dorvel.exe", EXE + b"x"), good[1]], "is not"),
        ("no byte order mark", [good[0], ("readme.txt", README[3:])], "no UTF-8 byte order mark"),
        ("a line end without CR", [good[0], ("readme.txt", README + b"x\n")], "without CR"),
        ("an empty readme", [good[0], ("readme.txt", b"\xef\xbb\xbf")], "no line"),
        ("not UTF-8", [good[0], ("readme.txt", b"\xef\xbb\xbf\xe0\r\n")], "not UTF-8"),
    ]
    errors = []
    with tempfile.TemporaryDirectory() as folder:
        exe = os.path.join(folder, "Dorvel.exe")
        with open(exe, "wb") as f:
            f.write(EXE)
        command = [sys.executable, os.path.abspath(__file__)]
        write_zip(os.path.join(folder, "good.zip"), good)
        passed, _ = check(os.path.join(folder, "good.zip"), exe)
        if passed:
            errors.append(f"check_zip: self-test: a good ZIP was refused: {passed}")
        for number, (what, entries, reason) in enumerate(plants):
            path = os.path.join(folder, f"planted{number}.zip")
            if isinstance(entries, bytes):
                with open(path, "wb") as f:
                    f.write(entries)
            elif entries is not None:
                write_zip(path, entries)
            errors.append(expect_refusal("check_zip", what, command + [path, exe], path, reason=reason))
        missing_exe = os.path.join(folder, "missing.exe")
        errors.append(
            expect_refusal(
                "check_zip", "a missing exe", command + [os.path.join(folder, "good.zip"), missing_exe], missing_exe, 2
            )
        )
    return self_test_verdict("check_zip", errors)


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1:] == ["--self-test"] else main(sys.argv))
