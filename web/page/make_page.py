#!/usr/bin/env python3
"""Makes varnitz.html: one self-contained page with the module, the drawing, the layout and the code;
and with --site, the folder that serves it as an installable app that works offline: the page, its
web app manifest, its service worker and the app's icons.

The layout is the program's own (layout_dump's JSON of form/'s window table: each control's kind,
text, field, client rectangle, frame and element id); each kind becomes one HTML element with that
id, and a label names the field the table binds it to. The page's title is the window's caption. The drawing is resources/plate_picture.bmp as a PNG, shown where it lands
pixel for pixel, with the generator's vector form of it (plate_picture.svg) for the script to show
everywhere else; the page's icon is the program's icon; the module is varnitz.wasm. Everything is inlined, so the file works from file:// and
offline. The same inputs give the same bytes.

The page's Content Security Policy allows its own inline script and style (by their hashes), the
module it compiles, images from data: URLs, and, when served, its own worker and manifest: nothing
from elsewhere, and no form sent anywhere. Every control's box is therefore a rule of the style,
not a style attribute.
"""
import argparse
import base64
import glob
import hashlib
import html
import json
import os
import re
import struct
import zlib

# The page's client area leaves as much room right of and below the layout as the frames leave
# left of it, as the window's client area does with classic frames.
MARGIN = 5

# The site's files beside the page, by what they are; the page names them only when served.
MANIFEST = "manifest.webmanifest"
WORKER = "sw.js"
# The builder's mark in the site's folder: the folder is its own, and it may remove what it did not
# make there.
SITE_MARK = ".made-by-make-page"
# The app's icons as the resource generator names them: icon-<purpose>-<size>.bmp.
ICON_NAME = re.compile(r"icon-(any|maskable)-(\d+)\.bmp$")


def read_input(path, what, starts):
    """The bytes of an input, refused by name when missing, empty or not of its kind."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise SystemExit(f"make_page: the {what} {path}: {error.strerror}")
    if not data:
        raise SystemExit(f"make_page: the {what} {path} is empty")
    if not any(data.startswith(start) for start in starts):
        raise SystemExit(f"make_page: {path} is not a {what}")
    return data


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
        row = data[offset + source * stride : offset + source * stride + width * 3]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
        filtered = bytearray(rgb)
        for i in range(len(rgb) - 1, 2, -1):
            filtered[i] = (rgb[i] - rgb[i - 3]) & 0xFF
        rows.append(b"\x01" + bytes(filtered))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
        + chunk(b"IEND", b"")
    )


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii") + "'"


def policy(page):
    """The page's Content Security Policy: its own inline script and style by their hashes."""
    scripts = re.findall(r"<script>(.*?)</script>", page, re.S)
    styles = re.findall(r"<style>(.*?)</style>", page, re.S)
    if len(scripts) != 1 or len(styles) != 1:
        raise SystemExit("make_page: page.html must have one inline script and one style")
    return "; ".join(
        [
            "default-src 'none'",
            f"script-src {digest(scripts[0])} 'wasm-unsafe-eval'",
            f"style-src {digest(styles[0])}",
            "img-src data: 'self'",  # 'self': the manifest's icons load under the page's policy
            "worker-src 'self'",
            "manifest-src 'self'",
            "base-uri 'none'",
            "form-action 'none'",
        ]
    )


def owned_site_folder(folder):
    """The site's folder, made or taken for this builder: a new or empty folder gets its mark, and
    one that has it is the builder's own. Any other folder is refused, for its files would go."""
    os.makedirs(folder, exist_ok=True)
    mark = os.path.join(folder, SITE_MARK)
    names = os.listdir(folder)
    if names and not os.path.isfile(mark):
        raise SystemExit(
            f"make_page: {folder} holds files that make_page did not make (no {SITE_MARK}); "
            "give an empty folder or a new one"
        )
    with open(mark, "w", encoding="utf-8") as f:
        f.write("The web page's site, made by make_page.py, which replaces its files at every build.\n")


def site_icons(icon_folder):
    """The generator's app icons as PNGs by name, and the manifest's entries for them."""
    files = {}
    icons = []
    for path in sorted(glob.glob(os.path.join(icon_folder, "icon-*.bmp"))):
        match = ICON_NAME.search(os.path.basename(path))
        if not match:
            raise SystemExit(f"make_page: {path} is no icon-<purpose>-<size>.bmp")
        purpose, size = match.group(1), int(match.group(2))
        png = png_from_bmp(read_input(path, "BMP icon", [b"BM"]))
        if struct.unpack(">II", png[16:24]) != (size, size):
            raise SystemExit(f"make_page: {path} is not {size} x {size}")
        name = f"icon-{purpose}-{size}.png"
        files[name] = png
        icons.append({"src": name, "sizes": f"{size}x{size}", "type": "image/png", "purpose": purpose})
    if not any(i["purpose"] == "any" for i in icons) or not any(i["purpose"] == "maskable" for i in icons):
        raise SystemExit(f"make_page: no plain or no maskable icon in {icon_folder}")
    return files, icons


