#!/usr/bin/python3
"""Says where two builds of a PE file differ: which header fields, which sections.

    pe_diff.py a.exe b.exe
    pe_diff.py --self-test a.exe      a copy with one byte of code changed must be told apart

Exits 0 when the files are the same, 1 when they differ, 2 when one is missing, empty or not PE.

Meant for a failed reproducibility check: a changed TimeDateStamp points at a link timestamp,
a changed CheckSum follows any change, a section whose size changed points at different code
or data (paths compiled in, a different order of objects).
"""
import os
import sys
import tempfile

import pefile

from check_input import expect_refusal, need_file, refuse, self_test_verdict


ALIASES = {"Misc", "Misc_PhysicalAddress"}  # the same bytes as a section's VirtualSize


def fields(structure):
    return {key: getattr(structure, key) for keys in structure.__keys__ for key in keys if key not in ALIASES}


def compare_structure(label, a, b, out):
    fa, fb = fields(a), fields(b)
    for key in fa:
        if fa[key] != fb.get(key):
            va, vb = fa[key], fb.get(key)
            shown = (hex(va), hex(vb)) if isinstance(va, int) else (va, vb)
            out.append(f"{label}.{key}: {shown[0]} != {shown[1]}")


def place(pe, offset):
    section = pe.get_section_by_offset(offset)
    if section is None:
        return "headers" if offset < pe.OPTIONAL_HEADER.SizeOfHeaders else "after the last section"
    name = section.Name.rstrip(b"\0").decode(errors="replace")
    return f"{name}+{offset - section.PointerToRawData:#x}"


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        return self_test(argv[2])
    if len(argv) != 3:
        sys.exit(f"usage: {argv[0]} a.exe b.exe")
    data_a = need_file("pe_diff", argv[1])
    data_b = need_file("pe_diff", argv[2])
    if data_a == data_b:
        print(f"identical: {len(data_a)} bytes")
        return 0
    try:
        a, b = pefile.PE(data=data_a), pefile.PE(data=data_b)
    except pefile.PEFormatError as error:
        refuse("pe_diff", f"{argv[1]} or {argv[2]}: not a PE file ({error})")
    out = []
    if len(data_a) != len(data_b):
        out.append(f"file size: {len(data_a)} != {len(data_b)}")
    compare_structure("FILE_HEADER", a.FILE_HEADER, b.FILE_HEADER, out)
    compare_structure("OPTIONAL_HEADER", a.OPTIONAL_HEADER, b.OPTIONAL_HEADER, out)
    for da, db in zip(a.OPTIONAL_HEADER.DATA_DIRECTORY, b.OPTIONAL_HEADER.DATA_DIRECTORY):
        compare_structure(f"DATA_DIRECTORY[{da.name}]", da, db, out)
    names_a = [s.Name.rstrip(b"\0").decode(errors="replace") for s in a.sections]
    names_b = [s.Name.rstrip(b"\0").decode(errors="replace") for s in b.sections]
    if names_a != names_b:
        out.append(f"sections: {names_a} != {names_b}")
    for name, sa, sb in zip(names_a, a.sections, b.sections):
        compare_structure(f"section {name}", sa, sb, out)
        if sa.get_data() != sb.get_data():
            out.append(f"section {name}: contents differ")
    # The first differing bytes, each with the place it lies in.
    shown = 0
    for offset in range(min(len(data_a), len(data_b))):
        if data_a[offset] != data_b[offset]:
            out.append(f"byte {offset:#x} ({place(a, offset)}): {data_a[offset]:#04x} != {data_b[offset]:#04x}")
            shown += 1
            if shown == 10:
                break
    print("\n".join(out))
    return 1


def self_test(exe):
    data = need_file("pe_diff", exe)
    pe = pefile.PE(data=data, fast_load=True)
    text = next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".text")
    changed = bytearray(data)
    changed[text.PointerToRawData + 16] ^= 0xFF
    errors = []
    with tempfile.TemporaryDirectory() as folder:
        command = [sys.executable, os.path.abspath(__file__), exe]
        path = os.path.join(folder, "changed.exe")
        with open(path, "wb") as f:
            f.write(changed)
        errors.append(
            expect_refusal(
                "pe_diff", "a byte of code changed", command + [path], ".text+0x10", 1, "section .text: contents differ"
            )
        )
        errors.append(expect_refusal("pe_diff", "a missing file", command + [path + ".missing"], path + ".missing", 2))
        if main(["pe_diff", exe, exe]) != 0:
            errors.append(f"pe_diff: self-test: {exe} differs from itself")
    return self_test_verdict("pe_diff", errors)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
