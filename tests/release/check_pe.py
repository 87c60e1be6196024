#!/usr/bin/python3
"""Checks the shipped 32-bit Dorvel.exe as a file: its headers, and its resources against resources/
(the picture, the icon and the manifest byte for byte; the version record field by field). Its
imports and hardening (the allowed DLLs, ASLR, DEP, no writable code) are check_imports.py's.

    check_pe.py --ids <build>/generated/varnitz/program_resources.h build/win32/bin/Dorvel.exe
    check_pe.py --ids ... --res Dorvel.res     only the resources, from windres's .res output

The resource identifiers, the picture's size and the version are the build's own (the header CMake
makes, which Dorvel.rc and the shell include); everything else is stated here.

Prints each check and how many resources and sections it examined; exits 1 when any fails, 2 when
the file is missing, empty or not what it should be.

    check_pe.py --ids ... [--res] --self-test <file>
        plants faults in copies of a file that passes (a missing, empty or text file, the file cut
        short, a byte of the manifest changed, for an exe subsystem version 4.0) and fails unless each
        is refused.

Needs python3-pefile for an exe.
"""

import argparse
import pathlib
import re
import struct
import subprocess
import sys
import tempfile

from check_input import expect_refusal, need_file, refuse, self_test_verdict

RESOURCES = pathlib.Path(__file__).resolve().parents[2] / "resources"

RT_BITMAP, RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 2, 3, 14, 16, 24
LANG_EN_US = 1033


def read_ids(path):
    """The #defines of program_resources.h, numbers as ints and strings without their quotes."""
    ids = {}
    text = need_file("check_pe", path).decode("utf-8", "replace")
    for name, value in re.findall(r"^#define[ \t]+(VARNITZ_\w+)[ \t]+(.+?)[ \t]*$", text, re.M):
        ids[name] = value[1:-1] if value.startswith('"') else int(value, 0)
    needed = [
        "VARNITZ_VERSION_MAJOR",
        "VARNITZ_VERSION_MINOR",
        "VARNITZ_VERSION_TEXT",
        "VARNITZ_PROGRAM_ICON_ID",
        "VARNITZ_PLATE_PICTURE_ID",
        "VARNITZ_PLATE_PICTURE_WIDTH",
        "VARNITZ_PLATE_PICTURE_HEIGHT",
    ]
    missing = [name for name in needed if name not in ids]
    if missing:
        refuse("check_pe", f"{path} lacks {', '.join(missing)}")
    return ids


IDS = {}  # read_ids of --ids, before any check


def picture_bytes():
    """A bottom-up 24-bit picture, rows already a multiple of 4 bytes, and two zero bytes."""
    return IDS["VARNITZ_PLATE_PICTURE_WIDTH"] * 3 * IDS["VARNITZ_PLATE_PICTURE_HEIGHT"] + 2


def icon_formats():
    """(side, bits per pixel) of each icon image, from the resource generator's kProgramIconFormats."""
    header = RESOURCES / "generator" / "images.h"
    table = re.search(r"kProgramIconFormats\[\] = \{(.*?)\n\};", need_file("check_pe", header).decode(), re.S)
    rows = re.findall(r"\{(\d+), (\d+)\}", table.group(1)) if table else []
    if not rows:
        refuse("check_pe", f"{header}: no kProgramIconFormats table")
    return [(int(side), int(bits)) for side, bits in rows]


def icon_group():
    """One entry an image: width/height, colour count, planes, bits per pixel, bytes, ICON identifier.
    The bytes are those of the image in resources/program_icon.ico, which the exe must hold unchanged."""
    ico = (RESOURCES / "program_icon.ico").read_bytes()
    return [
        (side, 16 if bits == 4 else 0, 1, bits, struct.unpack_from("<I", ico, 6 + 16 * k + 8)[0], k + 1)
        for k, (side, bits) in enumerate(icon_formats())
    ]


def resource_table():
    """(type, identifier) -> bytes; nothing else, each under LANG_EN_US only."""
    icons = icon_group()
    return {
        (RT_BITMAP, IDS["VARNITZ_PLATE_PICTURE_ID"]): 40 + picture_bytes(),
        **{(RT_ICON, rid): length for (_, _, _, _, length, rid) in icons},
        (RT_GROUP_ICON, IDS["VARNITZ_PROGRAM_ICON_ID"]): 6 + 14 * len(icons),
        (RT_VERSION, 1): 532,
        (RT_MANIFEST, 1): len((RESOURCES / "Dorvel.manifest").read_bytes()),
    }


