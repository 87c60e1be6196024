// varnitz.html in the three browser engines, Chromium, Firefox and WebKit (engines.mjs: one thin
// driver each), with real key and mouse events wherever the engine's driver allows:
//   node page_test.mjs --page build/web/varnitz.html --site build/web/site --layout build/web/web/layout.json
//       --make-page build/web/web/make_page.json --templates web/page
//       --bitmap resources/plate_picture.bmp --cases <web_cases> --artefacts <dir> [--engines chromium,firefox,webkit]
// The site is served as on a web host by the project's own server (scripts/serve_web.py); changed
// builds of it (a new version, planted faults) are made from changed copies of the templates by the
// command that makes the page (make_page.json).
// One set of cases for all three; a failure names the engine (the suite's name) and the case.
// The page is checked against the layout the page was made from (form/'s table of the window:
// the controls, the fields by their names and element ids, the list, the caption), and the
// differential run compares the page with texts the test-side exact reference worked out. What
// the window shows as texts and numbers is stated here once, independently of the product.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { ENGINES, kDesktop, kLimitMs, launch } from "./engines.mjs";

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  if (i >= 0 && i + 1 < process.argv.length) return process.argv[i + 1];
  if (fallback !== undefined) return fallback;
  throw new Error(`missing --${name}`);
}

const pagePath = resolve(option("page"));
const pageUrl = pathToFileURL(pagePath).href;
const casesTool = option("cases");
const artefacts = resolve(option("artefacts"));
const engines = option("engines", process.env.VARNITZ_WEB_ENGINES || ENGINES.join(",")).split(",");
// The differential run: every case in Chromium; in the others as many as fit in about a minute,
// and never fewer than 20,000.
const caseCount = Number(process.env.VARNITZ_WEB_CASES || 100000);
const caseCounts = { chromium: { least: caseCount, seconds: 0 } };
const otherCases = { least: Math.min(caseCount, 20000), seconds: 60 };
const bitmapPath = resolve(option("bitmap"));
const sitePath = resolve(option("site"));
const templates = resolve(option("templates"));
const makePage = JSON.parse(readFileSync(option("make-page"), "utf8"));
const server = resolve(dirname(fileURLToPath(import.meta.url)), "../../scripts/serve_web.py");
// An input it cannot read ends the run, named, before any engine starts: no test passes on nothing.
for (const [name, path] of [["page", pagePath], ["bitmap", bitmapPath], ["layout", option("layout")], ["cases", casesTool],
  ["site", join(sitePath, "varnitz.html")], ["templates", join(templates, "page.js")]]) {
  const why = !existsSync(path) ? "no such file" : !statSync(path).isFile() ? "not a file" : statSync(path).size === 0 ? "empty" : null;
  if (why) throw new Error(`page_test: --${name} ${path}: ${why}`);
}
const layout = JSON.parse(readFileSync(option("layout"), "latin1"));
const fromProgram = (text) => (text === null ? null : new TextDecoder(layout.encoding).decode(Buffer.from(text, "latin1")));
mkdirSync(artefacts, { recursive: true });

// The fields by their FieldId names; each is a number the page and the module know it by.
const fieldNumber = (name) => {
  const found = layout.fields.find((f) => f.name === name);
  if (!found) throw new Error(`the layout has no field ${name}`);
  return found.id;
};
const V = fieldNumber("VoltageField"), C = fieldNumber("CapacitanceField"), F = fieldNumber("FrequencyField"),
  E = fieldNumber("EnergyField"), X = fieldNumber("ReactanceField"), A = fieldNumber("SideAField"),
  B = fieldNumber("SideBField"), D = fieldNumber("ThicknessField"), EPS = fieldNumber("PermittivityField"),
  P = fieldNumber("PlateCapacitanceField"), LIST = fieldNumber("MaterialList");
const elementOf = (n) => layout.fields.find((f) => f.id === n).element;
const RESULTS = [E, X, P];
const INPUTS = [V, C, F, A, B, D, EPS];
const DIGITS_ONLY = [V, F, A, B];
const START = { [V]: "2200", [C]: "3.3", [F]: "50", [E]: "7.986", [X]: "965.065", [A]: "100", [B]: "100",
  [D]: "4.5", [EPS]: "5", [P]: "98.3778" };
// The materials in the list's order: the permittivity text each writes.
const PERMITTIVITIES = ["2", "5", "2.4", "3.5", "100", "2000", "2", "3.5", "500", "5.7", "5", "2.3", "4.5", "81",
  "2.2", "4.6", "27", "2", "4", "8", "16", "5.5", "3", "2.9"];

// How a closed list answers the keys is each engine's own convention, and the page leaves it so:
// Chromium's list, drawn in the page (base-select), opens on an arrow key and Enter takes the entry;
// Firefox and WebKit move the choice at once, as the Windows program's drop-down list does, except
// that from WebKitGTK 2.54 (Debian 13) a closed list takes no arrows or Home, and Enter opens it.
const LIST_KEYS = {
  chromium: { first: ["Home", "Enter", "Home", "Enter"], next: ["ArrowDown", "ArrowDown", "Enter"] },
  firefox: { first: ["Home"], next: ["ArrowDown"] },
  webkit: { first: ["Home"], next: ["ArrowDown"] },
  "webkit 2.54": { first: ["Enter", "Home", "Enter"], next: ["Enter", "ArrowDown", "Enter"] },
};
function listKeys(name, version) {
  const webkit = /WebKitGTK (\d+)\.(\d+)/.exec(version);
  if (name === "webkit" && webkit && Number(webkit[1]) * 1000 + Number(webkit[2]) >= 2054) return LIST_KEYS["webkit 2.54"];
  return LIST_KEYS[name];
}
// The role the engine's accessibility tree gives the closed list: WebKit's is a pop-up button, as
// VoiceOver announces a closed list in Safari.
const LIST_ROLE = { chromium: "combobox", firefox: "combobox", webkit: "button" };

const field = (n) => `#${elementOf(n)}`;
const text = (page, n) => page.evaluate((id) => document.getElementById(id).value, elementOf(n));
async function texts(page, ids) {
  const values = await page.evaluate((all) => all.map((id) => document.getElementById(id).value), ids.map(elementOf));
  return Object.fromEntries(ids.map((n, k) => [n, values[k]]));
}
const focusOn = (page, n) => page.evaluate((id) => document.getElementById(id).focus(), elementOf(n));

async function typeAtEnd(page, n, keys) {
  await page.click(field(n));
  await page.press("End");
  await page.type(keys);
}

async function replaceByTyping(page, n, keys) {
  await page.click(field(n));
  await page.press("Control+A");
  await page.press("Backspace");
  if (keys) await page.type(keys);
}

// The clipboard through the engine's own copy and paste keys, in a text area the test adds for a
// moment below the window.
async function scratch(page, value) {
  await page.evaluate((v) => {
    const area = document.createElement("textarea");
    area.id = "scratch";
    area.value = v;
    document.body.append(area);
    area.focus();
    area.select();
  }, value);
}
const dropScratch = (page) => page.evaluate(() => {
  const area = document.getElementById("scratch");
  area.remove();
  return area.value;
});

async function copy(page, clip) {
  await scratch(page, clip);
  await page.press("Control+C");
  await dropScratch(page);
}

async function clipboard(page) {
  await scratch(page, "");
  await page.press("Control+V");
  return dropScratch(page);
}

async function paste(page, n, clip, { replace = true } = {}) {
  await copy(page, clip);
  await page.click(field(n));
  await page.press(replace ? "Control+A" : "End");
  await page.press("Control+V");
}

