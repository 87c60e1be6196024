// Speed of varnitz.html in headless Chromium, for docs/performance.md (a measurement, not a test):
//   node bench/web/measure.mjs <varnitz.html> <varnitz.wasm>
// - load: from the start of the navigation to the file until the first results are computed
//   (a mark set right after the module's start) and until the first paint that shows them;
// - keystroke: one field's recalculation, averaged over 100,000 updates: the module alone (its
//   fields plain strings), then as the page runs it with the texts in its inputs, and with the
//   page's input event around it;
// - sizes: the module and the page.
import { createRequire } from "node:module";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const { chromium } = createRequire(join(root, "tests/web/package.json"))("playwright-core");
const [pagePath, modulePath] = process.argv.slice(2).map((p) => resolve(p));
const url = pathToFileURL(pagePath).href;
const loads = 30;
const updates = 100000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const profile = mkdtempSync(join(tmpdir(), "varnitz-measure-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.VARNITZ_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
try {
  const results = [], paints = [], walls = [];
  for (let i = 0; i < loads; i++) {
    const page = await context.newPage();
    const start = performance.now();
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0);
    walls.push(performance.now() - start);
    const [mark, paint] = await page.evaluate(() => [
      performance.getEntriesByName("varnitz-first-results")[0].startTime,
      performance.getEntriesByName("first-contentful-paint")[0].startTime]);
    results.push(mark);
    paints.push(paint);
    await page.close();
  }

  const page = await context.newPage();
  await page.goto(url);
  const keystroke = await page.evaluate((n) => {
    const { module } = window.varnitz;
    const time = (fieldId, texts, run) => {
      const element = document.getElementById(`f${fieldId}`);
      const start = performance.now();
      for (let i = 0; i < n; i++) {
        element.value = texts[i & 1];
        run(element, fieldId);
      }
      return ((performance.now() - start) * 1000) / n;  // microseconds
    };
    const call = (element, fieldId) => module.varnitz_field_updated(fieldId);
    const event = (element) => element.dispatchEvent(new Event("input", { bubbles: true }));
    // The module alone: a second instance whose fields are plain strings, not the page's inputs.
    const texts = ["2200", "3.3", "50", "", "", "100", "100", "4.5", "5", "", ""];
    let memory;
    const alone = new WebAssembly.Instance(window.varnitz.compiled, { page: {
      field_text_length: (f) => texts[f].length,
      field_text: (f, buffer, capacity) => {
        const view = new Uint8Array(memory.buffer, buffer, capacity);
        const n = Math.min(texts[f].length, capacity - 1);
        for (let i = 0; i < n; i++) view[i] = texts[f].charCodeAt(i);
        view[n] = 0;
      },
      set_field_text: (f, text) => {
        const view = new Uint8Array(memory.buffer);
        let end = text;
        while (view[end] !== 0) end++;
        texts[f] = String.fromCharCode(...view.subarray(text, end));
      },
    } }).exports;
    memory = alone.memory;
    alone.varnitz_start(10);
    const timeAlone = (fieldId, values) => {
      const start = performance.now();
      for (let i = 0; i < n; i++) {
        texts[fieldId] = values[i & 1];
        alone.varnitz_field_updated(fieldId);
      }
      return ((performance.now() - start) * 1000) / n;
    };
    return {
      capacitanceAlone: timeAlone(1, ["3.3", "3.34"]),
      thicknessAlone: timeAlone(7, ["4.5", "4.55"]),
      capacitance: time(1, ["3.3", "3.34"], call),  // two rules
      thickness: time(7, ["4.5", "4.55"], call),    // the plate rule, four reads
      capacitanceEvent: time(1, ["3.3", "3.34"], event),
    };
  }, updates);
  await page.close();

  const format = (x) => x.toFixed(2);
  console.log(`Chromium ${context.browser()?.version() ?? ""}`.trim());
  console.log(`load (${loads} opens of ${url}):`);
  console.log(`  first results computed: median ${format(median(results))} ms, max ${format(Math.max(...results))} ms after navigation start`);
  console.log(`  first paint with them:  median ${format(median(paints))} ms, max ${format(Math.max(...paints))} ms`);
  console.log(`  goto to painted, from the driver: median ${format(median(walls))} ms`);
  console.log(`keystroke (${updates} updates each):`);
  console.log(`  module alone, capacitance (energy and reactance): ${format(keystroke.capacitanceAlone)} us`);
  console.log(`  module alone, thickness (plate capacitance):      ${format(keystroke.thicknessAlone)} us`);
  console.log(`  in the page, capacitance (energy and reactance): ${format(keystroke.capacitance)} us`);
  console.log(`  in the page, thickness (plate capacitance):      ${format(keystroke.thickness)} us`);
  console.log(`  in the page, capacitance with its input event:   ${format(keystroke.capacitanceEvent)} us`);
  console.log(`sizes: module ${statSync(modulePath).size} bytes, page ${statSync(pagePath).size} bytes`);
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