def bitmap_header():  # BITMAPINFOHEADER of the picture
    return {
        "biSize": 40,
        "biWidth": IDS["VARNITZ_PLATE_PICTURE_WIDTH"],
        "biHeight": IDS["VARNITZ_PLATE_PICTURE_HEIGHT"],
        "biPlanes": 1,
        "biBitCount": 24,
        "biCompression": 0,
        "biSizeImage": picture_bytes(),
        "biXPelsPerMeter": 2834,
        "biYPelsPerMeter": 2834,
        "biClrUsed": 0,
        "biClrImportant": 0,
    }


def fixed_file_info():  # VS_FIXEDFILEINFO
    version = IDS["VARNITZ_VERSION_MAJOR"] << 16 | IDS["VARNITZ_VERSION_MINOR"]
    return {
        "dwSignature": 0xFEEF04BD,
        "dwStrucVersion": 0x10000,
        "dwFileVersionMS": version,
        "dwFileVersionLS": 0,
        "dwProductVersionMS": version,
        "dwProductVersionLS": 0,
        "dwFileFlagsMask": 0x17,
        "dwFileFlags": 0,
        "dwFileOS": 4,
        "dwFileType": 1,
        "dwFileSubtype": 0,
        "dwFileDateMS": 0,
        "dwFileDateLS": 0,
    }


def version_strings():
    return [
        ("CompanyName", "Varnitz Studio"),
        ("FileDescription", "Калькулятор конденсаторов"),
        ("OriginalFilename", "Dorvel.exe"),
        ("ProductName", "Varnitz"),
        ("ProductVersion", IDS["VARNITZ_VERSION_TEXT"]),
    ]


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print(f"{'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail else ""))
        return ok

    def equal(self, what, actual, expected):
        return self.check(
            actual == expected, what, f"{actual!r}" if actual == expected else f"{actual!r}, expected {expected!r}"
        )


# --- The executable ------------------------------------------------------------------------


def check_headers(pe, report):
    import pefile

    report.equal("machine", hex(pe.FILE_HEADER.Machine), hex(pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]))
    report.equal("optional header magic (PE32)", hex(pe.OPTIONAL_HEADER.Magic), hex(pefile.OPTIONAL_HEADER_MAGIC_PE))
    report.equal(
        "subsystem (Windows GUI)", pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
    )
    oh = pe.OPTIONAL_HEADER
    report.equal("subsystem version", (oh.MajorSubsystemVersion, oh.MinorSubsystemVersion), (5, 0))
    report.equal("operating system version", (oh.MajorOperatingSystemVersion, oh.MinorOperatingSystemVersion), (5, 0))
    report.check(len(pe.sections) >= 2, "sections present", f"{len(pe.sections)}")


def exe_resources(pe):
    """{(type, id, language): bytes} and the names that are not numbers."""
    found, named = {}, []
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for rtype in directory.entries if directory else []:
        for rid in rtype.directory.entries:
            for lang in rid.directory.entries:
                if rtype.name is not None or rid.name is not None:
                    named.append(f"{rtype.name or rtype.id}/{rid.name or rid.id}")
                    continue
                entry = lang.data.struct
                found[(rtype.id, rid.id, lang.id)] = pe.get_data(entry.OffsetToData, entry.Size)
    return found, named


# --- A .res file ---------------------------------------------------------------------------

# The empty entry a 32-bit .res file starts with.
RES_MARK = struct.pack("<IIHHHHIHHII", 0, 32, 0xFFFF, 0, 0xFFFF, 0, 0, 0, 0, 0, 0)


def res_resources(data):
    """The same from a 32-bit .res file: a list of RESOURCEHEADER + data, each 4-aligned.
    Raises ValueError or struct.error on a broken file."""
    if not data.startswith(RES_MARK):
        raise ValueError("no 32-bit .res mark at its start")
    found, named = {}, []
    pos = 0
    while pos < len(data):
        data_size, header_size = struct.unpack_from("<II", data, pos)
        if header_size < 24 or pos + header_size + data_size > len(data):
            raise ValueError(f"the entry at byte {pos} runs past the end")
        fields = data[pos + 8 : pos + header_size]

        def name_or_id(at):
            if fields[at : at + 2] == b"\xff\xff":
                return struct.unpack_from("<H", fields, at + 2)[0], at + 4
            end = at
            while fields[end : end + 2] != b"\0\0":
                if end >= len(fields):
                    raise ValueError(f"a name in the entry at byte {pos} runs past its header")
                end += 2
            return fields[at:end].decode("utf-16-le"), (end + 2 + 3) & ~3

        rtype, at = name_or_id(0)
        rid, at = name_or_id(at)
        at = (at + 3) & ~3
        _data_version, _memory_flags, language = struct.unpack_from("<IHH", fields, at)
        body = data[pos + header_size : pos + header_size + data_size]
        pos = (pos + header_size + data_size + 3) & ~3
        if rtype == 0 and data_size == 0:
            continue  # the empty first entry that marks a 32-bit .res
        if isinstance(rtype, str) or isinstance(rid, str):
            named.append(f"{rtype}/{rid}")
        else:
            found[(rtype, rid, language)] = body
    return found, named


