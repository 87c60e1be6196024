"use strict";
// The page's side of the form: the module (core/ and form/ with their host) does every rule,
// guard and conversion; this only hands texts over and tells it what changed. Texts cross as
// Windows-1251 bytes, one a character; a character Windows-1251 lacks becomes "?", as Windows'
// own ANSI conversion makes it.
(function () {
  const fields = [];  // by FieldId
  for (const element of document.querySelectorAll("[data-field]")) fields[Number(element.dataset.field)] = element;

  const decoder = new TextDecoder("windows-1251");
  const byteOf = new Map();
  for (let b = 0; b < 256; b++) {
    const character = decoder.decode(Uint8Array.of(b));
    if (!byteOf.has(character)) byteOf.set(character, b);
  }
  const kUnknown = 0x3F;  // "?"

  function bytesOf(text) {
    const bytes = new Uint8Array(text.length);  // at least one UTF-16 unit a character
    let n = 0;
    for (const character of text) {
      const b = byteOf.get(character);
      bytes[n++] = b === undefined ? kUnknown : b;
    }
    return bytes.subarray(0, n);
  }

  let memory = null;
  const page = {
    field_text_length(field) {
      return bytesOf(fields[field].value).length;
    },
    field_text(field, buffer, capacity) {
      const bytes = bytesOf(fields[field].value);
      const n = Math.min(bytes.length, capacity - 1);
      const view = new Uint8Array(memory.buffer, buffer, capacity);
      view.set(bytes.subarray(0, n));
      view[n] = 0;
    },
    set_field_text(field, text) {
      const view = new Uint8Array(memory.buffer);
      let end = text;
      while (view[end] !== 0) end++;
      fields[field].value = decoder.decode(view.subarray(text, end));
    },
  };

  const code = atob("@MODULE@");
  const bytes = new Uint8Array(code.length);
  for (let i = 0; i < code.length; i++) bytes[i] = code.charCodeAt(i);
  const compiled = new WebAssembly.Module(bytes);
  const module = new WebAssembly.Instance(compiled, { page }).exports;
  memory = module.memory;

  const list = fields.find((element) => element && element.tagName === "SELECT");
  const listField = Number(list.dataset.field);
  module.varnitz_start(@MATERIAL@);
  performance.mark("varnitz-first-results");  // for bench/web/measure.mjs

  for (const element of fields) {
    if (!element || element === list || element.readOnly) continue;
    const field = Number(element.dataset.field);
    // Digits-only fields refuse a typed character that is no digit; pasted and dropped text goes in.
    if (element.classList.contains("digits")) {
      element.addEventListener("beforeinput", (event) => {
        if ((event.inputType === "insertText" || event.inputType === "insertCompositionText") &&
            event.data !== null && /[^0-9]/.test(event.data)) {
          event.preventDefault();
        }
      });
    }
    element.addEventListener("input", () => module.varnitz_field_updated(field));
  }
  list.addEventListener("change", () => module.varnitz_material_selected(list.selectedIndex));

  // For bench/web/measure.mjs: the module, and its code to time it on its own.
  window.varnitz = { module, compiled };
})();