def site_manifest(page_name, caption, style, icons):
    def colour(rule, pattern):
        found = re.search(r"\." + rule + r" \{[^}]*" + pattern + r"(#[0-9a-f]{6})", style)
        if not found:
            raise SystemExit(f"make_page: page.css gives .{rule} no colour")
        return found.group(1)

    manifest = {
        "name": caption,
        "short_name": caption,
        "lang": "ru",
        "dir": "ltr",
        "id": page_name,
        "start_url": page_name,
        "scope": "./",
        "display": "standalone",
        # The window's own: its face behind the app as it starts, its caption's blue around it.
        "background_color": colour("window", "background: "),
        "theme_color": colour("caption", "linear-gradient\\(to right, "),
        "icons": icons,
    }
    return (json.dumps(manifest, ensure_ascii=False, indent=1) + "\n").encode("utf-8")


def write_site(folder, page_name, page, build, caption, style, worker_template, icon_folder):
    """The page, its manifest, its worker and the icons as PNGs; the worker's cache is named by
    the content of everything it keeps, so that a new build is a new cache. The worker names the
    page's build, which the page asks for."""
    owned_site_folder(folder)
    icon_files, icons = site_icons(icon_folder)
    files = {page_name: page.encode("utf-8"), **icon_files, MANIFEST: site_manifest(page_name, caption, style, icons)}
    content = hashlib.sha256(worker_template.encode("utf-8"))  # a new worker's code is a new build too
    for name in sorted(files):
        content.update(name.encode("utf-8") + b"\0" + hashlib.sha256(files[name]).digest())
    worker = (
        worker_template.replace("@VERSION@", content.hexdigest()[:16])
        .replace("@BUILD@", build)
        .replace("@FILES@", json.dumps(sorted(files)))
    )
    files[WORKER] = worker.encode("utf-8")
    for name in os.listdir(folder):  # what an earlier build left and this one does not make
        if name not in files and name != SITE_MARK:
            os.remove(os.path.join(folder, name))
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--layout", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--bitmap", required=True)
    parser.add_argument("--vector", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--template-dir", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--site", help="the folder to make the site in: a new or empty one, or one make_page made")
    parser.add_argument("--app-icons", help="the folder of the generator's app icons (with --site)")
    args = parser.parse_args()
    if args.site and not args.app_icons:
        parser.error("--site needs --app-icons")
    return args


def read_layout(path):
    """layout_dump's JSON, and its texts (the program's bytes, carried as \\u00XX) as Unicode."""
    layout = json.loads(read_input(path, "layout", [b"{"]).decode("ascii"))
    if not layout.get("controls") or not layout.get("fields"):
        raise SystemExit(f"make_page: the layout {path} has no controls or no fields")
    encoding = layout["encoding"]

    def text(value):
        return None if value is None else value.encode("latin-1").decode(encoding)

    return layout, text


