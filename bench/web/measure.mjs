// Speed of varnitz.html in Chromium, Firefox and WebKit, for docs/performance.md (a measurement,
// not a test), through the test suite's drivers (tests/web/engines.mjs):
//   node bench/web/measure.mjs <varnitz.html> <varnitz.wasm> [chromium,firefox,webkit]
// - load: from the start of the navigation to the file until the first results are computed
//   (a mark set right after the module's start) and until the first paint that shows them;
// - keystroke: one field's recalculation, averaged over 100,000 updates: the module alone (its
//   fields plain strings), then as the page runs it with the texts in its inputs, and with the
//   page's input event around it; and the first 1,000 keystrokes after the load, and the first
//   100,000, while the engine's compiler is still at work;
// - sizes: the module and the page.
import { statSync } from "node:fs";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { ENGINES, launch } from "../../tests/web/engines.mjs";

const [pagePath, modulePath] = process.argv.slice(2, 4).map((p) => resolve(p));
const engines = (process.argv[4] || ENGINES.join(",")).split(",");
const url = pathToFileURL(pagePath).href;
const loads = 30;
const updates = 100000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const format = (x) => x.toFixed(2);

// The page's two load marks, once its first paint is recorded.
function loadMarks() {
  return new Promise((done) => {
    const read = () => {
      const paint = performance.getEntriesByName("first-contentful-paint")[0];
      if (!paint) return false;
      done([performance.getEntriesByName("varnitz-first-results")[0].startTime, paint.startTime]);
      return true;
    };
    if (!read()) new PerformanceObserver(() => read()).observe({ type: "paint", buffered: true });
  });
}

const keystrokes = (n) => {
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
      let value = "";  // not fromCharCode(...view.subarray()): JavaScriptCore spreads slowly
      for (let at = text; view[at] !== 0; at++) value += String.fromCharCode(view[at]);
      texts[f] = value;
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
};

for (const name of engines) {
  const engine = await launch(name);
  try {
    // Each load twice: in a new page (Firefox starts a process for files in a new tab first, inside
    // the figure), and again in the same page, where the engine is up.
    const fresh = { results: [], paints: [], walls: [] }, again = { results: [], paints: [], walls: [] };
    const record = async (figures, page, start) => {
      const [mark, paint] = await page.evaluate(loadMarks);
      figures.walls.push(performance.now() - start);
      figures.results.push(mark);
      figures.paints.push(paint);
    };
    for (let i = 0; i < loads; i++) {
      let start = performance.now();
      const page = await engine.open(url);
      await record(fresh, page, start);
      start = performance.now();
      await page.navigate();
      await record(again, page, start);
      await page.close();
    }
    const page = await engine.open(url);
    // A user's first keystrokes, before the engine has compiled the module further: the page's
    // capacitance rule through its input event, the first 1,000 updates after the load.
    const first = await page.evaluate((n) => {
      const element = document.getElementById("f1");
      const texts = ["3.3", "3.34"];
      const start = performance.now();
      for (let i = 0; i < n; i++) {
        element.value = texts[i & 1];
        element.dispatchEvent(new Event("input", { bubbles: true }));
      }
      return ((performance.now() - start) * 1000) / n;
    }, 1000);
    // The first round runs while the engine's compiler tiers the module up (WebKit's the most
    // slowly); the second is the figure.
    const cold = await page.evaluate(keystrokes, updates);
    const keystroke = await page.evaluate(keystrokes, updates);
    await page.close();

    console.log(engine.version);
    for (const [what, { results, paints, walls }] of [["in a new page", fresh], ["again in the same page", again]]) {
      console.log(`load (${loads} opens of ${url}, ${what}):`);
      console.log(`  first results computed: median ${format(median(results))} ms, max ${format(Math.max(...results))} ms after navigation start`);
      console.log(`  first paint with them:  median ${format(median(paints))} ms, max ${format(Math.max(...paints))} ms`);
      console.log(`  open to painted, from the driver: median ${format(median(walls))} ms`);
    }
    console.log(`keystroke (${updates} updates each, after as many to warm up):`);
    console.log(`  in the page, capacitance with its input event, the first 1,000 after the load: ${format(first)} us`);
    console.log(`  module alone, capacitance, the first ${updates}:    ${format(cold.capacitanceAlone)} us`);
    console.log(`  module alone, capacitance (energy and reactance): ${format(keystroke.capacitanceAlone)} us`);
    console.log(`  module alone, thickness (plate capacitance):      ${format(keystroke.thicknessAlone)} us`);
    console.log(`  in the page, capacitance (energy and reactance): ${format(keystroke.capacitance)} us`);
    console.log(`  in the page, thickness (plate capacitance):      ${format(keystroke.thickness)} us`);
    console.log(`  in the page, capacitance with its input event:   ${format(keystroke.capacitanceEvent)} us`);
    console.log("");
  } finally {
    await engine.close();
  }
}
console.log(`sizes: module ${statSync(modulePath).size} bytes, page ${statSync(pagePath).size} bytes`);
