#!/usr/bin/python3
"""Checks the release ZIP as a Windows user gets it: Dorvel.exe then readme.txt, no extra fields
(Unix times or ids), one date for both, the exe byte for byte the built one, and a readme that old
Notepad shows right (a UTF-8 byte order mark, CR LF line ends).

    check_zip.py Varnitz-<version>.zip Dorvel.exe

Prints each failure; exits 1 when any.
"""
import sys
import zipfile


def check(zip_path, exe_path):
    errors = []
    with zipfile.ZipFile(zip_path) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        if names != ["Dorvel.exe", "readme.txt"]:
            return [f"entries {names}, expected Dorvel.exe then readme.txt"]
        for info in infos:
            if info.extra:
                errors.append(f"{info.filename}: extra field {info.extra.hex()} (Unix times or ids)")
            if info.date_time != infos[0].date_time:
                errors.append(f"{info.filename}: its own date {info.date_time}")
        with open(exe_path, "rb") as exe:
            if archive.read("Dorvel.exe") != exe.read():
                errors.append("Dorvel.exe in the ZIP is not the built one")
        text = archive.read("readme.txt")
    if not text.startswith(b"\xef\xbb\xbf"):
        errors.append("readme.txt has no UTF-8 byte order mark: old Notepad would show it as ANSI")
    if text.count(b"\n") != text.count(b"\r\n"):
        errors.append("readme.txt has a line end without CR: old Notepad shows one long line")
    try:
        text[3:].decode("utf-8")
    except UnicodeDecodeError as error:
        errors.append(f"readme.txt is not UTF-8: {error}")
    return errors


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    errors = check(argv[1], argv[2])
    for error in errors:
        print("FAIL:", error)
    if not errors:
        print("ZIP: Dorvel.exe and readme.txt, no extra fields, one date, text for Notepad")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