# --- The resources -------------------------------------------------------------------------


def check_resource_table(found, named, report):
    report.check(not named, "no named resources", ", ".join(named))
    for (rtype, rid, lang), body in sorted(found.items()):
        print(f"     type {rtype:2} id {rid:4} language {lang}: {len(body)} bytes")
    actual = {(t, i): len(b) for (t, i, lang), b in found.items()}
    report.equal("resource types, identifiers and sizes", actual, resource_table())
    report.equal("languages", sorted({lang for (_, _, lang) in found}), [LANG_EN_US])
    report.equal("one language per resource", len(found), len(actual))


def resource(found, rtype, rid):
    return found.get((rtype, rid, LANG_EN_US), b"")


def check_bitmap(found, report):
    body = resource(found, RT_BITMAP, IDS["VARNITZ_PLATE_PICTURE_ID"])
    if not report.check(len(body) >= 40, "bitmap present"):
        return
    names = list(bitmap_header())
    values = struct.unpack_from("<IiiHHIIiiII", body, 0)
    report.equal("bitmap header", dict(zip(names, values)), bitmap_header())
    report.equal("bitmap ends in two zero bytes", body[-2:], b"\0\0")
    committed = (RESOURCES / "plate_picture.bmp").read_bytes()
    report.check(body == committed[14:], "bitmap equals resources/plate_picture.bmp without its file header")


def check_icons(found, report):
    expected = icon_group()
    group = resource(found, RT_GROUP_ICON, IDS["VARNITZ_PROGRAM_ICON_ID"])
    if not report.check(len(group) == 6 + 14 * len(expected), "icon group present", f"{len(group)} bytes"):
        return
    report.equal(
        "icon group header (reserved, type, count)", struct.unpack_from("<HHH", group, 0), (0, 1, len(expected))
    )
    entries = []
    for k in range(len(expected)):
        w, h, colours, reserved, planes, bits, size, rid = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * k)
        report.check(w == h and reserved == 0, f"icon group entry {k + 1} square, reserved 0")
        entries.append((w, colours, planes, bits, size, rid))
    report.equal("icon group entries", entries, expected)

    ico = (RESOURCES / "program_icon.ico").read_bytes()
    for k, (size, _, _, bits, length, rid) in enumerate(expected):
        image = resource(found, RT_ICON, rid)
        header = struct.unpack_from("<IiiHHI", image, 0) if len(image) >= 40 else None
        report.equal(
            f"icon {rid} header (size, width, height, planes, bits, compression)",
            header,
            (40, size, 2 * size, 1, bits, 0),
        )
        offset = struct.unpack_from("<I", ico, 6 + 16 * k + 12)[0]
        report.check(
            image == ico[offset : offset + length], f"icon {rid} equals its image in resources/program_icon.ico"
        )


def check_manifest(found, report):
    body = resource(found, RT_MANIFEST, 1)
    committed = (RESOURCES / "Dorvel.manifest").read_bytes()
    report.check(body == committed, "manifest equals resources/Dorvel.manifest", f"{len(body)} bytes")
    report.check(b'processorArchitecture="x86"' in body, "manifest asks for the x86 common controls")


