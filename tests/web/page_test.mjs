// varnitz.html in headless Chromium (Debian's chromium, driven by playwright-core), with real
// key and mouse events:
//   node page_test.mjs --page build/web/varnitz.html --cases <web_cases> --artefacts <dir>
// The layout is checked against layout.json beside the page (the shell's own control table), and
// the differential run compares the page with texts the test-side exact reference worked out.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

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
const caseCount = Number(process.env.VARNITZ_WEB_CASES || 100000);
const bitmapPath = resolve(dirname(fileURLToPath(import.meta.url)), "../../resources/plate_picture.bmp");
const layout = JSON.parse(readFileSync(join(dirname(pagePath), "web", "layout.json"), "latin1"));
const fromProgram = (text) => (text === null ? null : new TextDecoder(layout.encoding).decode(Buffer.from(text, "latin1")));

// FieldId values.
const V = 0, C = 1, F = 2, E = 3, X = 4, A = 5, B = 6, D = 7, EPS = 8, P = 9, LIST = 10;
const RESULTS = [E, X, P];
const INPUTS = [V, C, F, A, B, D, EPS];
const DIGITS_ONLY = [V, F, A, B];
const START = { [V]: "2200", [C]: "3.3", [F]: "50", [E]: "7.986", [X]: "965.065", [A]: "100", [B]: "100",
  [D]: "4.5", [EPS]: "5", [P]: "98.3778" };

let context;
let profile;

before(async () => {
  profile = mkdtempSync(join(tmpdir(), "varnitz-chromium-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.VARNITZ_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    viewport: { width: 800, height: 600 },
  });
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  mkdirSync(artefacts, { recursive: true });
});

after(async () => {
  await context?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// A fresh page; every request it makes other than the file itself is recorded and refused.
async function open(viewport) {
  const page = await context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  page.foreign = [];
  await page.route("**/*", (route) => {
    const url = route.request().url();
    if (url === pageUrl || url.startsWith("data:")) return route.continue();
    page.foreign.push(url);
    return route.abort();
  });
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(String(error)));
  await page.goto(pageUrl);
  return page;
}

const field = (n) => `#f${n}`;
const text = (page, n) => page.inputValue(field(n));
async function texts(page, ids) {
  return Object.fromEntries(await Promise.all(ids.map(async (n) => [n, await text(page, n)])));
}

async function typeAtEnd(page, n, keys) {
  await page.click(field(n));
  await page.keyboard.press("End");
  await page.keyboard.type(keys);
}

async function replaceByTyping(page, n, keys) {
  await page.click(field(n));
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Backspace");
  if (keys) await page.keyboard.type(keys);
}

async function paste(page, n, clip, { replace = true } = {}) {
  await page.evaluate((t) => navigator.clipboard.writeText(t), clip);
  await page.click(field(n));
  await page.keyboard.press(replace ? "Control+A" : "End");
  await page.keyboard.press("Control+V");
}

describe("start", () => {
  test("the texts, the title and the list as the program starts", async () => {
    const page = await open();
    assert.equal(await page.title(), "Varnitz");
    assert.equal(await page.textContent("#caption"), fromProgram(layout.caption));
    assert.deepEqual(await texts(page, Object.keys(START).map(Number)), START);
    const list = await page.evaluate(() => {
      const select = document.querySelector("#f10");
      return { names: [...select.options].map((o) => o.text), selected: select.selectedIndex };
    });
    assert.deepEqual(list.names, layout.list.map(fromProgram));
    assert.equal(list.names.length, 24);
    assert.equal(list.names[list.selected], "Стекло");
    assert.equal(list.selected, 10);
    assert.deepEqual(page.errors, []);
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
      return out;
    });
    const byId = Object.fromEntries(boxes.map((b) => [b.id, b]));
    assert.equal(layout.controls.length, 34);
    layout.controls.forEach((c, i) => {
      const id = c.field >= 0 ? `f${c.field}` : `c${i}`;
      const box = byId[id];
      assert.ok(box, `control ${i} (${c.class}) is on the page`);
      const [x, y, w, h] = c.rect;
      // The list's height counts its opened part too; the closed list is one line high.
      const want = c.class === "ComboBox" ? [x, y, w] : [x, y, w, h];
      assert.deepEqual(box.rect.slice(0, want.length), want, `control ${i} (${c.class} ${fromProgram(c.text)})`);
      if (c.class !== "ComboBox") assert.equal(box.text, fromProgram(c.text) ?? "", `text of control ${i}`);
    });
    const picture = await page.locator("#picture").boundingBox();
    const client = await page.locator("#client").boundingBox();
    assert.deepEqual([picture.x - client.x, picture.y - client.y, picture.width, picture.height], layout.picture);
    const size = await page.evaluate(() => [document.querySelector("#picture").naturalWidth, document.querySelector("#picture").naturalHeight]);
    assert.deepEqual(size, layout.picture.slice(2));
    await page.close();
  });

  test("the drawing is the program's bitmap, pixel for pixel", async () => {
    // The BMP: 24 bits, bottom-up rows padded to four bytes, blue first.
    const bmp = readFileSync(bitmapPath);
    const offset = bmp.readUInt32LE(10), width = bmp.readInt32LE(18), height = bmp.readInt32LE(22);
    const stride = (width * 3 + 3) & ~3;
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
    let differing = 0;
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const b = offset + (height - 1 - y) * stride + x * 3, p = (y * width + x) * 4;
        if (rgba[p] !== bmp[b + 2] || rgba[p + 1] !== bmp[b + 1] || rgba[p + 2] !== bmp[b] || rgba[p + 3] !== 255) differing++;
      }
    }
    assert.equal(differing, 0, "pixels that differ from resources/plate_picture.bmp");
    await page.close();
  });
});

