#!/usr/bin/python3
"""varnitz.html as one file to mail: small enough, and nothing in it that a browser would load from
elsewhere. Every attribute that names something to load (src, href, data-*, ...) holds a data: URL or
a fragment; so does every url() of its style; no @import, and its script asks for nothing.

    check_page.py varnitz.html
    check_page.py --self-test      planted pages, each of which it must refuse, and one it must pass

Prints how many elements, attributes and data: URLs it examined; exits 1 when something refers
outside the page, 2 when the page is missing, empty or not an HTML page.
"""
import os
import re
import sys
import tempfile
from html.parser import HTMLParser

from check_input import expect_refusal, need_file, refuse, self_test_verdict

LIMIT = 300 * 1024  # bytes: small enough to mail

# Attributes whose value the browser loads, or a script may load (data-*).
URL_ATTRIBUTES = {"src", "href", "srcset", "action", "formaction", "poster", "data", "background", "cite",
                  "ping", "manifest", "xlink:href", "codebase", "archive", "longdesc", "usemap", "icon"}
# What a script would load with; the module comes from the page itself (atob of its text).
SCRIPT_LOADS = re.compile(r"\b(fetch|XMLHttpRequest|WebSocket|EventSource|importScripts|sendBeacon|"
                          r"instantiateStreaming|compileStreaming)\b|\bimport\s*\(|\bimport\s+[\w{*\"']")
DATA_URL = re.compile(r"data:[^\"')\s]*")
CSS_URL = re.compile(r"url\(\s*[\"']?([^\"')\s]*)")


def inside(value):
    return value.startswith("data:") or value.startswith("#")


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = self.attributes = self.data_urls = self.scripts = 0
        self.outside = []
        self.text_of = None

    def style(self, where, text):
        for target in CSS_URL.findall(text):
            if inside(target):
                self.data_urls += target.startswith("data:")
            else:
                self.outside.append(f"{where}: url({target[:60]})")
        if "@import" in text:
            self.outside.append(f"{where}: @import")

    def handle_starttag(self, tag, attrs):
        self.elements += 1
        if tag in ("script", "style"):
            self.text_of = tag
            self.scripts += tag == "script"
        for name, value in attrs:
            self.attributes += 1
            value = (value or "").strip()
            where = f"<{tag} {name}>"
            if name in URL_ATTRIBUTES or name.startswith("data-") and re.match(r"[a-z][a-z0-9+.-]*:|/|\.", value):
                if inside(value):
                    self.data_urls += value.startswith("data:")
                else:
                    self.outside.append(f"{where}: {value[:60]}")
            elif name == "style":
                self.style(where, value)
            elif "://" in value and not name.startswith("xmlns"):
                self.outside.append(f"{where}: {value[:60]}")

    def handle_endtag(self, tag):
        if tag == self.text_of:
            self.text_of = None

    def handle_data(self, data):
        if self.text_of == "style":
            self.style("<style>", data)
        elif self.text_of == "script":
            for found in SCRIPT_LOADS.finditer(DATA_URL.sub("", data)):
                self.outside.append(f"<script>: {found.group(0)}")


def check(path):
    data = need_file("check_page", path)
    if not data.lstrip().lower().startswith(b"<!doctype html"):
        refuse("check_page", f"{path}: not an HTML page (no <!doctype html> at its start)")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        refuse("check_page", f"{path}: not UTF-8 ({error})")
    page = Page()
    page.feed(text)
    page.close()
    print(f"{path}: {len(data)} bytes, {page.elements} elements, {page.attributes} attributes,"
          f" {page.data_urls} data: URLs, {page.scripts} scripts")
    failures = [f"refers to something outside itself: {what}" for what in page.outside]
    if len(data) > LIMIT:
        failures.append(f"{len(data)} bytes, more than {LIMIT // 1024} KB")
    if page.scripts == 0 or page.data_urls == 0:
        failures.append("no script or no data: URL: not the page, or not all of it")
    for failure in failures:
        print(f"FAIL: {path}: {failure}")
    if not failures:
        print(f"{os.path.basename(path)}: self-contained, at most {LIMIT // 1024} KB")
    return 1 if failures else 0


GOOD = """<!doctype html><html><head><link rel="icon" href="data:image/x-icon;base64,AAAB">
<style>.a { background: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'/%3E") }</style></head>
<body><img src="data:image/png;base64,iVBO" data-vector="data:image/svg+xml;base64,PHN2" style="left:1px">
<a href="#top">top</a><script>const code = atob("AGFzbQ"); WebAssembly.instantiate(code);</script></body></html>
"""


def self_test():
    # what, the page (None: no file), the failure it must report
    plants = [
        ("a missing page",            None,                                                   "no such file"),
        ("an empty page",             "",                                                     "empty"),
        ("not HTML",                  "\x89PNG\r\n",                                          "not an HTML page"),
        ("too large",                 GOOD + " " * LIMIT,                                     "more than 300 KB"),
        ("a picture beside it",       GOOD.replace('src="data:image/png;base64,iVBO"', 'src="picture.png"'),
                                                                                              "picture.png"),
        ("a vector on the web",       GOOD.replace('data-vector="data:', 'data-vector="https://example.org/'),
                                                                                              "<img data-vector>"),
        ("a style sheet elsewhere",   GOOD.replace("</head>", '<link rel="stylesheet" href="//cdn.example/x.css"></head>'),
                                                                                              "<link href>"),
        ("a CSS url() beside it",     GOOD.replace("url(\"data:", "url(\"plate.svg#"),        "url(plate.svg"),
        ("@import",                   GOOD.replace("<style>", "<style>@import 'x.css';"),     "@import"),
        ("a script that fetches",     GOOD.replace("atob(", "fetch("),                        "<script>: fetch"),
        ("a script file",             GOOD.replace("<script>", '<script src="page.js">'),     "page.js"),
        ("no script",                 re.sub(r"<script>.*</script>", "", GOOD),               "no script"),
    ]
    errors = []
    with tempfile.TemporaryDirectory() as folder:
        good = os.path.join(folder, "good.html")
        with open(good, "w") as f:
            f.write(GOOD)
        if check(good) != 0:
            errors.append("check_page: self-test: the good page was refused")
        command = [sys.executable, os.path.abspath(__file__)]
        for number, (what, text, reason) in enumerate(plants):
            path = os.path.join(folder, f"planted{number}.html")
            if text is not None:
                with open(path, "w") as f:
                    f.write(text)
            errors.append(expect_refusal("check_page", what, command + [path], path, reason=reason))
    return self_test_verdict("check_page", errors)


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1]))
