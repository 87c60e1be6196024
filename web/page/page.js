"use strict";
// The form reads a field's text as Windows-1251 bytes, one a character, as FieldAccess promises
// every host (form/include/varnitz/form.h): a character 1251 lacks is one "?", a surrogate pair
// being one character, and never a look-alike. Both directions as tables, made once from the
// browser's own decoder.
const windows1251 = (function () {
  const decoder = new TextDecoder("windows-1251");
  const characterOf = [];
  const byteOf = new Map();  // UTF-16 unit -> byte, for the characters Windows-1251 has
  for (let b = 0; b < 256; b++) {
    const character = decoder.decode(Uint8Array.of(b));
    characterOf.push(character);
    if (character.length === 1 && !byteOf.has(character.charCodeAt(0))) byteOf.set(character.charCodeAt(0), b);
  }
  const kUnknown = 0x3F;  // "?"

  function pairAt(text, i) {
    const unit = text.charCodeAt(i);
    if (unit < 0xD800 || unit > 0xDBFF || i + 1 >= text.length) return false;
    const next = text.charCodeAt(i + 1);
    return next >= 0xDC00 && next <= 0xDFFF;
  }

  // Characters, which is bytes once written.
  function lengthOf(text) {
    let n = text.length;
    for (let i = 0; i < text.length; i++) {
      if (text.charCodeAt(i) >= 0xD800 && pairAt(text, i)) {
        n--;
        i++;
      }
    }
    return n;
  }

  // Writes at most limit bytes of text into view; returns how many.
  function writeBytes(text, view, limit) {
    let n = 0;
    for (let i = 0; i < text.length && n < limit; i++) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) {
        view[n++] = unit;
        continue;
      }
      if (pairAt(text, i)) i++;
      const b = byteOf.get(unit);
      view[n++] = b === undefined ? kUnknown : b;
    }
    return n;
  }

  return { characterOf, lengthOf, writeBytes };
})();

// The page's side of the form: the module (core/ and form/ with their host) does every rule,
// guard and conversion; this only hands texts over and tells it what changed.
(function () {
  const fields = [];  // by FieldId
  for (const element of document.querySelectorAll("#client [name]")) fields[Number(element.name)] = element;
  const { characterOf, lengthOf, writeBytes } = windows1251;

  let memory = null;
  const page = {
    field_text_length(field) {
      return lengthOf(fields[field].value);
    },
    field_text(field, buffer, capacity) {
      const view = new Uint8Array(memory.buffer, buffer, capacity);
      view[writeBytes(fields[field].value, view, capacity - 1)] = 0;
    },
    set_field_text(field, text) {
      const view = new Uint8Array(memory.buffer);
      let value = "";
      for (let at = text; view[at] !== 0; at++) value += characterOf[view[at]];
      fields[field].value = value;
    },
  };

  const code = atob("@MODULE@");
  const bytes = new Uint8Array(code.length);
  for (let i = 0; i < code.length; i++) bytes[i] = code.charCodeAt(i);
  const compiled = new WebAssembly.Module(bytes);
  const module = new WebAssembly.Instance(compiled, { page }).exports;
  memory = module.memory;

  const list = fields.find((element) => element && element.tagName === "SELECT");
  module.varnitz_start(@MATERIAL@);
  performance.mark("varnitz-first-results");  // for bench/web/measure.mjs

  for (const element of fields) {
    if (!element || element === list || element.readOnly) continue;
    const field = Number(element.name);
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

// After the form, so that nothing here can keep it from starting. On a screen narrower than the
// window (a phone held upright), the whole page is shown smaller with CSS zoom, as it is, so that
// no result needs panning sideways; a rotation or a resize fits it again, and pinch zoom stays the
// browser's. On a desktop a narrow viewport is the reader's zoom, which is theirs, and they pan.
// Some browsers count the screen in the zoom's CSS pixels too (Firefox: 1,024 px at 300% is 341):
// a mouse at a pixel ratio above 1 tells such a zoomed desktop from a small screen, where the
// pointer is a finger. The drawing is the bitmap where it lands pixel for pixel, at scale 1 on a
// screen of ratio 1; everywhere else the same drawing's vector form, sharp at any scale.
(function () {
  const body = document.body;
  const picture = document.getElementById("picture");
  const bitmap = picture.getAttribute("src");
  const vector = picture.dataset.vector;
  const padding = getComputedStyle(body);
  const natural = document.querySelector(".window").getBoundingClientRect().width +
    parseFloat(padding.paddingLeft) + parseFloat(padding.paddingRight);

  let ratio = null;
  function fit() {
    const room = document.documentElement.clientWidth;
    const small = screen.width < natural && !(devicePixelRatio > 1 && matchMedia("(pointer: fine)").matches);
    // Rounded down: the zoomed page must not come out a fraction of a pixel too wide.
    const scale = small && room < natural ? Math.floor((room / natural) * 1000) / 1000 : 1;
    body.style.zoom = scale === 1 ? "" : String(scale);
    const source = scale === 1 && devicePixelRatio === 1 ? bitmap : vector;
    if (picture.getAttribute("src") !== source) picture.setAttribute("src", source);
    // A new pixel ratio (another screen, the browser's zoom) need not come with a resize.
    if (ratio !== devicePixelRatio) {
      ratio = devicePixelRatio;
      matchMedia(`(resolution: ${ratio}dppx)`).addEventListener("change", fit, { once: true });
    }
  }
  addEventListener("resize", fit);
  fit();
})();

// Served from a web address, the page is an app to install that works offline: its manifest and
// its service worker lie beside it. From a file it asks for nothing. The page asks the worker that
// controls it which build it serves, as the script starts (a new worker may have taken the page
// before) and at every change of worker, and on a mismatch loads itself again, once a build.
(function () {
  if (!/^https?:$/.test(location.protocol) || !navigator.serviceWorker) return;
  const manifest = document.createElement("link");
  manifest.rel = "manifest";
  manifest.href = "@MANIFEST@";
  document.head.append(manifest);
  const build = "@BUILD@";
  const workers = navigator.serviceWorker;

  function servedBy(worker) {
    return new Promise((done) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (event) => done(event.data);
      worker.postMessage("build", [channel.port2]);
    });
  }

  function followTheWorker() {
    const worker = workers.controller;
    if (!worker) return;
    servedBy(worker).then((served) => {
      // A worker that took over since it was asked is asked in turn.
      if (served === build || workers.controller !== worker) return;
      const state = history.state;
      if (state && state.varnitzReloadedFor === served) return;
      history.replaceState(Object.assign({}, state, { varnitzReloadedFor: served }), "");
      location.reload();
    });
  }

  workers.addEventListener("controllerchange", followTheWorker);
  followTheWorker();
  workers.register("@WORKER@").catch((error) => console.warn(`no offline copy: ${error}`));
})();
