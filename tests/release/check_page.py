#!/usr/bin/python3
"""varnitz.html as one file to mail: small enough, and nothing in it that a browser would load from
elsewhere. Every attribute that names something to load (src, href, ...) and every data-* attribute
holds a data: URL or a fragment; so does every url() of its style; no @import; its script asks for
nothing, names no URL and makes no element that loads one, except the site's own manifest and worker
(SITE_FILES), which it asks for only when served. Its Content Security Policy allows
no more than the page needs: its own inline script and style by their hashes, the module it
compiles, images from data: and its own origin (the manifest's icons), its own worker and manifest,
and no form target.

    check_page.py varnitz.html
    check_page.py --self-test      planted pages, each of which it must refuse, and one it must pass

Prints how many elements, attributes and data: URLs it examined; exits 1 when something refers
outside the page, 2 when the page is missing, empty or not an HTML page.
"""
import base64
import hashlib
import os
import re
import sys
import tempfile
from html.parser import HTMLParser

from check_input import expect_refusal, need_file, refuse, self_test_verdict

LIMIT = 300 * 1024  # bytes: small enough to mail
# The only names the page's script may ask for, and only when served: the site's manifest and
# worker beside it.
SITE_FILES = ("manifest.webmanifest", "sw.js")

# Attributes whose value the browser loads, or a script may load (data-*).
URL_ATTRIBUTES = {
    "src",
    "href",
    "srcset",
    "action",
    "formaction",
    "poster",
    "data",
    "background",
    "cite",
    "ping",
    "manifest",
    "xlink:href",
    "codebase",
    "archive",
    "longdesc",
    "usemap",
    "icon",
}
# What a script would load with; the module comes from the page itself (atob of its text).
SCRIPT_LOADS = re.compile(
    r"\b(fetch|XMLHttpRequest|WebSocket|EventSource|importScripts|sendBeacon|"
    r"instantiateStreaming|compileStreaming)\b|\bimport\s*\(|\bimport\s+[\w{*\"']"
)
DATA_URL = re.compile(r"data:[^\"')\s]*")
# A script's string literals, and what in one is a URL: a scheme (data: aside), a path from the
# root or another host, or a file's name.
LITERAL = re.compile(r"\"((?:[^\"\\\n]|\\.)*)\"|'((?:[^'\\\n]|\\.)*)'|`((?:[^`\\]|\\.)*)`")
URL_LIKE = re.compile(
    r"^\s*(?!data:)[a-z][a-z0-9+.-]*:\S|^\s*/[/\w.-]|^[\w./-]+\.[a-z][a-z0-9]{1,11}(?:[?#].*)?$", re.I
)
# Elements that load what they name as soon as a script sets it.
LOADING_ELEMENT = re.compile(
    r"createElement(?:NS)?\s*\([^)]*[\"'](script|iframe|frame|object|embed|img|image|audio|"
    r"video|source|track|portal|use)[\"']",
    re.I,
)
# What the policy may allow: a directive not listed here may only be 'none'.
HASH = "hash"
POLICY = {
    "default-src": {"'none'"},
    "script-src": {HASH, "'wasm-unsafe-eval'"},
    "style-src": {HASH},
    "img-src": {"data:", "'self'"},
    "worker-src": {"'self'"},
    "manifest-src": {"'self'"},
    "base-uri": {"'none'"},
    "form-action": {"'none'"},
}
REQUIRED = ("default-src", "base-uri", "form-action")
CSS_URL = re.compile(r"url\(\s*[\"']?([^\"')\s]*)")


def inside(value):
    return value.startswith("data:") or value.startswith("#")


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = self.attributes = self.data_urls = self.scripts = 0
        self.outside = []
        self.text_of = None
        self.policies = []
        self.inline = {"script": [], "style": []}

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
        named = dict(attrs)
        if tag == "meta" and (named.get("http-equiv") or "").lower() == "content-security-policy":
            self.policies.append(named.get("content") or "")
        for name, value in attrs:
            self.attributes += 1
            value = (value or "").strip()
            where = f"<{tag} {name}>"
            if name in URL_ATTRIBUTES or name.startswith("data-"):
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
        if self.text_of in self.inline:
            self.inline[self.text_of].append(data)
        if self.text_of == "style":
            self.style("<style>", data)
        elif self.text_of == "script":
            for found in SCRIPT_LOADS.finditer(DATA_URL.sub("", data)):
                self.outside.append(f"<script>: {found.group(0)}")
            for found in LOADING_ELEMENT.finditer(data):
                self.outside.append(f"<script>: makes a <{found.group(1)}>")
            for found in LITERAL.finditer(data):
                literal = next(g for g in found.groups() if g is not None)
                if URL_LIKE.search(literal) and literal not in SITE_FILES:
                    self.outside.append(f"<script>: the URL {literal[:60]!r}")


def hashes(texts):
    return {
        "'sha256-" + base64.b64encode(hashlib.sha256(t.encode("utf-8")).digest()).decode("ascii") + "'" for t in texts
    }