const cases = (() => {
  let all;
  return () => {
    if (!all) all = JSON.parse(execFileSync(casesTool, [String(caseCount)], { maxBuffer: 1 << 30, encoding: "utf8" }));
    return all;
  };
})();
// The bitmap's pixels as RGB rows from the top (a 24-bit BMP: bottom-up rows padded to four
// bytes, blue first).
const bitmap = (() => {
  let read;
  return () => {
    if (read) return read;
    const bmp = readFileSync(bitmapPath);
    const offset = bmp.readUInt32LE(10), width = bmp.readInt32LE(18), height = bmp.readInt32LE(22);
    const stride = (width * 3 + 3) & ~3;
    const rgb = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const b = offset + (height - 1 - y) * stride + x * 3, p = (y * width + x) * 3;
        rgb[p] = bmp[b + 2];
        rgb[p + 1] = bmp[b + 1];
        rgb[p + 2] = bmp[b];
      }
    }
    read = { width, height, rgb };
    return read;
  };
})();

// A region of a PNG as RGB bytes.
function pixels(path, [x, y, width, height]) {
  return execFileSync("convert", [path, "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-depth", "8", "rgb:-"],
    { maxBuffer: 1 << 28 });
}

// Pixels whose colour differs by more than tolerance in a channel.
function differingPixels(rgb, expected, tolerance = 0) {
  assert.equal(rgb.length, expected.length, "the same number of pixels");
  let differing = 0;
  for (let p = 0; p < rgb.length; p += 3) {
    if (Math.abs(rgb[p] - expected[p]) > tolerance || Math.abs(rgb[p + 1] - expected[p + 1]) > tolerance ||
        Math.abs(rgb[p + 2] - expected[p + 2]) > tolerance) differing++;
  }
  return differing;
}

// ---- The site, served -------------------------------------------------------------------------

// A build made as the build makes it, from a copy of the templates that change(name, text) may
// alter: the page into folder/varnitz.html, with its site when site is true; the builder's errors
// to the test's own (or "pipe": to the error thrown).
function build(folder, change = (name, text) => text, site = true, errors = "inherit") {
  const copy = mkdtempSync(join(tmpdir(), "varnitz-templates-"));
  try {
    for (const name of readdirSync(templates)) {
      if (!statSync(join(templates, name)).isFile()) continue;  // a __pycache__, say
      writeFileSync(join(copy, name), change(name, readFileSync(join(templates, name), "utf8")));
    }
    const output = site ? join(copy, "varnitz.html") : join(folder, "varnitz.html");
    execFileSync(makePage[0], [...makePage.slice(1), "--template-dir", copy, "--output", output,
      ...(site ? ["--site", folder] : [])], { stdio: ["ignore", "ignore", errors] });
  } finally {
    rmSync(copy, { recursive: true, force: true });
  }
}

// The project's server on a folder, on a free port that it keeps to its end: offline() and
// online() switch it, each done once the server says it holds.
async function serve(folder) {
  const child = spawn("/usr/bin/python3", [server, folder], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = [];
  let waiting = null;
  let out = "";
  child.stdout.on("data", (chunk) => {
    out += chunk;
    for (let end; (end = out.indexOf("\n")) >= 0; out = out.slice(end + 1)) lines.push(out.slice(0, end));
    waiting?.();
  });
  const ended = new Promise((_, fail) => child.on("exit", (code) => fail(new Error(`serve_web.py ended (${code})`))));
  ended.catch(() => {});
  const line = (what) => bounded(Promise.race([ended, new Promise((done) => {
    waiting = () => {
      if (lines.length) done(lines.shift());
    };
    waiting();
  })]), kLimitMs, Promise.reject(new Error(`serve_web.py: no ${what} in ${kLimitMs} ms`)));
  const url = await line("URL");
  const command = async (word) => {
    child.stdin.write(`${word}\n`);
    assert.equal(await line(`"${word}"`), word, "the server's answer");
  };
  return { url, offline: () => command("offline"), online: () => command("online"),
    stop: () => new Promise((done) => {
      if (child.exitCode !== null || child.signalCode !== null) return done();  // stopped already
      child.on("exit", done);
      child.kill();
    }) };
}

// The promise's value, or otherwise after ms (a rejected promise fails the wait).
function bounded(promise, ms, otherwise = undefined) {
  let timer;
  otherwise?.catch?.(() => {});
  return Promise.race([promise, new Promise((done) => { timer = setTimeout(() => done(otherwise), ms); })])
    .finally(() => clearTimeout(timer));
}

// Until fn, run in the page, gives a true value, for at most ms; a page that is being loaded again
// in between is asked again.
async function until(page, fn, ms, ...args) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      if (await page.evaluate(fn, ...args)) return true;
    } catch {
      // navigating
    }
    if (Date.now() > end) return false;
    await new Promise((done) => setTimeout(done, 250));
  }
}

// The caches of the page's origin: each name with how many requests it keeps.
const cachesOf = (page) => page.evaluate(async () => Promise.all((await caches.keys()).map(async (name) =>
  [name, (await (await caches.open(name)).keys()).length])));

const kChanged = "/* the next build */";

const digests = {};  // engine -> the differential run's texts, a digest a chunk of cases