def parse_version_node(data, pos):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, text flag, children, end)."""
    length, value_length, text = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_end = pos + 6
    while data[key_end : key_end + 2] != b"\0\0":
        if key_end >= min(end, len(data)):
            raise ValueError(f"the version record's key at byte {pos} runs past its node")
        key_end += 2
    key = data[pos + 6 : key_end].decode("utf-16-le")
    at = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if text else value_length
    value = data[at : at + value_bytes]
    at = (at + value_bytes + 3) & ~3
    children = []
    while at < end:
        child = parse_version_node(data, at)
        children.append(child)
        at = (child[4] + 3) & ~3
    return key, value, text, children, end


def check_version(found, report):
    body = resource(found, RT_VERSION, 1)
    if not report.check(len(body) > 92, "version record present"):
        return
    key, value, _, children, end = parse_version_node(body, 0)
    report.equal("version record key", key, "VS_VERSION_INFO")
    report.equal("version record length field", end, len(body))
    fixed = {k: hex(v) for k, v in zip(fixed_file_info(), struct.unpack("<13I", value))} if len(value) == 52 else None
    report.equal("VS_FIXEDFILEINFO", fixed, {k: hex(v) for k, v in fixed_file_info().items()})
    report.equal("version record blocks", [c[0] for c in children], ["StringFileInfo", "VarFileInfo"])
    if len(children) != 2:
        return
    tables = children[0][3]
    report.equal("string tables", [t[0] for t in tables], ["041904b0"])
    strings = [(s[0], s[1].decode("utf-16-le").rstrip("\0")) for s in tables[0][3]] if tables else []
    report.equal("strings in order", strings, version_strings())
    report.check(all(s[2] == 1 for s in tables[0][3]) if tables else False, "strings marked as text")
    variables = children[1][3]
    report.equal(
        "VarFileInfo",
        [(v[0], struct.unpack("<HH", v[1]) if len(v[1]) == 4 else v[1]) for v in variables],
        [("Translation", (0x0419, 0x04B0))],
    )


def check_resource_code_pages(pe, report):
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    pages = sorted(
        {
            lang.data.struct.CodePage
            for rtype in (directory.entries if directory else [])
            for rid in rtype.directory.entries
            for lang in rid.directory.entries
        }
    )
    report.equal("resource code pages", pages, [1252])
    report.equal("image checksum", pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum())


def check_resources(found, named, report):
    check_resource_table(found, named, report)
    check_bitmap(found, report)
    check_icons(found, report)
    check_manifest(found, report)
    check_version(found, report)


def check_file(path, res):
    """Runs every check on path; returns the exit status."""
    data = need_file("check_pe", path)
    report = Report()
    sections = ""
    try:
        if res:
            found, named = res_resources(data)
        else:
            import pefile

            try:
                pe = pefile.PE(data=data)
            except pefile.PEFormatError as error:
                refuse("check_pe", f"{path}: not a PE file ({error})")
            check_headers(pe, report)
            found, named = exe_resources(pe)
            check_resource_code_pages(pe, report)
            sections = f", {len(pe.sections)} sections"
        check_resources(found, named, report)
    except (ValueError, struct.error) as error:
        refuse("check_pe", f"{path}: broken {'.res' if res else 'PE'} file ({error})")
    print(f"check_pe: {path}: {len(found)} resources{sections}; {report.passed} checks passed, {report.failed} failed")
    return 1 if report.failed else 0


def self_test(args):
    good = need_file("check_pe", args.file)
    command = [sys.executable, __file__, "--ids", args.ids] + (["--res"] if args.res else [])
    if subprocess.run(command + [args.file], capture_output=True).returncode != 0:
        print(
            f"check_pe: self-test: {args.file} does not pass, so it cannot show what the check refuses", file=sys.stderr
        )
        return 1
    manifest = good.find((RESOURCES / "Dorvel.manifest").read_bytes())
    plants = [
        ("a missing file", None, 2, "no such file"),
        ("an empty file", b"", 2, "empty"),
        ("a text file", b"not a PE file\n", 2, "not a PE file" if not args.res else "no 32-bit .res mark"),
        ("the file cut short", good[: len(good) * 3 // 4], None, None),
        (
            "a byte of the manifest changed",
            good[: manifest + 40] + b"X" + good[manifest + 41 :],
            1,
            "FAIL manifest equals",
        ),
    ]
    if not args.res:
        import pefile

        at = pefile.PE(data=good, fast_load=True).OPTIONAL_HEADER.get_field_absolute_offset("MajorSubsystemVersion")
        nt4 = bytearray(good)
        nt4[at] = 4  # Windows NT 4.0
        plants.append(("subsystem version 4.0", bytes(nt4), 1, "FAIL subsystem version"))
    errors = []
    with tempfile.TemporaryDirectory() as folder:
        missing_ids = f"{folder}/missing_resources.h"
        errors.append(
            expect_refusal(
                "check_pe",
                "a missing identifier header",
                [sys.executable, __file__, "--ids", missing_ids] + command[4:] + [args.file],
                missing_ids,
                2,
            )
        )
        for number, (what, data, status, reason) in enumerate(plants):
            path = f"{folder}/planted{number}{pathlib.Path(args.file).suffix}"
            if data is not None:
                pathlib.Path(path).write_bytes(data)
            errors.append(expect_refusal("check_pe", what, command + [path], path, status, reason))
    return self_test_verdict("check_pe", errors)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file", help="Dorvel.exe, or a .res file with --res")
    parser.add_argument("--res", action="store_true", help="check only the resources of a .res file")
    parser.add_argument("--ids", required=True, help="the build's varnitz/program_resources.h")
    parser.add_argument("--self-test", action="store_true", help="plant faults in copies of the file")
    args = parser.parse_args()
    if args.self_test:
        return self_test(args)
    IDS.update(read_ids(args.ids))
    return check_file(args.file, args.res)


if __name__ == "__main__":
    sys.exit(main())