def policy_faults(page):
    """What the page's Content Security Policy allows beyond what the page needs."""
    if len(page.policies) != 1:
        return [f"{len(page.policies)} Content Security Policies in <meta>, not one"]
    faults = []
    directives = {}
    for part in page.policies[0].split(";"):
        words = part.split()
        if words:
            directives[words[0].lower()] = words[1:]
    own = {"script-src": hashes(page.inline["script"]), "style-src": hashes(page.inline["style"])}
    for name, sources in directives.items():
        allowed = POLICY.get(name, {"'none'"})
        for source in sources:
            if source.startswith("'sha256-") and HASH in allowed:
                if source not in own[name]:
                    faults.append(f"the policy's {name} allows {source[:20]}..., no {name[:-4]} of the page")
            elif source not in allowed:
                faults.append(f"the policy's {name} allows {source}")
    for name in REQUIRED:
        if name not in directives:
            faults.append(f"the policy has no {name}")
    return faults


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
    print(
        f"{path}: {len(data)} bytes, {page.elements} elements, {page.attributes} attributes,"
        f" {page.data_urls} data: URLs, {page.scripts} scripts"
    )
    failures = [f"refers to something outside itself: {what}" for what in page.outside]
    failures += policy_faults(page)
    if len(data) > LIMIT:
        failures.append(f"{len(data)} bytes, more than {LIMIT // 1024} KB")
    if page.scripts == 0 or page.data_urls == 0:
        failures.append("no script or no data: URL: not the page, or not all of it")
    for failure in failures:
        print(f"FAIL: {path}: {failure}")
    if not failures:
        print(f"{os.path.basename(path)}: self-contained, at most {LIMIT // 1024} KB")
    return 1 if failures else 0


STYLE = """.a { background: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'/%3E") }"""
SCRIPT = """const code = atob("AGFzbQ"); WebAssembly.instantiate(code);
if (location.protocol !== "file:") { navigator.serviceWorker.register("sw.js"); link.href = "manifest.webmanifest"; }"""


OWN_POLICY = (
    "default-src 'none'; script-src {script} 'wasm-unsafe-eval'; style-src {style}; img-src data: 'self'; "
    "worker-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'none'"
)


def good(policy=OWN_POLICY, style=STYLE, script=SCRIPT):
    """A small page as make_page makes them, with a policy for its own script and style."""
    policy = policy.format(script=" ".join(hashes([script])), style=" ".join(hashes([style])))
    return f"""<!doctype html><html><head><meta http-equiv="Content-Security-Policy" content="{policy}">
<link rel="icon" href="data:image/x-icon;base64,AAAB"><style>{style}</style></head>
<body><img src="data:image/png;base64,iVBO" data-vector="data:image/svg+xml;base64,PHN2" style="left:1px">
<a href="#top">top</a><script>{script}</script></body></html>
"""


GOOD = good()


def self_test():
    # what, the page (None: no file), the failure it must report
    plants = [
        ("a missing page", None, "no such file"),
        ("an empty page", "", "empty"),
        ("not HTML", "\x89PNG\r\n", "not an HTML page"),
        ("too large", GOOD + " " * LIMIT, "more than 300 KB"),
        ("a picture beside it", GOOD.replace('src="data:image/png;base64,iVBO"', 'src="picture.png"'), "picture.png"),
        (
            "a vector on the web",
            GOOD.replace('data-vector="data:', 'data-vector="https://example.org/'),
            "<img data-vector>",
        ),
        (
            "a style sheet elsewhere",
            GOOD.replace("</head>", '<link rel="stylesheet" href="//cdn.example/x.css"></head>'),
            "<link href>",
        ),
        ("a CSS url() beside it", GOOD.replace("url(\"data:", "url(\"plate.svg#"), "url(plate.svg"),
        ("@import", GOOD.replace("<style>", "<style>@import 'x.css';"), "@import"),
        ("a script that fetches", GOOD.replace("atob(", "fetch("), "<script>: fetch"),
        ("a script file", GOOD.replace("<script>", '<script src="page.js">'), "page.js"),
        (
            "a vector beside it",
            GOOD.replace('data-vector="data:image/svg+xml;base64,PHN2"', 'data-vector="plate.svg"'),
            "<img data-vector>: plate.svg",
        ),
        (
            "a script that loads a script",
            good(script=SCRIPT + ' document.createElement("script").src = "http://example.org/x.js";'),
            "http://example.org",
        ),
        ("a script that names a file beside it", good(script=SCRIPT + ' picture.src = "plate.svg";'), "'plate.svg'"),
        ("no policy", re.sub(r"<meta http-equiv[^>]*>", "", GOOD), "0 Content Security Policies"),
        (
            "a policy open to another origin",
            good(policy=OWN_POLICY.replace("img-src data:", "img-src data: https://cdn.example")),
            "img-src allows https://cdn.example",
        ),
        (
            "a policy with inline scripts",
            good(policy=OWN_POLICY.replace("'wasm-unsafe-eval'", "'unsafe-inline'")),
            "script-src allows 'unsafe-inline'",
        ),
        ("a policy that may send forms", good(policy=OWN_POLICY.replace("; form-action 'none'", "")), "no form-action"),
        (
            "a policy for another script",
            good(script=SCRIPT + " ", policy=OWN_POLICY.replace("{script}", "'sha256-AAAA'")),
            "no script of the page",
        ),
        ("no script", re.sub(r"<script>.*</script>", "", GOOD, flags=re.S), "no script"),
    ]
    errors = []
    with tempfile.TemporaryDirectory() as folder:
        good_page = os.path.join(folder, "good.html")
        with open(good_page, "w") as f:
            f.write(GOOD)
        if check(good_page) != 0:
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