def controls(layout, text):
    """Each control as one element, in reading order, and each control's box as a rule of the
    style (the policy allows no style attribute)."""
    controls = layout["controls"]
    fields = {f["id"]: f for f in layout["fields"]}
    entries = [text(name) for name in layout["list"]]
    selected = layout["listDefault"]

    def outer_frame(i):
        """The row of the outer frame that control i stands in, or its own for an outer frame."""
        while controls[i]["frame"] >= 0:
            i = controls[i]["frame"]
        return i

    # Frames first, then the rest: a frame only draws, and must not lie over what it surrounds.
    # The Windows z-order (creation order, first on top) keeps labels under overlapping fields.
    parts = []
    boxes = []
    for i, c in enumerate(controls):
        x, y, w, h = c["rect"]
        # The closed list is as high as its text line; the rest of its height is the opened list.
        boxes.append(
            f"#{c['element']}{{left:{x}px;top:{y}px;width:{w}px" + (f";height:{h}px}}" if c["kind"] != "list" else "}")
        )
        caption = html.escape(text(c["text"]) or "")
        kind = c["kind"]
        element = c["element"]
        if kind in ("outer-frame", "inner-frame"):
            side = " right" if kind == "outer-frame" else ""
            parts.append(
                (
                    0,
                    i,
                    f'<div id="{element}" class="frame{side}" role="group" aria-labelledby="{element}t">'
                    f'<span id="{element}t">{caption}</span></div>',
                )
            )
        elif kind == "label":
            parts.append((1, i, f'<label id="{element}" for="{fields[c["field"]]["element"]}">{caption}</label>'))
        elif kind == "unit":
            parts.append((1, i, f'<span id="{element}" class="static">{caption}</span>'))
        elif kind == "field":
            field = c["field"]
            entry = fields[field]["entry"]
            classes = ["digits"] if entry == "digits" else []
            attributes = [
                f'id="{element}"',
                f'name="{field}"',
                'type="text"',
                'spellcheck="false"',
                'autocomplete="off"',
            ]
            if entry == "read-only":
                attributes.append("readonly")
                classes.append("result")
            elif entry == "digits":
                attributes.append('inputmode="numeric"')
            else:
                # Not a decimal keypad: it shows the locale's separator, often only a comma, and
                # "3,3" reads as 3. Every full keyboard has the point.
                attributes.extend(['inputmode="text"', 'autocapitalize="off"', 'autocorrect="off"'])
            if classes:
                attributes.append(f'class="{" ".join(classes)}"')
            value = html.escape(text(c["text"]) or "", quote=True)
            parts.append((2, i, f'<input {" ".join(attributes)} value="{value}">'))
        elif kind == "list":
            field = c["field"]
            # Named by the frame it stands in.
            named = f' aria-labelledby="{controls[c["frame"]]["element"]}t"' if c["frame"] >= 0 else ""
            options = "".join(
                f'<option{" selected" if k == selected else ""}>{html.escape(name)}</option>'
                for k, name in enumerate(entries)
            )
            parts.append((2, i, f'<select id="{element}" name="{field}"{named}>{options}</select>'))
        else:
            raise SystemExit(f"make_page: no page element for a control of kind {kind}")

    # Tab goes frame by frame, through the inputs top to bottom and then the results.
    def reading_order(part):
        kind, i, _ = part
        if kind != 2:
            return (kind,)
        c = controls[i]
        result = fields[c["field"]]["role"] == "result"
        return (kind, outer_frame(i), result, c["rect"][1], c["rect"][0])

    markup = "\n".join(p[2] for p in sorted(parts, key=reading_order))
    return markup, boxes


def template(args, name):
    with open(os.path.join(args.template_dir, name), encoding="utf-8") as f:
        return f.read()


def assemble_page(args, layout, text):
    """The page from its templates, with everything inlined; and its build: a digest of the page
    before the build and the policy (which follow from the rest) are written in."""
    markup, boxes = controls(layout, text)
    px, py, pw, ph = layout["picture"]

    def embedded(data):
        return base64.b64encode(data).decode("ascii")

    picture = embedded(png_from_bmp(read_input(args.bitmap, "BMP drawing", [b"BM"])))
    vector = embedded(read_input(args.vector, "SVG drawing", [b"<svg", b"<?xml"]))
    module = embedded(read_input(args.module, "WebAssembly module", [b"\0asm"]))
    icon = embedded(read_input(args.icon, "icon", [b"\0\0\1\0"]))
    width, height = layout["client"]
    page = template(args, "page.html")
    style = template(args, "page.css")
    replacements = {
        "@STYLE@": (
            style.replace("@CLIENT_WIDTH@", str(width + MARGIN)).replace("@CLIENT_HEIGHT@", str(height + MARGIN))
            + "\n".join(boxes)
            + f"\n#picture{{left:{px}px;top:{py}px;width:{pw}px;height:{ph}px}}"
        ),
        "@ICON@": f'<link rel="icon" href="data:image/x-icon;base64,{icon}">',
        "@CAPTION@": html.escape(text(layout["caption"])),
        "@CONTROLS@": markup,
        "@PICTURE@": (
            f'<img id="picture" src="data:image/png;base64,{picture}" alt="Плоский конденсатор: '
            f'стороны пластин a и b, толщина диэлектрика d" '
            f'data-vector="data:image/svg+xml;base64,{vector}">'
        ),
        "@SCRIPT@": (
            template(args, "page.js")
            .replace("@MODULE@", module)
            .replace("@MATERIAL@", str(layout["listDefault"]))
            .replace("@MANIFEST@", MANIFEST)
            .replace("@WORKER@", WORKER)
        ),
    }
    for key, value in replacements.items():
        if key not in page:
            raise SystemExit(f"make_page: page.html has no {key}")
        page = page.replace(key, value)
    build = hashlib.sha256(page.encode("utf-8")).hexdigest()[:16]
    page = page.replace("@BUILD@", build)
    return page.replace("@POLICY@", policy(page)), build, style


def main():
    args = arguments()
    layout, text = read_layout(args.layout)
    page, build, style = assemble_page(args, layout, text)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    if args.site:
        write_site(
            args.site,
            os.path.basename(args.output),
            page,
            build,
            text(layout["caption"]),
            style,
            template(args, "worker.js"),
            args.app_icons,
        )


if __name__ == "__main__":
    main()
