#!/usr/bin/env python3
"""Makes varnitz.html: one self-contained page with the module, the drawing, the layout and the code.

The layout is the program's own (layout_dump's JSON: the controls CreateFormControls creates, at
their client coordinates, with their texts and styles); the drawing is resources/plate_picture.bmp
as a PNG, the page's icon the program's icon; the module is varnitz.wasm. Everything is inlined, so the file works from file:// and
offline. The same inputs give the same bytes.
"""
import argparse
import base64
import html
import json
import struct
import zlib

# Window styles that decide what a control is in the page.
BS_GROUPBOX = 0x7
BS_RIGHT = 0x200
ES_READONLY = 0x800
ES_NUMBER = 0x2000
TYPE_MASK = 0xF


def png_from_bmp(data):
    """An uncompressed 24-bit bottom-up BMP as an RGB PNG, every row filtered with Sub."""
    if data[:2] != b"BM":
        raise SystemExit("make_page: the drawing is not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0 or planes != 1:
        raise SystemExit("make_page: expected an uncompressed 24-bit BMP")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        source = y if height < 0 else abs(height) - 1 - y
        row = data[offset + source * stride: offset + source * stride + width * 3]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
        filtered = bytearray(rgb)
        for i in range(len(rgb) - 1, 2, -1):
            filtered[i] = (rgb[i] - rgb[i - 3]) & 0xFF
        rows.append(b"\x01" + bytes(filtered))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def select_string(entries, prefix):
    """CB_SELECTSTRING's choice: the first entry that begins with prefix, ignoring case, searched
    from the entry after index 0 to the end and then from the top."""
    order = list(range(1, len(entries))) + [0]
    for i in order:
        if entries[i].lower().startswith(prefix.lower()):
            return i
    return -1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--layout", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--bitmap", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--template-dir", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    with open(args.layout, encoding="ascii") as f:
        layout = json.load(f)
    encoding = layout["encoding"]

    def text(value):  # the program's bytes, carried as \u00XX, as Unicode
        return None if value is None else value.encode("latin-1").decode(encoding)

    controls = layout["controls"]
    fields = {f["id"]: f for f in layout["fields"]}
    entries = [text(name) for name in layout["list"]]
    selected = select_string(entries, text(layout["listSelect"]))

    def label_of(field_id):
        """The control showing the field's label from the field table."""
        label = text(fields[field_id]["label"])
        for i, c in enumerate(controls):
            if c["field"] < 0 and c["class"] == "Static" and text(c["text"]) == label:
                return i
        return None

    def frame_around(rect):
        """The innermost frame holding rect."""
        best = None
        for i, c in enumerate(controls):
            x, y, w, h = c["rect"]
            inside = x <= rect[0] and y <= rect[1] and rect[0] + rect[2] <= x + w and rect[1] + rect[3] <= y + h
            if c["class"] == "Button" and (c["style"] & TYPE_MASK) == BS_GROUPBOX and inside:
                if best is None or w * h < controls[best]["rect"][2] * controls[best]["rect"][3]:
                    best = i
        return best

    labelled = {label_of(c["field"]): c["field"] for c in controls if c["field"] >= 0 and c["class"] == "Edit"}
    labelled.pop(None, None)

    # Frames first, then the rest: a frame only draws, and must not lie over what it surrounds.
    # The Windows z-order (creation order, first on top) keeps labels under overlapping fields.
    parts = []
    for i, c in enumerate(controls):
        x, y, w, h = c["rect"]
        box = f'style="left:{x}px;top:{y}px;width:{w}px;height:{h}px"'
        caption = html.escape(text(c["text"]) or "")
        if c["class"] == "Button" and (c["style"] & TYPE_MASK) == BS_GROUPBOX:
            side = " right" if c["style"] & BS_RIGHT else ""
            parts.append((0, i, f'<div id="c{i}" class="frame{side}" role="group" aria-labelledby="c{i}t" {box}>'
                                f'<span id="c{i}t">{caption}</span></div>'))
        elif c["class"] == "Static":
            if i in labelled:
                parts.append((1, i, f'<label id="c{i}" for="f{labelled[i]}" {box}>{caption}</label>'))
            else:
                parts.append((1, i, f'<span id="c{i}" class="static" {box}>{caption}</span>'))
        elif c["class"] == "Edit":
            field = c["field"]
            classes = ["digits"] if c["style"] & ES_NUMBER else []
            readonly = c["style"] & ES_READONLY
            attributes = [f'id="f{field}"', f'data-field="{field}"', 'type="text"', 'spellcheck="false"',
                          'autocomplete="off"']
            if readonly:
                attributes.append("readonly")
                classes.append("result")
            elif c["style"] & ES_NUMBER:
                attributes.append('inputmode="numeric"')
            if classes:
                attributes.append(f'class="{" ".join(classes)}"')
            value = html.escape(text(c["text"]) or "", quote=True)
            parts.append((2, i, f'<input {" ".join(attributes)} value="{value}" {box}>'))
        elif c["class"] == "ComboBox":
            field = c["field"]
            frame = frame_around(c["rect"])
            named = f' aria-labelledby="c{frame}t"' if frame is not None else ""
            options = "".join(f'<option{" selected" if k == selected else ""}>{html.escape(name)}</option>'
                              for k, name in enumerate(entries))
            # The closed list is as high as its text line; the rest of its height is the opened list.
            parts.append((2, i, f'<select id="f{field}" data-field="{field}"{named} '
                                f'style="left:{x}px;top:{y}px;width:{w}px">{options}</select>'))
        else:
            raise SystemExit(f"make_page: no page control for class {c['class']}")
    # Tab goes frame by frame, through the inputs top to bottom and then the results.
    def reading_order(part):
        kind, i, _ = part
        c = controls[i]
        if kind != 2:
            return (kind,)
        outer = min((controls[k]["rect"][1] for k in range(len(controls)) if controls[k]["class"] == "Button"
                     and controls[k]["style"] & BS_RIGHT and c["rect"][1] >= controls[k]["rect"][1]
                     and c["rect"][1] < controls[k]["rect"][1] + controls[k]["rect"][3]), default=0)
        return (kind, outer, bool(c["style"] & ES_READONLY), c["rect"][1], c["rect"][0])
    order = sorted(parts, key=reading_order)
    markup = "\n".join(p[2] for p in order)

    px, py, pw, ph = layout["picture"]
    with open(args.bitmap, "rb") as f:
        picture = base64.b64encode(png_from_bmp(f.read())).decode("ascii")
    with open(args.module, "rb") as f:
        module = base64.b64encode(f.read()).decode("ascii")
    with open(args.icon, "rb") as f:
        icon = base64.b64encode(f.read()).decode("ascii")

    width = max(max(c["rect"][0] + c["rect"][2] for c in controls), px + pw)
    height = max(max(c["rect"][1] + c["rect"][3] for c in controls), py + ph)
    # The client area's margin right and below the layout, as left of it (the frames start at x 5).
    margin = min(c["rect"][0] for c in controls)

    with open(f"{args.template_dir}/page.html", encoding="utf-8") as f:
        page = f.read()
    with open(f"{args.template_dir}/page.css", encoding="utf-8") as f:
        style = f.read()
    with open(f"{args.template_dir}/page.js", encoding="utf-8") as f:
        script = f.read()
    replacements = {
        "@STYLE@": style.replace("@CLIENT_WIDTH@", str(width + margin)).replace("@CLIENT_HEIGHT@", str(height + margin)),
        "@ICON@": f'<link rel="icon" href="data:image/x-icon;base64,{icon}">',
        "@CAPTION@": html.escape(text(layout["caption"])),
        "@CONTROLS@": markup,
        "@PICTURE@": (f'<img id="picture" src="data:image/png;base64,{picture}" alt="Плоский конденсатор: '
                      f'стороны пластин a и b, толщина диэлектрика d" '
                      f'style="left:{px}px;top:{py}px;width:{pw}px;height:{ph}px">'),
        "@SCRIPT@": script.replace("@MODULE@", module).replace("@MATERIAL@", str(selected)),
    }
    for key, value in replacements.items():
        page = page.replace(key, value)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)


if __name__ == "__main__":
    main()