describe("typing", () => {
  // Which results one typed character rewrites: each result is marked first, so a rewrite with
  // the same text shows too.
  const rewrites = [[V, [E]], [C, [E, X]], [F, [X]], [A, [P]], [B, [P]], [D, [P]], [EPS, []]];
  for (const [input, rewritten] of rewrites) {
    test(`a character typed into field ${input} rewrites results ${JSON.stringify(rewritten)}`, async () => {
      const page = await open();
      await page.evaluate((ids) => ids.forEach((n) => { document.getElementById(`f${n}`).value = "marked"; }), RESULTS);
      await typeAtEnd(page, input, "1");
      const after = await texts(page, RESULTS);
      for (const n of RESULTS) assert.equal(after[n] !== "marked", rewritten.includes(n), `result ${n}: ${after[n]}`);
      await page.close();
    });
  }

  test("each keystroke's results, and a typed permittivity used at the next change", async () => {
    const page = await open();
    await typeAtEnd(page, C, "3");  // 3.33
    assert.deepEqual(await texts(page, [E, X]), { [E]: "8.0586", [X]: "956.37" });
    await replaceByTyping(page, C, "-3.3");
    assert.deepEqual(await texts(page, [E, X]), { [E]: "-7.986", [X]: "-965.065" });
    await replaceByTyping(page, EPS, "10");
    assert.equal(await text(page, P), "98.3778");
    await typeAtEnd(page, D, "5");
    await page.keyboard.press("Backspace");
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
  for (const n of DIGITS_ONLY) {
    test(`field ${n} refuses typed non-digits and takes pasted text`, async () => {
      const page = await open();
      const start = await texts(page, [n, ...RESULTS]);
      await typeAtEnd(page, n, "-.,e+ xбЖ");
      assert.deepEqual(await texts(page, [n, ...RESULTS]), start);
      await typeAtEnd(page, n, "1e3");
      assert.equal(await text(page, n), `${START[n]}13`);
      await paste(page, n, "-1e3x");
      assert.equal(await text(page, n), "-1e3x");
      const [result, expected] = { [V]: [E, "1.65"], [F]: [X, "-48.2532"], [A]: [P, "-983.778"], [B]: [P, "-983.778"] }[n];
      assert.equal(await text(page, result), expected);
      await page.close();
    });
  }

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
    for (const n of RESULTS) {
      const before = await text(page, n);
      await typeAtEnd(page, n, "5x");
      await page.keyboard.press("Backspace");
      await page.keyboard.press("Control+V");
      assert.equal(await text(page, n), before);
      await page.keyboard.press("Control+A");
      await page.keyboard.press("Control+C");
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), before);
    }
    await page.close();
  });

  test("special texts: infinities, the default NaN, negative zero; and typed back as inputs", async () => {
    const page = await open();
    const cases = [  // capacitance -> energy, reactance
      ["0", "0", "1.#INF"],
      ["-0", "-0", "-1.#INF"],
      ["1.#INF", "2.42", "3184.71"],  // reads as 1: the number it begins with
      ["-1.#INF", "-2.42", "-3184.71"],
      ["-1.#IND", "-2.42", "-3184.71"],
      ["-0", "-0", "-1.#INF"],
    ];
    for (const [typed, energy, reactance] of cases) {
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
  // Part of the table as the list shows it: the permittivity text each writes.
  const written = ["2", "5", "2.4", "3.5", "100", "2000", "2", "3.5", "500", "5.7", "5", "2.3", "4.5", "81",
    "2.2", "4.6", "27", "2", "4", "8", "16", "5.5", "3", "2.9"];
  const plates = { 13: "1593.72", 5: "39351.1", 10: "98.3778" };

  async function check(page, i) {
    const state = await page.evaluate(() => [document.querySelector("#f10").selectedIndex, document.querySelector("#f8").value,
      document.querySelector("#f9").value]);
    assert.equal(state[0], i);
    assert.equal(state[1], written[i], `material ${i}`);
    if (plates[i]) assert.equal(state[2], plates[i], `plate with material ${i}`);
  }

  test("every material picked with the mouse", async () => {
    const page = await open();
    await replaceByTyping(page, EPS, "10");  // replaced by every pick
    for (const i of [...written.keys(), 10]) {
      await page.click(field(LIST));
      await page.locator(`${field(LIST)} option`).nth(i).click();
      await check(page, i);
    }
    await page.close();
  });

  test("every material picked with the keys", async () => {
    const page = await open();
    await page.focus(field(LIST));
    await page.keyboard.press("Home");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Home");
    await page.keyboard.press("Enter");
    await check(page, 0);
    for (let i = 1; i < written.length; i++) {
      await page.keyboard.press("ArrowDown");  // opens the list at the selected entry
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("Enter");
      await check(page, i);
    }
    await page.close();
  });

  test("a pick with a side empty writes the permittivity but keeps the plate", async () => {
    const page = await open();
    await replaceByTyping(page, D, "");
    await page.click(field(LIST));
    await page.locator(`${field(LIST)} option`).nth(13).click();
    assert.deepEqual(await texts(page, [EPS, P]), { [EPS]: "81", [P]: "98.3778" });
    await page.close();
  });
});

describe("long texts", () => {
  test("100,000 pasted characters in every field", async () => {
    const page = await open();
    const long = "9".repeat(100000);
    const expected = { [V]: { [E]: "1.#INF" }, [C]: { [E]: "1.#INF", [X]: "0" }, [F]: { [X]: "0" },
      [A]: { [P]: "1.#INF" }, [B]: { [P]: "1.#INF" }, [D]: { [P]: "0" }, [EPS]: {} };
    for (const n of INPUTS) {
      const page2 = await open();
      await paste(page2, n, long);
      assert.equal((await text(page2, n)).length, 100000);
      for (const [result, want] of Object.entries(expected[n])) assert.equal(await text(page2, Number(result)), want, `field ${n}`);
      await typeAtEnd(page2, n, "x");  // one more character: the whole text is read again
      for (const [result, want] of Object.entries(expected[n])) assert.equal(await text(page2, Number(result)), want);
      await page2.close();
    }
    await paste(page, EPS, long);
    await typeAtEnd(page, A, "0");
    assert.equal(await text(page, P), "1.#INF");
    for (const n of RESULTS) {  // nothing goes into a result
      const before = await text(page, n);
      await paste(page, n, long);
      assert.equal(await text(page, n), before);
    }
    await paste(page, V, "x".repeat(100000));  // pasted non-digits too
    assert.equal((await text(page, V)).length, 100000);
    assert.equal(await text(page, E), "0");
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe("web conventions", () => {
  test("Tab visits every field frame by frame; each has its label's name", async () => {
    const page = await open();
    const order = [];
    for (let i = 0; i < 11; i++) {
      await page.keyboard.press("Tab");
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, [V, C, F, E, X, A, B, D, LIST, EPS, P].map((n) => `f${n}`));
    for (const f of layout.fields) {
      if (f.label === null) continue;
      const named = page.getByRole("textbox", { name: fromProgram(f.label), exact: true });
      assert.equal(await named.count(), 1, `label ${fromProgram(f.label)}`);
      assert.equal(await named.getAttribute("id"), `f${f.id}`);
    }
    assert.equal(await page.getByRole("combobox", { name: "Диэлектрик", exact: true }).count(), 1);
    await page.close();
  });

  // At 200% zoom a 1280 x 800 window is 640 x 400 CSS pixels.
  for (const [name, viewport] of [["360-px-wide screen", { width: 360, height: 640 }], ["window at 200% zoom", { width: 640, height: 400 }]]) {
    test(`nothing is cut off on a ${name}`, async () => {
      const page = await open(viewport);
      const outside = await page.evaluate(() => {
        const width = document.documentElement.scrollWidth, height = document.documentElement.scrollHeight;
        const out = [];
        for (const e of document.querySelectorAll("#client > *, #caption")) {
          const r = e.getBoundingClientRect();
          const x = r.left + window.scrollX, y = r.top + window.scrollY;
          if (x < 0 || y < 0 || x + r.width > width + 0.5 || y + r.height > height + 0.5) out.push(e.id);
        }
        return out;
      });
      assert.deepEqual(outside, []);
      // Scrolled to, the last fields can be typed into.
      await page.click(field(D));
      await page.keyboard.press("End");
      await page.keyboard.type("5");
      assert.equal(await page.inputValue(field(P)), "97.2967");  // d = 4.55
      await page.screenshot({ path: join(artefacts, `varnitz-page-${viewport.width}x${viewport.height}.png`), fullPage: true });
      await page.close();
    });
  }

  test("offline: no request beyond the file, nothing stored", async () => {
    const page = await open();
    await typeAtEnd(page, V, "5");
    await page.click(field(LIST));
    await page.locator(`${field(LIST)} option`).nth(3).click();
    assert.deepEqual(page.foreign, []);
    const stored = await page.evaluate(async () => ({
      local: localStorage.length, session: sessionStorage.length, cookie: document.cookie,
      databases: indexedDB.databases ? (await indexedDB.databases()).length : 0,
    }));
    assert.deepEqual(stored, { local: 0, session: 0, cookie: "", databases: 0 });
    await page.close();
  });

  test("screenshot of the window", async () => {
    const page = await open();
    const path = join(artefacts, "varnitz-page.png");
    await page.locator(".window").screenshot({ path });
    console.log(`# screenshot: ${path}`);
    await page.close();
  });
});

describe("differential", () => {
  test(`${caseCount} random cases against the exact reference, through the page's fields`, async () => {
    const json = execFileSync(casesTool, [String(caseCount)], { maxBuffer: 1 << 30, encoding: "utf8" });
    const cases = JSON.parse(json);
    assert.equal(cases.length, caseCount);
    const page = await open();
    let compared = 0;
    const mismatches = [];
    const chunk = 10000;
    for (let start = 0; start < cases.length; start += chunk) {
      const result = await page.evaluate(([part, inputs, results]) => {
        const elements = inputs.map((n) => document.getElementById(`f${n}`));
        const outputs = results.map((n) => document.getElementById(`f${n}`));
        const wrong = [];
        for (const c of part) {
          // All texts first: the permittivity triggers nothing and is read at the others' updates.
          elements.forEach((element, k) => { element.value = c[k]; });
          for (const element of elements) element.dispatchEvent(new Event("input", { bubbles: true }));
          const shown = outputs.map((element) => element.value);
          if (shown.some((t, k) => t !== c[inputs.length + k])) wrong.push({ case: c, shown });
        }
        return { count: part.length, wrong: wrong.slice(0, 5), wrongCount: wrong.length };
      }, [cases.slice(start, start + chunk), INPUTS, RESULTS]);
      compared += result.count;
      if (result.wrongCount) mismatches.push(...result.wrong);
    }
    console.log(`# differential: ${compared} cases compared`);
    assert.equal(compared, caseCount);
    assert.deepEqual(mismatches.slice(0, 5), []);
    await page.close();
  });
});