describe("sizes", () => {
  // The page before it became an app was 63,438 bytes; its policy and the code that installs it
  // may add at most 5 KB, and the whole site, icons and all, stays under 100 KB.
  const kPageBefore = 63438, kPageGrowth = 5 * 1024, kSite = 100 * 1024;
  test("the page at most 5 KB larger than before the app, the site under 100 KB", () => {
    const page = statSync(pagePath).size;
    const site = readdirSync(sitePath).reduce((sum, name) => sum + statSync(join(sitePath, name)).size, 0);
    console.log(`# sizes: the page ${page} bytes (${page - kPageBefore} more than before the app), the site ${site} bytes ` +
      `(${readdirSync(sitePath).join(", ")})`);
    assert.ok(page <= kPageBefore + kPageGrowth, `the page is ${page} bytes`);
    assert.ok(site < kSite, `the site is ${site} bytes`);
    assert.equal(readFileSync(join(sitePath, "varnitz.html"), "utf8"), readFileSync(pagePath, "utf8"), "the site's page is the page");
  });
});
describe("the builder", () => {
  // The site's folder is emptied of what the builder did not make only where the builder made
  // the folder: a folder with someone else's file is refused, and the file stays.
  const folders = [
    { what: "a new folder", before: null, builds: true, left: [] },
    { what: "an empty folder", before: [], builds: true, left: [] },
    { what: "a folder of someone else's", before: ["notes.txt"], builds: false, left: ["notes.txt"] },
  ];
  test("makes the site in a new or empty folder and refuses one of someone else's", () => {
    for (const { what, before, builds, left } of folders) {
      const parent = mkdtempSync(join(tmpdir(), "varnitz-builder-"));
      try {
        const folder = join(parent, "site");
        if (before) mkdirSync(folder);
        for (const name of before ?? []) writeFileSync(join(folder, name), "theirs\n");
        let refused = null;
        try {
          build(folder, undefined, true, "pipe");
        } catch (error) {
          refused = String(error.stderr);
        }
        assert.equal(refused === null, builds, `${what}: ${refused}`);
        if (builds) assert.ok(existsSync(join(folder, "varnitz.html")), `${what}: the page`);
        else assert.match(refused, /did not make/, what);
        for (const name of left) assert.equal(readFileSync(join(folder, name), "utf8"), "theirs\n", `${what}: ${name} kept`);
      } finally {
        rmSync(parent, { recursive: true, force: true });
      }
    }
  });

  test("a rebuild in its own folder removes what the build before left", () => {
    const folder = mkdtempSync(join(tmpdir(), "varnitz-builder-"));
    try {
      build(folder);
      writeFileSync(join(folder, "icon-any-64.png"), "an earlier build's\n");
      build(folder);
      assert.ok(!existsSync(join(folder, "icon-any-64.png")), "the earlier build's file is gone");
      assert.ok(existsSync(join(folder, "varnitz.html")));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

const screenshots = {};
const phoneShots = {};

for (const engineName of engines) {
describe(engineName, () => {
let engine;
before(async () => {
  engine = await launch(engineName);
  console.log(`# ${engineName}: ${engine.version}`);
});
after(async () => { await engine?.close(); });

// A fresh page; every request it makes other than the file itself is recorded (and in Chromium refused).
const open = (viewport, phone) => engine.open(pageUrl, viewport, phone);
// The page's own width, as it lays itself out in a wide window: narrower windows on a phone's
// screen show it smaller.
let pageWidth = 0;
before(async () => {
  const page = await open();
  pageWidth = Math.ceil(await page.evaluate(() => document.querySelector(".window").getBoundingClientRect().width +
    parseFloat(getComputedStyle(document.body).paddingLeft) + parseFloat(getComputedStyle(document.body).paddingRight)));
  await page.close();
  console.log(`# ${engineName}: the page is ${pageWidth} px wide`);
});

// The served site as a user meets it: the first load installs the worker, which then controls the
// page; with the server offline a reload shows the window from the cache and computes as online;
// a rebuild with a change is shown at the next load (the page loads again once the new worker
// takes over), in a new cache, the old one deleted. What it saw, for the real site and for sites
// with planted faults. A narrow screen where the engine can show one unframed, as a phone's app.
async function served(folder, { rebuild = null, shot = null, ms = kLimitMs } = {}) {
  const seen = {};
  const host = await serve(folder);
  const viewport = engineName === "webkit" ? { width: 460, height: 740 } : { width: 360, height: 740 };
  const page = await engine.open(`${host.url}varnitz.html`, viewport,
    engine.ratios === "any" ? { ratio: 2, touch: true } : null);
  try {
    seen.controlled = await until(page, () => Boolean(navigator.serviceWorker?.controller), ms);
    seen.caches = await cachesOf(page);
    await typeAtEnd(page, C, "3");
    seen.online = await texts(page, RESULTS);
    seen.installability = page.installability ? await page.installability() : null;
    await host.offline();
    await page.navigate().catch((error) => { seen.offlineError = String(error).split("\n")[0]; });
    seen.offline = await page.evaluate(() => ({ caption: document.querySelector("#caption")?.textContent ?? null,
      ran: typeof window.varnitz })).catch(() => null);
    if (seen.offline?.ran === "object") {
      await typeAtEnd(page, C, "3");
      seen.offlineTexts = await texts(page, RESULTS);
      if (shot) await page.screenshot(shot, "viewport");
    }
    if (rebuild) {
      rebuild();
      await host.online();
      // The page loads itself again when the new worker takes over: a navigation the driver waits
      // for may never report its end, so it is given a bound and the page is asked.
      await bounded(page.navigate().catch(() => {}), ms);
      seen.updated = await until(page, (mark) => document.querySelector("style").textContent.includes(mark), ms, kChanged);
      seen.cachesAfter = await bounded(cachesOf(page).catch(() => null), ms, null);
    }
  } finally {
    await page.close().catch(() => {});
    await host.stop();
  }
  return seen;
}

describe("the site, served", () => {
  const changed = (name, text) => (name === "page.css" ? `${text}${kChanged}\n` : text);
  let folder;
  before(() => { folder = mkdtempSync(join(tmpdir(), "varnitz-site-")); });
  after(() => rmSync(folder, { recursive: true, force: true }));

  test("controlled by its worker, offline the same window and texts, and a rebuild taken at the next load", async () => {
    cpSync(sitePath, folder, { recursive: true });
    // The old files dated after the rebuild, as when a quick rebuild lands in the second they are
    // dated: a server that answers by date (304) would keep the old worker. Seen once, in CI.
    const later = Date.now() / 1000 + 3600;
    for (const name of readdirSync(folder)) utimesSync(join(folder, name), later, later);
    const files = readdirSync(folder).filter((name) => name !== "sw.js" && !name.startsWith("."));  // not the builder's mark
    const shot = join(artefacts, `varnitz-offline-${engineName}.png`);
    const seen = await served(folder, { rebuild: () => build(folder, changed), shot });
    console.log(`# ${engineName}, served: ${JSON.stringify({ ...seen, installability: undefined })}`);
    assert.ok(seen.controlled, "the page is controlled by its service worker after the first load");
    assert.equal(seen.caches.length, 1, "one cache");
    assert.match(seen.caches[0][0], /^varnitz-[0-9a-f]{16}$/);
    assert.equal(seen.caches[0][1], files.length, `the cache keeps the site's ${files.length} files`);
    assert.deepEqual(seen.offline, { caption: fromProgram(layout.caption), ran: "object" }, "offline, the window shows");
    assert.deepEqual(seen.offlineTexts, seen.online, "offline, typing computes as online");
    console.log(`# ${engineName}: offline, after the reload: ${shot}`);
    assert.ok(seen.updated, "the rebuilt page is shown at the next load");
    assert.equal(seen.cachesAfter.length, 1, `one cache after the rebuild: ${JSON.stringify(seen.cachesAfter)}`);
    assert.notEqual(seen.cachesAfter[0][0], seen.caches[0][0], "a new cache, the old one deleted");
    if (seen.installability) {
      assert.deepEqual(seen.installability.errors, [], "no installability error");
      assert.deepEqual(seen.installability.manifest.errors, [], "the manifest parses with no warning");
      assert.equal(seen.installability.manifest.parsed.lang, "ru");
    }
  });

  // Each fault the run above must catch, planted in a build of the site.
  const plant = (file, from, to) => (name, text) => {
    if (name !== file) return text;
    assert.ok(text.includes(from), `${file} has ${from}`);
    return text.replace(from, to);
  };
  const plants = [
    { what: "a worker that caches nothing",
      change: plant("worker.js", "cache.addAll(FILES.map(", "cache.addAll([].map("),
      caught: (seen) => seen.offline?.ran !== "object" || seen.caches.every(([, n]) => n === 0) },
    { what: "a cache named the same in every build",
      change: plant("worker.js", "varnitz-@VERSION@", "varnitz-0000000000000000"),
      caught: (seen) => !seen.updated || seen.cachesAfter?.[0]?.[0] === seen.caches[0]?.[0] },
  ];
  for (const { what, change, caught } of plants) {
    test(`caught: ${what}`, async () => {
      rmSync(folder, { recursive: true, force: true });
      mkdirSync(folder);
      build(folder, change);
      const seen = await served(folder, { rebuild: () => build(folder, (name, text) => changed(name, change(name, text))), ms: 8000 });
      console.log(`# ${engineName}, planted ${what}: ${JSON.stringify({ ...seen, installability: undefined })}`);
      assert.ok(caught(seen), `${what} passed the served run`);
    });
  }

  // A new build's worker takes over a page that the worker before it served: after the page's
  // script started following its worker (the change of worker is announced to it), or before it
  // did (the change announced already). The second is made by holding back the page's following
  // of its worker until the new worker has taken the page. The reader must see the new build.
  const following = '  workers.addEventListener("controllerchange", followTheWorker);\n  followTheWorker();\n';
  const holdBack = (body) => plant("page.js", following, `  window.varnitzFollow = () => {\n${body}  };\n`);
  const heldBack = holdBack(following);
  async function takenOver(change, ms) {
    rmSync(folder, { recursive: true, force: true });
    mkdirSync(folder);
    build(folder, change);
    const host = await serve(folder);
    const page = await engine.open(`${host.url}varnitz.html`);
    try {
      const seen = { controlled: await until(page, () => Boolean(navigator.serviceWorker?.controller), kLimitMs) };
      await page.navigate();  // as a reader comes back: served by the worker, from its cache
      build(folder, (name, text) => changed(name, change(name, text)));
      seen.taken = await page.evaluate(() => new Promise((done) => {
        navigator.serviceWorker.addEventListener("controllerchange", () => done(true), { once: true });
        navigator.serviceWorker.getRegistration().then((registration) => registration.update());
      })).catch((error) => `${error}`.split("\n")[0]);  // the page may be loading again already
      await page.evaluate(() => window.varnitzFollow?.()).catch(() => {});
      seen.updated = await until(page, (mark) => document.querySelector("style").textContent.includes(mark), ms, kChanged);
      return seen;
    } finally {
      await page.close().catch(() => {});
      await host.stop();
    }
  }
  for (const [order, change] of [["after", (name, text) => text], ["before", heldBack]]) {
    test(`a new build's worker that takes the page ${order} the page follows its worker: the new build is shown`, async () => {
      const seen = await takenOver(change, kLimitMs);
      console.log(`# ${engineName}, taken over ${order}: ${JSON.stringify(seen)}`);
      assert.ok(seen.controlled, "controlled by the first build's worker");
      assert.ok(seen.updated, "the page shows the new build");
    });
  }
  test("caught: a page that looks at its worker only when the worker changes", async () => {
    const seen = await takenOver(holdBack('  workers.addEventListener("controllerchange", followTheWorker);\n'), 8000);
    console.log(`# ${engineName}, planted a page that asks at changes only: ${JSON.stringify(seen)}`);
    assert.ok(seen.controlled && !seen.updated, "the page that missed the change showed the new build");
  });
});

describe("start", () => {
  test("the texts, the title and the list as the program starts", async () => {
    const page = await open();
    const start = await page.evaluate((list) => {
      const select = document.getElementById(list);
      return { title: document.title, caption: document.querySelector("#caption").textContent,
        names: [...select.options].map((o) => o.text), selected: select.selectedIndex, ran: typeof window.varnitz };
    }, elementOf(LIST));
    assert.equal(start.title, fromProgram(layout.caption));
    assert.equal(start.caption, fromProgram(layout.caption));
    assert.equal(start.ran, "object", "the page's script ran to its end");
    assert.deepEqual(await texts(page, Object.keys(START).map(Number)), START);
    assert.deepEqual(start.names, layout.list.map(fromProgram));
    assert.equal(start.names.length, PERMITTIVITIES.length, "one entry a material");
    assert.equal(start.selected, layout.listDefault);
    assert.equal(PERMITTIVITIES[start.selected], START[EPS], "the default material's permittivity is the start text");
    if (page.errors) assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the form starts even where the fitting after it fails (no change events from matchMedia)", async (t) => {
    if (!engine.earlyScripts) {
      t.skip(`${engineName}'s driver runs no script before the page's own`);
      return;
    }
    const page = await engine.open(pageUrl, undefined, null, String(() => { window.matchMedia = () => ({}); }));
    assert.deepEqual(await texts(page, RESULTS), { [E]: START[E], [X]: START[X], [P]: START[P] });
    await typeAtEnd(page, C, "3");
    assert.deepEqual(await texts(page, [E, X]), { [E]: "8.0586", [X]: "956.37" });
    if (page.errors) assert.match(page.errors.join("\n"), /addEventListener/, "the fitting failed, as planted");
    await page.close();
  });

  test("every control at the program's client coordinates, with its text", async () => {
    const page = await open();
    const boxes = await page.evaluate(() => {
      const client = document.querySelector("#client").getBoundingClientRect();
      const out = [];
      for (const element of document.querySelectorAll("#client > [id]")) {
        const r = element.getBoundingClientRect();
        const text = element.tagName === "INPUT" ? element.defaultValue
          : element.classList.contains("frame") ? element.firstElementChild.textContent : element.textContent;
        out.push({ id: element.id, tag: element.tagName, rect: [r.left - client.left, r.top - client.top, r.width, r.height], text });
      }
      const image = document.querySelector("#picture");
      return { out, natural: [image.naturalWidth, image.naturalHeight] };
    });
    const byId = Object.fromEntries(boxes.out.map((b) => [b.id, b]));
    assert.equal(boxes.out.length, layout.controls.length + 1, "one element a control, and the drawing");
    layout.controls.forEach((c, i) => {
      const box = byId[c.element];
      assert.ok(box, `control ${i} (${c.kind}) is on the page`);
      const [x, y, w, h] = c.rect;
      // The list's height counts its opened part too; the closed list is one line high.
      const want = c.kind === "list" ? [x, y, w] : [x, y, w, h];
      assert.deepEqual(box.rect.slice(0, want.length), want, `control ${i} (${c.kind} ${fromProgram(c.text)})`);
      if (c.kind !== "list") assert.equal(box.text, fromProgram(c.text) ?? "", `text of control ${i}`);
    });
    assert.deepEqual(byId.picture.rect, layout.picture);
    assert.deepEqual(boxes.natural, layout.picture.slice(2));
    await page.close();
  });

  test("the drawing is the program's bitmap, pixel for pixel", async () => {
    const { width, height, rgb } = bitmap();
    const page = await open();
    const rgba = Buffer.from(await page.evaluate(() => {
      const image = document.querySelector("#picture");
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data);
    }));
    assert.equal(rgba.length, width * height * 4);
    assert.ok(rgba.every((v, i) => i % 4 !== 3 || v === 255), "the drawing is opaque");
    assert.equal(differingPixels(rgba.filter((_, i) => i % 4 !== 3), rgb), 0, `pixels that differ from ${bitmapPath}`);
    await page.close();
  });
});

describe("typing", () => {
  // Which results one typed character rewrites: each result is marked first, so a rewrite with
  // the same text shows too.
  const rewrites = [[V, [E]], [C, [E, X]], [F, [X]], [A, [P]], [B, [P]], [D, [P]], [EPS, []]];
  test("which results a character typed into each input rewrites", async () => {
    for (const [input, rewritten] of rewrites) {
      const page = await open();
      await page.evaluate((ids) => ids.forEach((id) => { document.getElementById(id).value = "marked"; }), RESULTS.map(elementOf));
      await typeAtEnd(page, input, "1");
      const after = await texts(page, RESULTS);
      for (const n of RESULTS) assert.equal(after[n] !== "marked", rewritten.includes(n), `field ${input}, result ${n}: ${after[n]}`);
      await page.close();
    }
  });

  test("each keystroke's results, and a typed permittivity used at the next change", async () => {
    const page = await open();
    await typeAtEnd(page, C, "3");  // 3.33
    assert.deepEqual(await texts(page, [E, X]), { [E]: "8.0586", [X]: "956.37" });
    await replaceByTyping(page, C, "-3.3");
    assert.deepEqual(await texts(page, [E, X]), { [E]: "-7.986", [X]: "-965.065" });
    await replaceByTyping(page, EPS, "10");
    assert.equal(await text(page, P), "98.3778");
    await typeAtEnd(page, D, "5");
    await page.press("Backspace");
    assert.equal(await text(page, P), "196.756");
    await page.close();
  });
});

describe("guards", () => {
  test("an empty input leaves the results that need it as they were", async () => {
    const page = await open();
    await replaceByTyping(page, V, "");
    assert.deepEqual(await texts(page, RESULTS), { [E]: "7.986", [X]: "965.065", [P]: "98.3778" });
    await typeAtEnd(page, V, "1");
    assert.equal(await text(page, E), "1.65e-006");
    await replaceByTyping(page, C, "");
    await replaceByTyping(page, F, "");
    assert.deepEqual(await texts(page, [E, X]), { [E]: "1.65e-006", [X]: "965.065" });
    await typeAtEnd(page, C, " ");  // a blank is text: it reads as 0
    assert.deepEqual(await texts(page, [E, X]), { [E]: "0", [X]: "965.065" });
    await typeAtEnd(page, F, "5");
    assert.equal(await text(page, X), "1.#INF");
    for (const side of [A, B, D]) {
      const before = await text(page, P);
      await replaceByTyping(page, side, "");
      assert.equal(await text(page, P), before);
      await typeAtEnd(page, side, "2");
    }
    assert.equal(await text(page, P), "8.854e-002");  // 2 x 2 mm, 2 mm, epsilon 5
    await replaceByTyping(page, EPS, "");  // not guarded: reads as 0 at the next change
    assert.equal(await text(page, P), "8.854e-002");
    await typeAtEnd(page, A, "0");
    assert.equal(await text(page, P), "0");
    await page.close();
  });
});

describe("digits-only fields", () => {
  test("refuse typed non-digits and take pasted text", async () => {
    for (const n of DIGITS_ONLY) {
      const page = await open();
      const start = await texts(page, [n, ...RESULTS]);
      await typeAtEnd(page, n, "-.,e+ xбЖ");
      assert.deepEqual(await texts(page, [n, ...RESULTS]), start, `field ${n}`);
      await typeAtEnd(page, n, "1e3");
      assert.equal(await text(page, n), `${START[n]}13`, `field ${n}`);
      await paste(page, n, "-1e3x");
      assert.equal(await text(page, n), "-1e3x", `field ${n}`);
      const [result, expected] = { [V]: [E, "1.65"], [F]: [X, "-48.2532"], [A]: [P, "-983.778"], [B]: [P, "-983.778"] }[n];
      assert.equal(await text(page, result), expected, `field ${n}`);
      await page.close();
    }
  });

  test("the other inputs take any typed character", async () => {
    const page = await open();
    for (const n of [C, D, EPS]) {
      await replaceByTyping(page, n, "-1,5e1xбЖ");
      assert.equal(await text(page, n), "-1,5e1xбЖ");
    }
    await page.close();
  });
});

describe("results", () => {
  test("are read-only, and can be selected and copied", async () => {
    const page = await open();
    await copy(page, "77");
    for (const n of RESULTS) {
      const before = await text(page, n);
      await typeAtEnd(page, n, "5x");
      await page.press("Backspace");
      await page.press("Control+V");
      assert.equal(await text(page, n), before, `result ${n}`);
      await page.press("Control+A");
      await page.press("Control+C");
      assert.equal(await clipboard(page), before, `result ${n} copied`);
    }
    await page.close();
  });

  test("special texts: infinities, the default NaN, negative zero; and typed back as inputs", async () => {
    const page = await open();
    const specials = [  // capacitance -> energy, reactance
      ["0", "0", "1.#INF"],
      ["-0", "-0", "-1.#INF"],
      ["1.#INF", "2.42", "3184.71"],  // reads as 1: the number it begins with
      ["-1.#INF", "-2.42", "-3184.71"],
      ["-1.#IND", "-2.42", "-3184.71"],
      ["-0", "-0", "-1.#INF"],
    ];
    for (const [typed, energy, reactance] of specials) {
      await replaceByTyping(page, C, typed);
      assert.deepEqual(await texts(page, [E, X]), { [E]: energy, [X]: reactance }, `capacitance ${typed}`);
    }
    await replaceByTyping(page, D, "0");
    assert.equal(await text(page, P), "1.#INF");
    await replaceByTyping(page, A, "0");
    assert.equal(await text(page, P), "-1.#IND");  // 0 / 0: the x86 default NaN
    await paste(page, D, "-1.#INF");
    assert.equal(await text(page, P), "-0");
    await page.close();
  });
});

describe("materials", () => {
  const written = PERMITTIVITIES;
  const plates = { 13: "1593.72", 5: "39351.1", 10: "98.3778" };

  async function check(page, i, how) {
    const state = await page.evaluate((ids) => {
      const [list, permittivity, plate] = ids.map((id) => document.getElementById(id));
      return [list.selectedIndex, permittivity.value, plate.value];
    }, [LIST, EPS, P].map(elementOf));
    assert.equal(state[0], i, `${how}: the list's entry`);
    assert.equal(state[1], written[i], `${how}: material ${i}`);
    if (plates[i]) assert.equal(state[2], plates[i], `${how}: plate with material ${i}`);
  }

  test("every material picked with the mouse", async () => {
    console.log(`# ${engineName}, the list with the mouse: ${engine.mouseOnOptions}`);
    const page = await open();
    await replaceByTyping(page, EPS, "10");  // replaced by every pick
    for (const i of [...written.keys(), 10]) {
      await page.pick(field(LIST), i);
      await check(page, i, "mouse");
    }
    await page.close();
  });

  test("every material picked with the keys, as the engine's closed list takes them", async () => {
    const keys = listKeys(engineName, engine.version);
    const page = await open();
    // Keys that open the engine's own list hand the choice to the page later: the list's change
    // event to the entry says when.
    await page.evaluate((id) => {
      const list = document.getElementById(id);
      const changes = [];
      const waiting = [];
      list.addEventListener("change", () => {
        changes.push(list.selectedIndex);
        for (const wake of waiting.splice(0)) wake();
      });
      window.listChangedTo = (i) => new Promise(function look(done) {
        if (changes.includes(i)) done(true);
        else waiting.push(() => look(done));
      });
    }, elementOf(LIST));
    const choose = async (group, i) => {
      for (const key of group) await page.press(key);
      const how = `keys ${group.join(" ")}`;
      await bounded(page.evaluate((k) => window.listChangedTo(k), i), kLimitMs,
        Promise.reject(new Error(`${how}: no change event of the list to entry ${i} in ${kLimitMs} ms`)));
      await check(page, i, how);
    };
    await focusOn(page, LIST);
    if (layout.listDefault === 0) await check(page, 0, "at the start");  // no change to wait for
    else await choose(keys.first, 0);
    for (let i = 1; i < written.length; i++) await choose(keys.next, i);
    await page.close();
  });

  test("a pick with a side empty writes the permittivity but keeps the plate", async () => {
    const page = await open();
    await replaceByTyping(page, D, "");
    await page.pick(field(LIST), 13);
    assert.deepEqual(await texts(page, [EPS, P]), { [EPS]: "81", [P]: "98.3778" });
    await page.close();
  });
});

describe("long texts", () => {
  test("100,000 pasted characters in every field", async () => {
    const long = "9".repeat(100000);
    const expected = { [V]: { [E]: "1.#INF" }, [C]: { [E]: "1.#INF", [X]: "0" }, [F]: { [X]: "0" },
      [A]: { [P]: "1.#INF" }, [B]: { [P]: "1.#INF" }, [D]: { [P]: "0" }, [EPS]: {} };
    for (const n of INPUTS) {
      const page = await open();
      await paste(page, n, long);
      assert.equal((await text(page, n)).length, 100000, `field ${n}`);
      for (const [result, want] of Object.entries(expected[n])) assert.equal(await text(page, Number(result)), want, `field ${n}`);
      await typeAtEnd(page, n, "x");  // one more character: the whole text is read again
      for (const [result, want] of Object.entries(expected[n])) assert.equal(await text(page, Number(result)), want, `field ${n}`);
      await page.close();
    }
    const page = await open();
    await paste(page, EPS, long);
    await typeAtEnd(page, A, "0");
    assert.equal(await text(page, P), "1.#INF");
    for (const n of RESULTS) {  // nothing goes into a result
      const before = await text(page, n);
      await paste(page, n, long);
      assert.equal(await text(page, n), before, `result ${n}`);
    }
    await paste(page, V, "x".repeat(100000));  // pasted non-digits too
    assert.equal((await text(page, V)).length, 100000);
    assert.equal(await text(page, E), "0");
    if (page.errors) assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe("web conventions", () => {
  test("Tab visits every field frame by frame; each has its label's name", async () => {
    const page = await open();
    const order = [];
    for (let i = 0; i < layout.fields.length; i++) {
      await page.press("Tab");
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, [V, C, F, E, X, A, B, D, LIST, EPS, P].map(elementOf));
    for (const f of layout.fields) {
      if (f.label === null) continue;
      assert.deepEqual(await page.named("textbox", fromProgram(f.label)), [f.element], `label ${fromProgram(f.label)}`);
    }
    // The list is named by the frame it stands in.
    const list = layout.controls.find((c) => c.kind === "list");
    const frameName = fromProgram(layout.controls[list.frame].text);
    assert.deepEqual(await page.named(LIST_ROLE[engineName], frameName), [elementOf(LIST)], frameName);
    await page.close();
  });

  test("offline: no request beyond the file, nothing stored", async () => {
    const page = await open();
    await typeAtEnd(page, V, "5");
    await page.pick(field(LIST), 3);
    if (page.foreign) assert.deepEqual(page.foreign, []);
    else console.log(`# ${engineName}: the driver sees no requests; the page's Resource Timing entries are checked`);
    // From a file the page is no app: no manifest, no worker, no cache (where a file's origin may
    // not have them at all, the engine refuses to list them).
    const stored = await page.evaluate(async () => ({
      local: localStorage.length, session: sessionStorage.length, cookie: document.cookie,
      databases: indexedDB.databases ? (await indexedDB.databases()).length : 0,
      fetched: performance.getEntriesByType("resource").map((e) => e.name).filter((n) => !n.startsWith("data:")),
      manifest: document.querySelectorAll("link[rel=manifest]").length,
      workers: navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations().catch(() => [])).length : 0,
      caches: typeof caches === "undefined" ? 0 : (await caches.keys().catch(() => [])).length,
    }));
    assert.deepEqual(stored, { local: 0, session: 0, cookie: "", databases: 0, fetched: [], manifest: 0, workers: 0, caches: 0 });
    await page.close();
  });

  test("the policy refuses a script from another origin, and the console says so", async () => {
    const page = await open();
    // The violation event, or the planted script's load: its error alone says nothing of the policy.
    const seen = await bounded(page.evaluate(() => new Promise((done) => {
      addEventListener("securitypolicyviolation", (e) => done({ blocked: e.blockedURI, directive: e.effectiveDirective }),
        { once: true });
      const planted = document.createElement("script");
      planted.src = "http://127.0.0.1:9/planted.js";
      planted.onload = () => done({ loaded: true });
      document.head.append(planted);
    })), kLimitMs, Promise.reject(new Error(`no securitypolicyviolation event in ${kLimitMs} ms`)));
    assert.match(seen.directive ?? JSON.stringify(seen), /^script-src/);
    assert.equal(seen.blocked, "http://127.0.0.1:9/planted.js");
    if (engine.policyReports) {
      const said = page.console.filter((m) => /Content.Security.Policy/i.test(m.text));
      console.log(`# ${engineName}, the console: ${JSON.stringify(said)}`);
      assert.ok(said.length > 0, `the console reports the violation: ${JSON.stringify(page.console)}`);
    } else {
      console.log(`# ${engineName}: the driver sees no reports of the policy; the page's securitypolicyviolation event is checked`);
    }
    if (page.foreign) assert.deepEqual(page.foreign, [], "nothing requested");
    await page.close();
  });

  test("the window's screenshot shows the drawing pixel for pixel", async () => {
    const page = await open();
    const path = join(artefacts, `varnitz-page-${engineName}.png`);
    await page.screenshot(path, ".window");
    const at = await page.evaluate(() => {
      const w = document.querySelector(".window").getBoundingClientRect(), p = document.querySelector("#picture").getBoundingClientRect();
      return [p.left - w.left, p.top - w.top, p.width, p.height];
    });
    screenshots[engineName] = path;
    console.log(`# screenshot: ${path}`);
    assert.equal(differingPixels(pixels(path, at), bitmap().rgb), 0, `pixels of the drawing in ${path} that differ from the bitmap`);
    await page.close();
  });
});

describe("the reader's zoom", () => {
  // A desktop browser's zoom as the engine does it (engine.zoom), on a 1,024 x 768 screen. The page
  // leaves it alone: the text grows with the zoom, and the reader pans.
  const labels = layout.controls.filter((c) => c.kind === "label").map((c) => c.element);
  // WebKit's screen is a phone's: its zoom is tried in a browser of its own on a desktop's screen.
  let zoomer;
  before(async () => { zoomer = engine.zoom ? engine : await launch(engineName, { screen: kDesktop }); });
  after(async () => {
    if (zoomer !== engine) await zoomer?.close();
  });
  async function labelHeight(url, zoom) {
    const page = await zoomer.open(url, kDesktop);
    const pixel = zoom === 1 ? 1 : await page.zoom(zoom);  // a CSS pixel, in the screen's
    const seen = await page.evaluate((ids) => ({ ratio: devicePixelRatio, screen: screen.width,
      heights: ids.map((id) => screenBox(document.getElementById(id)).height) }), labels);  // eslint-disable-line no-undef
    await page.close();
    assert.ok(Math.abs(pixel / zoom - 1) <= 0.01, `the engine's zoom ${pixel} for ${zoom}`);
    return { height: Math.min(...seen.heights) * pixel, screen: seen.screen };  // in the screen's pixels
  }
  async function heights(url, t) {
    if (!zoomer.zoom) {
      t.skip(zoomer.noZoom);
      return null;
    }
    const base = await labelHeight(url, 1);
    const zoomed = [];
    for (const zoom of [3, 4]) {
      if (zoom > (zoomer.zoomMost ?? Infinity) * 1.01) {
        console.log(`# ${engineName}: no ${zoom * 100}%, past the engine's largest zoom (${Math.round(zoomer.zoomMost * 100)}%)`);
        continue;
      }
      const { height, screen } = await labelHeight(url, zoom);
      zoomed.push({ zoom, k: height / base.height, screen });
    }
    console.log(`# ${engineName}, ${url === pageUrl ? "the page" : "planted"}: labels ${base.height} px ` +
      `high at 100%, ${zoomed.map(({ zoom, k, screen }) => `${k.toFixed(3)} times at ${zoom * 100}% (a screen ` +
      `${screen} CSS px wide)`).join(", ")}`);
    return zoomed;
  }

  test("at 300% and 400% on a 1024 x 768 screen the labels' text is 3 and 4 times as high", async (t) => {
    console.log(`# ${engineName}, zoom: ${zoomer.zoom ?? zoomer.noZoom}`);
    for (const { zoom, k } of (await heights(pageUrl, t)) ?? []) {
      assert.ok(Math.abs(k / zoom - 1) <= 0.05, `${k.toFixed(3)} times as high at ${zoom * 100}%`);
    }
  });

  // The fitting's test of a small screen, planted: everywhere; and by the screen's width alone,
  // which an engine whose zoom divides the screen (Firefox) does not keep from a zoomed desktop.
  const plants = [
    { what: "the fitting applied on a zoomed desktop", small: "true", always: true },
    { what: "a small screen told by its width alone", small: "screen.width < natural", always: false },
  ];
  for (const { what, small, always } of plants) {
    test(`caught: ${what}`, async (t) => {
      const folder = mkdtempSync(join(tmpdir(), "varnitz-planted-"));
      try {
        build(folder, (name, text) => {
          if (name !== "page.js") return text;
          assert.match(text, /const small = [^;]*;/);
          return text.replace(/const small = [^;]*;/, `const small = ${small};`);
        }, false);
        const zoomed = await heights(pathToFileURL(join(folder, "varnitz.html")).href, t);
        if (!zoomed) return;
        const faulty = zoomed.some(({ zoom, k }) => Math.abs(k / zoom - 1) > 0.05);
        if (always || zoomed.some(({ screen }) => screen < pageWidth)) assert.ok(faulty, "the planted fitting passed");
        else console.log(`# ${engineName}: the zoom keeps the screen's width; the planted fitting ${faulty ? "failed" : "passed"}`);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});

describe("phones and zoom", () => {
  // Screens narrower than the window: the whole window shows, smaller, with nothing to pan sideways.
  // At 200% zoom a window is half as many CSS pixels wide and high, at twice the pixel ratio.
  const phone = { ratio: 2, touch: true };
  const screens = [
    { name: "a phone, 320 x 568", viewport: { width: 320, height: 568 }, phone },
    { name: "a phone, 360 x 740", viewport: { width: 360, height: 740 }, phone, shot: true, textAtLeast: 10 },
    { name: "a phone, 412 x 915", viewport: { width: 412, height: 915 }, phone: { ratio: 3, touch: true } },
    { name: "a phone turned, 740 x 360", viewport: { width: 740, height: 360 }, phone },
    { name: "a 1280 x 800 window at 200% zoom", viewport: { width: 640, height: 400 },
      phone: { ratio: 2, screen: { width: 1280, height: 800 } } },
    { name: "a window as wide as the page", get viewport() { return { width: pageWidth, height: 600 }; }, phone: null },
  ];
  // The engine's own pixel ratio where its driver cannot set another.
  const on = (screen) => (engine.ratios === "any" || !screen ? screen : { ...screen, ratio: 1 });
  const tapOrClick = (page, screen, selector) => (screen?.touch ? page.tap(selector) : page.click(selector));

  // Nothing beyond the screen's sides, every result whole, the text high enough, the drawing in
  // the form for the screen; the scale the window is shown at.
  async function fits(page, viewport, name, textAtLeast) {
    const seen = await page.evaluate((results) => {
      const room = document.documentElement.clientWidth;
      const boxes = [...document.querySelectorAll("#caption, .window, #client > *")].map((e) => {
        const r = screenBox(e);  // eslint-disable-line no-undef
        return { id: e.id || e.className, left: r.left + scrollX, right: r.right + scrollX, width: r.width,
          font: parseFloat(getComputedStyle(e).fontSize) };
      });
      return { room, wide: document.documentElement.scrollWidth, boxes, ratio: devicePixelRatio,
        results: results.map((id) => [id, document.getElementById(id).scrollWidth, document.getElementById(id).clientWidth]),
        drawing: document.querySelector("#picture").currentSrc.slice(0, 20),
        viewport: document.querySelector("meta[name=viewport]").content };
    }, RESULTS.map(elementOf));
    // Less a classic scroll bar where the page is higher than the screen (Firefox: 12 px).
    assert.ok(seen.room <= viewport.width && seen.room >= viewport.width - 20, `the viewport is ${seen.room} px wide`);
    assert.ok(seen.wide <= seen.room, `the page is ${seen.wide} px wide on a ${seen.room}-px screen`);
    const outside = seen.boxes.filter((b) => b.left < -0.5 || b.right > seen.room + 0.5);
    assert.deepEqual(outside, [], "boxes beyond the screen's sides");
    for (const [id, needs, has] of seen.results) assert.ok(needs <= has, `result ${id} needs ${needs} px, shows ${has}`);

    // The scale the window is shown at, from its controls' widths against the layout's.
    const byId = Object.fromEntries(seen.boxes.map((b) => [b.id, b]));
    const labels = layout.controls.filter((c) => c.kind === "label");
    const scales = labels.map((c) => byId[c.element].width / c.rect[2]);
    const scale = Math.min(...scales);
    const textHeight = Math.min(...labels.map((c, k) => byId[c.element].font * scales[k]));
    console.log(`# ${engineName}, ${name}: shown at ${scale.toFixed(3)}, text ${textHeight.toFixed(2)} CSS px high, ` +
      `pixel ratio ${seen.ratio}, drawing ${seen.drawing}`);
    if (textAtLeast) assert.ok(textHeight >= textAtLeast, `text ${textHeight.toFixed(2)} px high, at least ${textAtLeast}`);
    assert.ok(Math.max(...scales) - scale < 0.01, "one scale for the whole window");
    if (viewport.width >= pageWidth) assert.equal(scale, 1, "at its own size where it fits");
    const bitmapShown = scale === 1 && seen.ratio === 1;
    assert.equal(seen.drawing, bitmapShown ? "data:image/png;base6" : "data:image/svg+xml;b", "the drawing's form");
    assert.doesNotMatch(seen.viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/, "pinch zoom stays allowed");
    return scale;
  }

  for (const entry of screens) {
    const { name, phone: screen, shot, textAtLeast } = entry;
    test(`the whole window on ${name}, nothing to pan sideways`, async () => {
      const { viewport } = entry;  // the page's own width is known once the engine runs
      const page = await open(viewport, on(screen));
      await fits(page, viewport, name, textAtLeast);
      if (shot) {
        const path = join(artefacts, `varnitz-phone-${engineName}-${viewport.width}x${viewport.height}.png`);
        await page.screenshot(path, "viewport");
        phoneShots[engineName] = path;
        console.log(`# phone screenshot: ${path}`);
      }
      // The last field that recomputes is typed into as it is shown.
      await tapOrClick(page, screen, field(D));
      await page.press("End");
      await page.type("5");
      assert.equal(await text(page, P), "97.2967");  // d = 4.55
      await page.close();
    });
  }

  test("turned and turned back, the window fits again at once", async () => {
    const page = await open({ width: 360, height: 740 }, on(phone));
    const scales = [];
    for (const viewport of [{ width: 740, height: 360 }, { width: 320, height: 568 }, { width: 360, height: 740 }]) {
      await page.resize(viewport);
      scales.push(await fits(page, viewport, `turned to ${viewport.width} x ${viewport.height}`));
    }
    assert.equal(scales[0], 1, "at its own size when turned");
    assert.ok(scales[1] < scales[2] && scales[2] < 1, `smaller on the narrower screen: ${scales}`);
    await page.close();
  });

  test("by touch: a tapped field takes typing, a tapped list a choice", async () => {
    console.log(`# ${engineName}, touch: ${engine.touch}`);
    const page = await open({ width: 360, height: 740 }, on(phone));
    await page.evaluate(() => {
      window.touches = 0;
      addEventListener("touchstart", () => { window.touches++; }, { capture: true });
    });
    await page.tap(field(C));
    assert.equal(await page.evaluate(() => document.activeElement.id), elementOf(C), "the tapped field has the focus");
    await page.press("End");
    await page.type("3");  // 3.33
    assert.deepEqual(await texts(page, [E, X]), { [E]: "8.0586", [X]: "956.37" });
    await page.tapPick(field(LIST), 13);
    assert.deepEqual(await texts(page, [EPS, P]), { [EPS]: "81", [P]: "1593.72" });
    const touches = await page.evaluate(() => window.touches);
    console.log(`# ${engineName}: ${touches} touchstart events`);
    if (engine.touchEvents) assert.ok(touches >= 2, "touch events reached the page");
    await page.close();
  });

  test("each field asks for a keyboard where its text can be typed, the point included", async () => {
    // Digits only: the numeric keypad. Any text: the full keyboard, whose every layout has the
    // point; never the decimal keypad, which shows only the locale's separator, often a comma.
    const keyboards = { digits: "numeric", text: "text" };
    const page = await open({ width: 360, height: 740 }, on(phone));
    const inputs = layout.fields.filter((f) => f.role === "input");
    const modes = await page.evaluate((ids) => ids.map((id) => document.getElementById(id).inputMode), inputs.map((f) => f.element));
    assert.deepEqual(modes, inputs.map((f) => keyboards[f.entry]));
    await page.tap(field(C));
    await page.press("Control+A");
    await page.type("3,3");  // reads as 3
    assert.deepEqual(await texts(page, [E, X]), { [E]: "7.26", [X]: "1061.57" });
    await page.press("Control+A");
    await page.type("3.3");
    assert.deepEqual(await texts(page, [E, X]), { [E]: START[E], [X]: START[X] });
    await page.close();
  });

  for (const ratio of [2, 3]) {
    test(`the drawing is sharp at device pixel ratio ${ratio}`, async (t) => {
      if (engine.ratios !== "any") {
        t.skip(`${engineName}'s driver sets no device pixel ratio`);
        return;
      }
      const page = await open({ width: 800, height: 600 }, { ratio });
      const path = join(artefacts, `varnitz-drawing-${engineName}-x${ratio}.png`);
      await page.screenshot(path, "#picture");
      // The vector form drawn by the same engine at the screen's pixels: what a sharp drawing shows.
      const drawn = await page.evaluate(async (k) => {
        const picture = document.querySelector("#picture");
        const vector = new Image();
        vector.src = picture.dataset.vector;
        await vector.decode();
        const canvas = document.createElement("canvas");
        canvas.width = picture.width * k;
        canvas.height = picture.height * k;
        const context = canvas.getContext("2d");
        context.drawImage(vector, 0, 0, canvas.width, canvas.height);
        return { shown: picture.currentSrc.slice(0, 20), size: [canvas.width, canvas.height],
          rgba: Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data) };
      }, ratio);
      assert.equal(drawn.shown, "data:image/svg+xml;b", "the vector form is shown");
      const reference = Buffer.from(drawn.rgba.filter((_, i) => i % 4 !== 3));
      const shown = pixels(path, [0, 0, ...drawn.size]);
      const off = differingPixels(shown, reference, 24);
      console.log(`# ${engineName}, ratio ${ratio}: ${off} of ${drawn.size[0] * drawn.size[1]} pixels off the vector form by more than 24`);
      assert.ok(off <= drawn.size[0] * drawn.size[1] / 200, `${off} pixels in ${path} differ from the sharp drawing`);
      await page.close();
    });
  }
});

describe("differential", () => {
  const counts = caseCounts[engineName] ?? otherCases;
  const what = counts.seconds ? `at least ${counts.least} random cases, more while they take under ${counts.seconds} s,`
    : `${counts.least} random cases`;
  test(`${what} against the exact reference, through the page's fields`, async () => {
    const all = cases();
    assert.equal(all.length, caseCount);
    const page = await open();
    const started = performance.now();
    let compared = 0;
    const mismatches = [];
    const chunk = 10000;
    digests[engineName] = [];
    for (let start = 0; start < all.length; start += chunk) {
      if (start >= counts.least && (performance.now() - started) / 1000 >= counts.seconds) break;
      const result = await page.evaluate((part, first, inputs, results) => {
        const elements = inputs.map((id) => document.getElementById(id));
        const outputs = results.map((id) => document.getElementById(id));
        const wrong = [];
        let digest = 0x811c9dc5;  // FNV-1a over every text shown, to compare the engines
        part.forEach((c, k) => {
          // All texts first: the permittivity triggers nothing and is read at the others' updates.
          elements.forEach((element, j) => { element.value = c[j]; });
          for (const element of elements) element.dispatchEvent(new Event("input", { bubbles: true }));
          const shown = outputs.map((element) => element.value);
          for (const t of shown) {
            for (let i = 0; i < t.length; i++) digest = Math.imul(digest ^ t.charCodeAt(i), 0x01000193);
            digest = Math.imul(digest ^ 0x1f, 0x01000193);
          }
          if (shown.some((t, j) => t !== c[inputs.length + j])) wrong.push({ case: first + k, inputs: c.slice(0, inputs.length), shown });
        });
        return { count: part.length, wrong: wrong.slice(0, 5), wrongCount: wrong.length, digest: digest >>> 0 };
      }, all.slice(start, start + chunk), start, INPUTS.map(elementOf), RESULTS.map(elementOf));
      compared += result.count;
      digests[engineName].push(result.digest);
      mismatches.push(...result.wrong.map((w) => ({ ...w, expected: all[w.case].slice(INPUTS.length) })));
    }
    const seconds = (performance.now() - started) / 1000;
    console.log(`# differential, ${engineName}: ${compared} cases compared in ${seconds.toFixed(1)} s, ${mismatches.length} mismatches shown`);
    assert.ok(compared >= counts.least, `${compared} cases compared`);
    assert.deepEqual(mismatches.slice(0, 5), [], `${engineName}: cases whose texts differ from the reference`);
    await page.close();
  });
});
});
}

if (engines.length > 1) {
  describe("all engines", () => {
    test("the differential run's texts are the same in every engine, case by case", () => {
      const ran = engines.filter((e) => digests[e]);
      assert.deepEqual(ran, engines, "every engine ran the differential run");
      const common = Math.min(...ran.map((e) => digests[e].length));
      for (const e of ran) {
        assert.deepEqual(digests[e].slice(0, common), digests[ran[0]].slice(0, common),
          `${e} against ${ran[0]}, the first ${common * 10000} cases, 10,000 a digest`);
      }
    });

  });
}

// After the suite, not a test: the engines' screenshots side by side, for a person to look at:
// the windows, and below them the phones at 360 CSS px, each scaled to 360 pixels wide.
after(() => {
  const shots = engines.map((e) => screenshots[e]).filter((p) => p && existsSync(p));
  const phones = engines.map((e) => phoneShots[e]).filter((p) => p && existsSync(p));
  const row = (files, path, width) => execFileSync("convert", [...files.flatMap((f) => (width ? ["(", f, "-resize", `${width}x`, ")"] : [f])),
    "-background", "#3a6ea5", "-splice", "10x0", "+append", path]);
  if (shots.length) row(shots, join(artefacts, "varnitz-page-engines.png"));
  if (phones.length) row(phones, join(artefacts, "varnitz-phone-engines.png"), 360);  // CSS pixels, whatever the ratio
  if (shots.length && phones.length) {
    const path = join(artefacts, "varnitz-engines.png");
    execFileSync("convert", [join(artefacts, "varnitz-page-engines.png"), "(", join(artefacts, "varnitz-phone-engines.png"),
      "-background", "#3a6ea5", "-gravity", "north", "-splice", "0x10", ")", "-background", "#3a6ea5", "-gravity", "west",
      "-append", path]);
    console.log(`# screenshots side by side (${engines.join(", ")}), windows above phones: ${path}`);
  }
});
