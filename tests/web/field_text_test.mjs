// The page's conversion of a field's text into what the form reads, run on its own (page.js's
// windows1251, taken from the file as it ships) over the table that the exe's test reads too.
// Every row: the length, the whole text, and each shorter capacity giving the text's beginning.
//   node field_text_test.mjs <page.js> <table>
import { readFileSync } from "node:fs";

const [scriptPath, tablePath] = process.argv.slice(2);
if (!scriptPath || !tablePath) {
  console.error("usage: node field_text_test.mjs <page.js> <table>");
  process.exit(2);
}

// The conversion's block: from its declaration to the end of the function that makes it.
function conversion(source) {
  const lines = source.split("\n");
  const first = lines.findIndex((line) => line.startsWith("const windows1251 = "));
  const last = lines.findIndex((line, i) => i > first && line === "})();");
  if (first < 0 || last < 0) throw new Error(`${scriptPath}: no "const windows1251 = (function () { ... })();" block`);
  return new Function(`${lines.slice(first, last + 1).join("\n")}\nreturn windows1251;`)();
}

// Rows of three columns split by " | ": name, text with \uXXXX escapes, bytes with \xNN escapes.
function rows(table) {
  const result = [];
  for (const [index, line] of table.split("\n").entries()) {
    if (line.trim() === "" || line.startsWith("#")) continue;
    const columns = line.split(" | ").map((column) => column.trim());
    if (columns.length !== 3) throw new Error(`${tablePath}:${index + 1}: not three columns`);
    const [name, text, bytes] = columns;
    result.push({
      name,
      text: text.replace(/\\u([0-9A-Fa-f]{4})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))),
      bytes: Array.from(bytes.replace(/\\x([0-9A-Fa-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))),
        (character) => character.charCodeAt(0)),
    });
  }
  return result;
}

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join(" ");

const { lengthOf, writeBytes } = conversion(readFileSync(scriptPath, "utf8"));
const table = rows(readFileSync(tablePath, "utf8"));
let failures = 0;
for (const row of table) {
  const problems = [];
  if (lengthOf(row.text) !== row.bytes.length) problems.push(`length ${lengthOf(row.text)}, not ${row.bytes.length}`);
  for (let limit = 0; limit <= row.bytes.length + 1; limit++) {
    const view = new Uint8Array(limit + 1).fill(0xEE);
    const written = writeBytes(row.text, view, limit);
    const expected = row.bytes.slice(0, limit);
    const got = view.subarray(0, written);
    if (hex(got) !== hex(expected) || view[written] !== 0xEE) {
      problems.push(`with room for ${limit}: ${hex(got)}, not ${hex(expected)}`);
    }
  }
  if (problems.length > 0) {
    failures++;
    console.log(`FAIL ${row.name}: ${problems.join("; ")}`);
  }
}
if (table.length === 0) {
  console.log(`${tablePath}: no rows`);
  process.exit(1);
}
console.log(`${table.length} rows, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
