// The three browser engines behind one small driver, for page_test.mjs and bench/web/measure.mjs:
//   chromium  Debian's chromium through playwright-core (Chrome DevTools Protocol);
//   firefox   Debian's firefox-esr over WebDriver BiDi (a WebSocket, the ws package);
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver: W3C WebDriver over HTTP (fetch), on
//             an Xvfb display of its own from scripts/wine_session.sh.
// Each gives launch() -> { name, version, open(url, viewport, phone, early), close() }, and a page:
//   navigate()               the file opened again in the same page
//   evaluate(fn, ...args)    fn runs in the page with JSON arguments; its JSON result comes back;
//                            fn may call screenBox(element), the element's box on the screen
//   click(selector)          a real mouse click at the element's centre, scrolled into view first
//   tap(selector), tapPick(selector, index)   the same with a finger, where the driver has touch
//                            (see touch); a list entry chosen after a tap on the list
//   resize(viewport)         the screen turned or the window resized, the page kept
//   press("Control+A"), type("12")   real key events
//   pick(selector, index)    a list entry chosen with the mouse (see mouseOnOptions)
//   named(role, name)        the ids of the elements the accessibility tree gives that role and name
//   screenshot(path, target) the element of a selector, "viewport" for what the screen shows, or
//                            without one the whole page (WebKit: the viewport), once the drawing is
//                            decoded and painted; in device pixels
//   foreign, errors, console requests to another origin than the page's (for a file: other than
//                            the file), the page's script and console errors, and its console
//                            messages as { type, text }, where the driver can see them (null where
//                            it cannot)
//   installability()         Chromium: what the browser says of the served page as an app (its
//                            installability errors, and its manifest as parsed, with the errors)
//   zoom(level)              the reader's zoom of a page opened on a desktop (kDesktop), as the
//                            engine does it (see zoom, up to zoomMost; none where noZoom says
//                            why), done once the page has it and has painted; gives what a CSS
//                            pixel then is in the screen's
// early, where given, is the source of a function to run in the page before its own script, where
// the driver can (earlyScripts); phone, where given, is { ratio, touch, screen }: the device pixel
// ratio, a touch screen (Chromium: a mobile viewport with touch emulation; Firefox: a coarse
// pointer) and the screen's size; a touch screen's screen is the viewport, others keep the
// engine's own unless given. Firefox's pointer is otherwise a desktop's mouse. An engine says in
// ratios which ratios its driver can set, in touch and touchEvents what its taps are, and in
// policyReports whether the console's reports of the Content Security Policy reach it. WebKit's
// screen is its Xvfb's, narrower than the page (kWebKitScreen), as a phone's is.
// Every wait is for a condition, bounded by kLimitMs: a browser that stops answering fails the test
// that waited, naming the wait.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const require = createRequire(import.meta.url);
const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// The one bound on every wait here and in the tests: what a browser, a driver or a page that
// stopped answering gets before the test that waited fails, naming the wait. Generous, so that a
// slow or loaded machine only takes longer (a driver command runs up to 10,000 differential cases).
export const kLimitMs = 120000;

export const ENGINES = ["chromium", "firefox", "webkit"];

// options.screen: a desktop's screen (kDesktop) for an engine whose screen is the browser's own
// (WebKit's, otherwise a phone's); the others set theirs for each page.
export function launch(name, options = {}) {
  const engine = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit }[name];
  if (!engine) throw new Error(`no engine "${name}" (${ENGINES.join(", ")})`);
  return engine(options);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// A desktop's screen, in its pixels, for the reader's zoom (page.zoom).
export const kDesktop = { width: 1024, height: 768 };
// Firefox's pointer capabilities (ui.*PointerCapabilities): coarse 1, fine 2, hover 4.
const kTouch = 1, kMouse = 2 | 4;
// Once the page has the pixel ratio k: its resize and resolution listeners have run, and two
// frames have been painted since.
function ratioReached(k) {
  return new Promise(function look(done) {
    requestAnimationFrame(() => (devicePixelRatio === k ? requestAnimationFrame(() => done(true)) : look(done)));
  });
}
const screenOf = (viewport, phone) => phone?.screen ?? (phone?.touch ? viewport : null);
// Is a request one the page may make: the page itself, data:, or its own origin when served.
function ownRequest(url, requested) {
  if (requested === url || requested.startsWith("data:")) return true;
  const page = new URL(url);
  return page.protocol !== "file:" && new URL(requested).origin === page.origin;
}

function bounded(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, fail) => { timer = setTimeout(() => fail(new Error(`${what}: no answer in ${ms} ms`)), ms); });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// An element's box as the screen shows it, in the viewport's CSS pixels: WebKit gives the boxes
// inside a zoomed element in that element's own pixels, the others in the viewport's. A probe
// 100 px wide in the body says which.
function screenBox(element) {
  let zoom = 1;
  for (let e = element; e; e = e.parentElement) zoom *= Number(getComputedStyle(e).zoom) || 1;
  const probe = document.body.appendChild(document.createElement("div"));
  probe.style.cssText = "position:absolute;left:0;top:0;width:100px;height:1px";
  const own = Number(getComputedStyle(document.body).zoom || 1) !== 1 && Math.abs(probe.getBoundingClientRect().width - 100) < 0.5;
  probe.remove();
  const k = own ? zoom : 1;
  const r = element.getBoundingClientRect();
  return { left: r.left * k, top: r.top * k, right: r.right * k, bottom: r.bottom * k, width: r.width * k, height: r.height * k };
}

// The script that evaluate() sends: fn with its arguments as JSON, the result as JSON; fn may call
// screenBox(element).
const wrapped = (fn, args) =>
  `(async () => { const screenBox = ${screenBox}; const r = await (${fn})(...${JSON.stringify(args)}); ` +
  "return JSON.stringify(r === undefined ? null : r); })()";

// Before a screenshot: every image decoded, and two frames painted since.
async function painted() {
  await Promise.all([...document.images].map((image) => image.decode().catch(() => {})));
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
}

// ---------------------------------------------------------------------------------------------
// Chromium: playwright-core.

async function launchChromium() {
  const { chromium } = require("playwright-core");
  const profile = mkdtempSync(join(tmpdir(), "varnitz-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.VARNITZ_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    viewport: { width: 800, height: 600 },
  });
  context.setDefaultTimeout(kLimitMs);
  const version = context.browser()?.version() ?? (await (async () => {
    const page = await context.newPage();
    const v = await page.evaluate(() => navigator.userAgent.match(/Chrome\/([\d.]+)/)?.[1]);
    await page.close();
    return v;
  })());
  return {
    name: "chromium",
    version: `Chromium ${version}`,
    mouseOnOptions: "the opened list is drawn in the page (appearance: base-select): its entries are clicked",
    ratios: "any",
    policyReports: "the console's reports of the Content Security Policy (Chrome DevTools Protocol)",
    touch: "touch events (Chrome DevTools Protocol: touch emulation, Input.dispatchTouchEvent)",
    touchEvents: true,
    earlyScripts: true,
    zoom: "as Chromium zooms (a profile whose default zoom is 400% does the same): a viewport that many times " +
      "narrower at that pixel ratio, the screen as wide as ever (Chrome DevTools Protocol)",
    async open(url, viewport = { width: 800, height: 600 }, phone = null, early = null) {
      const page = await context.newPage();
      if (early) await page.addInitScript(`(${early})()`);
      const cdp = await context.newCDPSession(page);
      const metrics = (size) => {
        const screen = screenOf(size, phone);
        return cdp.send("Emulation.setDeviceMetricsOverride", { ...size, deviceScaleFactor: phone.ratio ?? 1,
          mobile: Boolean(phone.touch), ...(screen ? { screenWidth: screen.width, screenHeight: screen.height } : {}) });
      };
      if (phone) {
        await metrics(viewport);
        await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: Boolean(phone.touch), maxTouchPoints: 1 });
      } else {
        await page.setViewportSize(viewport);
      }
      const foreign = [], errors = [], messages = [];
      await page.route("**/*", (route) => {
        const requested = route.request().url();
        if (ownRequest(url, requested)) return route.continue();
        foreign.push(requested);
        return route.abort();
      });
      page.on("pageerror", (error) => errors.push(String(error)));
      page.on("console", (message) => {
        messages.push({ type: message.type(), text: message.text() });
        if (message.type() === "error") errors.push(message.text());
      });
      await page.goto(url);
      const evaluate = async (fn, ...args) => JSON.parse(await page.evaluate(wrapped(fn, args)));
      const resize = async (size) => {
        if (phone) {
          await metrics(size);
        } else {
          await page.setViewportSize(size);
        }
        await evaluate(painted);
      };
      const tap = async (selector) => {
        const [x, y] = await evaluate(centre, selector);
        await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
        await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      };
      return {
        foreign, errors, console: messages, evaluate, tap, resize,
        navigate: () => page.goto(url),
        async zoom(level) {
          await cdp.send("Emulation.setDeviceMetricsOverride", { width: Math.floor(kDesktop.width / level),
            height: Math.floor(kDesktop.height / level), deviceScaleFactor: level, mobile: false,
            screenWidth: kDesktop.width, screenHeight: kDesktop.height });
          await evaluate(ratioReached, level);
          return evaluate(() => devicePixelRatio);
        },
        async installability() {
          const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
          const manifest = await cdp.send("Page.getAppManifest");
          return { errors: installabilityErrors, manifest: { url: manifest.url, errors: manifest.errors,
            parsed: manifest.data ? JSON.parse(manifest.data) : null } };
        },
        click: (selector) => page.click(selector),
        async tapPick(selector, index) {
          await tap(selector);
          await tap(`${selector} option:nth-child(${index + 1})`);
        },
        press: (key) => page.keyboard.press(key),
        type: (text) => page.keyboard.type(text),
        async pick(selector, index) {
          await page.click(selector);
          await page.locator(`${selector} option`).nth(index).click();
        },
        async named(role, name) {
          return page.getByRole(role, { name, exact: true }).evaluateAll((all) => all.map((e) => e.id));
        },
        async screenshot(path, target) {
          await evaluate(painted);
          if (phone) {
            // Playwright's screenshots put its own viewport back: the emulated screen is taken as it is.
            const clip = target && target !== "viewport" && await evaluate((s) => {
              const r = screenBox(document.querySelector(s));  // eslint-disable-line no-undef
              return { x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height, scale: 1 };
            }, target);
            const { data } = await cdp.send("Page.captureScreenshot", { format: "png", ...(clip ? { clip } : {}) });
            writeFileSync(path, Buffer.from(data, "base64"));
          } else if (target === "viewport") {
            await page.screenshot({ path });
          } else {
            await (target ? page.locator(target).screenshot({ path }) : page.screenshot({ path, fullPage: true }));
          }
        },
        close: () => page.close(),
      };
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---------------------------------------------------------------------------------------------
// Firefox and WebKit: W3C actions, the same in WebDriver BiDi and in WebDriver over HTTP.

const kKeys = {
  Control: "\uE009", Shift: "\uE008", Alt: "\uE00A", Backspace: "\uE003", Tab: "\uE004", Enter: "\uE007",
  Escape: "\uE00C", End: "\uE010", Home: "\uE011", ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014",
  ArrowDown: "\uE015", Delete: "\uE017",
};

// "Control+A" -> Control down, a down, a up, Control up.
function keyActions(chord) {
  const parts = chord.split("+");
  const key = parts.pop();
  const value = kKeys[key] ?? (key.length === 1 ? key.toLowerCase() : undefined);
  if (value === undefined) throw new Error(`no key "${key}"`);
  const modifiers = parts.map((m) => kKeys[m]);
  return [...modifiers.map((m) => ({ type: "keyDown", value: m })), { type: "keyDown", value }, { type: "keyUp", value },
    ...modifiers.reverse().map((m) => ({ type: "keyUp", value: m }))];
}

const typeActions = (text) => [...text].flatMap((c) => [{ type: "keyDown", value: c }, { type: "keyUp", value: c }]);
const keys = (actions) => [{ type: "key", id: "keyboard", actions }];
const clickAt = ([x, y], pointerType = "mouse") => [{
  type: "pointer", id: pointerType, parameters: { pointerType },
  actions: [{ type: "pointerMove", x, y, origin: "viewport" }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }],
}];

// The element's centre in the viewport, after scrolling it into view (screenBox: see evaluate).
function centre(selector) {
  const element = document.querySelector(selector);
  if (!element) throw new Error(`no element ${selector}`);
  element.scrollIntoView({ block: "nearest", inline: "nearest" });
  const r = screenBox(element);  // eslint-disable-line no-undef
  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
}

// What the engines cannot hand over on their own: the option chosen as WebDriver's Element Click
// on an option does it (selected, then input and change), where the opened list is outside the page.
function chooseOption(selector, index) {
  const list = document.querySelector(selector);
  if (list.selectedIndex === index) return;
  list.selectedIndex = index;
  list.dispatchEvent(new Event("input", { bubbles: true }));
  list.dispatchEvent(new Event("change", { bubbles: true }));
}

// ---------------------------------------------------------------------------------------------
// Firefox: WebDriver BiDi.

async function launchFirefox() {
  const { WebSocket } = require("ws");
  const profile = mkdtempSync(join(tmpdir(), "varnitz-firefox-"));
  // Firefox applies its recommended automation settings itself; these keep it off the network.
  writeFileSync(join(profile, "user.js"), [
    'user_pref("remote.prefs.recommended", true);',
    'user_pref("app.update.disabledForTesting", true);',
    'user_pref("browser.startup.homepage_override.mstone", "ignore");',
    'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
    'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);',
    // A desktop's mouse (headless, it has no pointer at all): fine, with hover. Phones change it.
    `user_pref("ui.primaryPointerCapabilities", ${kMouse});`, `user_pref("ui.allPointerCapabilities", ${kMouse});`,
    'user_pref("browser.zoom.siteSpecific", false);',  // a tab's zoom stays the tab's
    "",
  ].join("\n"));
  const binary = process.env.VARNITZ_FIREFOX || "/usr/bin/firefox-esr";
  // The browser's own window is reached for its full zoom (system access), on a desktop's screen.
  const firefox = spawn(binary, ["--headless", "--no-remote", "--profile", profile, "--remote-debugging-port", "0",
    "--remote-allow-system-access"], { stdio: ["ignore", "ignore", "pipe"],
    env: { ...process.env, MOZ_HEADLESS_WIDTH: String(kDesktop.width), MOZ_HEADLESS_HEIGHT: String(kDesktop.height) } });
  let log = "";
  const address = await bounded(new Promise((done, fail) => {
    firefox.stderr.on("data", (chunk) => {
      log += chunk;
      const m = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(log);
      if (m) done(m[1]);
    });
    firefox.on("exit", (code) => fail(new Error(`firefox ended (${code}): ${log}`)));
  }), kLimitMs, "firefox start");
  const socket = new WebSocket(`${address}/session`, { maxPayload: 1 << 30 });
  await bounded(new Promise((done, fail) => { socket.on("open", done); socket.on("error", fail); }), kLimitMs, "firefox BiDi");

  let next = 0;
  const pending = new Map();
  const listeners = [];
  socket.on("message", (data) => {
    const message = JSON.parse(data);
    if (message.id !== undefined && pending.has(message.id)) {
      const { done, fail, method } = pending.get(message.id);
      pending.delete(message.id);
      if (message.type === "error") fail(new Error(`firefox ${method}: ${message.error}: ${message.message}`));
      else done(message.result);
    } else if (message.type === "event") {
      for (const listen of listeners) listen(message);
    }
  });
  const send = (method, params = {}) => bounded(new Promise((done, fail) => {
    const id = ++next;
    pending.set(id, { done, fail, method });
    socket.send(JSON.stringify({ id, method, params }));
  }), kLimitMs, `firefox ${method}`);

  const session = await send("session.new", { capabilities: {} });
  await send("session.subscribe", { events: ["log.entryAdded", "network.beforeRequestSent"] });
  const first = (await send("browsingContext.getTree", { maxDepth: 0 })).contexts[0].context;
  const window = (await send("browsingContext.getTree", { maxDepth: 0, "moz:scope": "chrome" })).contexts[0].context;
  const inWindow = async (expression) => {
    const r = await send("script.evaluate", { expression, target: { context: window }, awaitPromise: true });
    if (r.type === "exception") throw new Error(`firefox, its window: ${r.exceptionDetails.text}`);
    return r.result.value;
  };
  // The pointer the pages see: a touch screen's for a phone, otherwise the desktop's mouse.
  let pointer = kMouse;
  const pointWith = async (capabilities) => {
    if (capabilities === pointer) return;
    await inWindow(`for (const name of ["ui.primaryPointerCapabilities", "ui.allPointerCapabilities"]) ` +
      `Services.prefs.setIntPref(name, ${capabilities});`);
    pointer = capabilities;
  };

  return {
    name: "firefox",
    version: `Firefox ${session.capabilities.browserVersion}`,
    mouseOnOptions: "the opened list is drawn by the browser outside the page, where no WebDriver pointer reaches: the list " +
      "is opened with a real click, the entry chosen as WebDriver's Element Click on an option does it",
    ratios: "any",
    policyReports: null,  // BiDi's log carries script errors and console calls, not the browser's own reports
    touch: "touch pointer actions (WebDriver BiDi), which reach the page as touch events",
    touchEvents: true,
    earlyScripts: true,
    zoom: "Firefox's own full zoom, the tab's in the browser's window (ZoomManager), on a 1,024 x 768 screen",
    async open(url, viewport = { width: 800, height: 600 }, phone = null, early = null) {
      await pointWith(phone?.touch ? kTouch : kMouse);
      const { context } = await send("browsingContext.create", { type: "tab" });
      if (early) await send("script.addPreloadScript", { functionDeclaration: early, contexts: [context] });
      const screen = async (size) => {
        const area = screenOf(size, phone);
        if (area) await send("emulation.setScreenSettingsOverride", { screenArea: area, contexts: [context] });
      };
      // The screen first: the page fits itself at the viewport's resize, as a phone's turn changes both.
      await screen(viewport);
      await send("browsingContext.setViewport", { context, viewport, devicePixelRatio: phone?.ratio ?? null });
      const foreign = [], errors = [], messages = [];
      const listen = ({ method, params }) => {
        if (method === "log.entryAdded" && params.source.context === context) {
          messages.push({ type: params.type === "console" ? params.method : params.level, text: params.text });
          if (params.type === "javascript" || params.level === "error") errors.push(params.text);
        }
        if (method === "network.beforeRequestSent" && params.context === context) {
          const requested = params.request.url;
          if (!ownRequest(url, requested)) foreign.push(requested);
        }
      };
      listeners.push(listen);
      await send("browsingContext.navigate", { context, url, wait: "complete" });
      const target = { context };
      const evaluate = async (fn, ...args) => {
        const r = await send("script.evaluate", { expression: wrapped(fn, args), target, awaitPromise: true,
          userActivation: true });
        if (r.type === "exception") throw new Error(`firefox: ${r.exceptionDetails.text}`);
        return JSON.parse(r.result.value);
      };
      const act = (actions) => send("input.performActions", { context, actions });
      const click = async (selector) => act(clickAt(await evaluate(centre, selector)));
      const tap = async (selector) => act(clickAt(await evaluate(centre, selector), "touch"));
      return {
        foreign, errors, console: messages, evaluate, click, tap,
        async zoom(level) {
          await send("browsingContext.activate", { context });
          await inWindow(`ZoomManager.setZoomForBrowser(gBrowser.selectedBrowser, ${level})`);
          await evaluate(ratioReached, level);
          return evaluate(() => devicePixelRatio);
        },
        async resize(size) {
          await screen(size);
          await send("browsingContext.setViewport", { context, viewport: size, devicePixelRatio: phone?.ratio ?? null });
          await evaluate(painted);
        },
        async tapPick(selector, index) {
          await tap(selector);
          await evaluate(chooseOption, selector, index);
          await act(keys(keyActions("Escape")));
        },
        navigate: () => send("browsingContext.navigate", { context, url, wait: "complete" }),
        press: (key) => act(keys(keyActions(key))),
        type: (text) => act(keys(typeActions(text))),
        async pick(selector, index) {
          await click(selector);
          await evaluate(chooseOption, selector, index);
          await act(keys(keyActions("Escape")));  // the opened list, if it is still open
        },
        async named(role, name) {
          const { nodes } = await send("browsingContext.locateNodes", { context,
            locator: { type: "accessibility", value: { role, name } } });
          return nodes.map((n) => n.value?.attributes?.id ?? null);
        },
        async screenshot(path, target) {
          await evaluate(painted);
          const viewportOnly = target === "viewport";
          const selector = viewportOnly ? null : target;
          const params = { context, origin: viewportOnly ? "viewport" : "document" };
          if (selector) {
            const [x, y, width, height] = await evaluate((s) => {
              const r = document.querySelector(s).getBoundingClientRect();
              return [r.left + scrollX, r.top + scrollY, r.width, r.height];
            }, selector);
            params.clip = { type: "box", x, y, width, height };
          }
          const { data } = await send("browsingContext.captureScreenshot", params);
          writeFileSync(path, Buffer.from(data, "base64"));
        },
        async close() {
          listeners.splice(listeners.indexOf(listen), 1);
          await send("browsingContext.close", { context });
        },
      };
    },
    async close() {
      try {
        await send("browsingContext.close", { context: first }).catch(() => {});
        await send("browser.close").catch(() => {});
        await bounded(new Promise((done) => (firefox.exitCode !== null ? done() : firefox.on("exit", done))), kLimitMs, "firefox exit");
      } catch {
        firefox.kill("SIGKILL");
      } finally {
        socket.terminate();
        rmSync(profile, { recursive: true, force: true });
      }
    },
  };
}

// ---------------------------------------------------------------------------------------------
// WebKit: WebKitWebDriver and MiniBrowser on an Xvfb display of its own.

const kElement = "element-6066-11e4-a52e-4f735466cecf";  // WebDriver's key of an element reference
const kMiniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
// Its driver sets no screen: the display's is a phone's, narrower than the page, and the windows
// of the desktop cases are wider than it, as X lets them be.
const kWebKitScreen = "400x1000x24";
// MiniBrowser's zoom: its window's Ctrl+Plus, by 1.2 a step, to 300% at most (1.2 to the sixth,
// 299%: a seventh step does nothing).
const kZoomStep = 1.2, kZoomSteps = 6;

// An Xvfb display from scripts/wine_session.sh, kept until its shell's standard input closes. The
// helper is told the checkout it belongs to, wherever the build tree lies.
async function display(screen) {
  const helper = join(root, "scripts/wine_session.sh");
  const holder = spawn("sh", ["-c", '. "$0"; VARNITZ_OWN_DISPLAY=1 wine_session_display || exit 1; ' +
    'trap wine_session_cleanup EXIT; echo "$DISPLAY"; read -r _', helper],
  { stdio: ["pipe", "pipe", "inherit"], env: { ...process.env, VARNITZ_ROOT: root, VARNITZ_XVFB_SCREEN: screen } });
  const name = await bounded(new Promise((done, fail) => {
    let out = "";
    holder.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("\n")) done(out.trim());
    });
    holder.on("exit", (code) => fail(new Error(`no Xvfb display (${code})`)));
  }), kLimitMs, "Xvfb");
  return { name, close: () => holder.stdin.end() };
}

function freePort() {
  return new Promise((done, fail) => {
    const server = require("node:net").createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
    server.on("error", fail);
  });
}

// Until check() gives a value other than null, asked every 50 ms; at kLimitMs the wait fails,
// named by what.
async function until(check, what) {
  const end = Date.now() + kLimitMs;
  for (;;) {
    const value = await check();
    if (value !== null) return value;
    if (Date.now() > end) throw new Error(`${what}: not in ${kLimitMs} ms`);
    await sleep(50);
  }
}

// Does the X server of display (":N") answer a client: its connection set-up (X11, no
// authorization) is accepted.
function displayAnswers(name) {
  return new Promise((done) => {
    const socket = require("node:net").connect(`/tmp/.X11-unix/X${name.slice(1)}`);
    const request = Buffer.alloc(12);
    request.write("l", 0);  // little-endian
    request.writeUInt16LE(11, 2);  // protocol 11.0
    socket.on("connect", () => socket.write(request));
    socket.once("data", (reply) => {
      socket.destroy();
      done(reply[0] === 1 ? true : null);
    });
    socket.on("error", () => done(null));
    socket.on("close", () => done(null));
  });
}

// Is the process listening on 127.0.0.1:port: one of its sockets is the kernel's listening one.
function listensOn(pid, port) {
  const own = new Set();
  try {
    for (const fd of readdirSync(`/proc/${pid}/fd`)) {
      const link = /^socket:\[(\d+)\]$/.exec(readlinkSafe(`/proc/${pid}/fd/${fd}`));
      if (link) own.add(link[1]);
    }
    const wanted = `0100007F:${port.toString(16).toUpperCase().padStart(4, "0")}`;
    return readFileSync(`/proc/${pid}/net/tcp`, "utf8").split("\n").slice(1).some((line) => {
      const f = line.trim().split(/\s+/);
      return f[1] === wanted && f[3] === "0A" && own.has(f[9]);
    });
  } catch {
    return false;  // the process is gone
  }
}
function readlinkSafe(path) {
  try {
    return readlinkSync(path);
  } catch {
    return "";
  }
}

// A display that answers, the driver listening on its port, a session. The display is asked
// before MiniBrowser may open it; the driver gets a port the kernel just chose, and is waited for
// until it listens there itself (not another process that took the port meanwhile) or ends.
async function webkitSession(size) {
  const screen = await display(size);
  await until(async () => (await displayAnswers(screen.name)) || null, `webkit: the display ${screen.name} answering`)
    .catch((error) => {
      screen.close();
      throw error;
    });
  const port = await freePort();
  const driver = spawn(process.env.VARNITZ_WEBKITWEBDRIVER || "WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: ["ignore", "ignore", "ignore"],
    env: { ...process.env, DISPLAY: screen.name, NO_AT_BRIDGE: "1" },  // no accessibility bus to wait for
    detached: true,  // a group of its own, with the browser it starts: a stop ends them together
  });
  const base = `http://127.0.0.1:${port}`;
  const stop = () => {
    try {
      process.kill(-driver.pid, "SIGKILL");
    } catch {
      // already gone
    }
    screen.close();
  };
  const call = async (method, path, body, ms = kLimitMs) => {
    const response = await fetch(base + path, {
      method, headers: { "content-type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body), signal: AbortSignal.timeout(ms),
    }).catch((error) => { throw new Error(`webkit ${method} ${path}: ${error.message}`); });
    const answer = await response.json();
    if (!response.ok) throw new Error(`webkit ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  };
  try {
    await until(() => {
      if (driver.exitCode !== null || driver.signalCode !== null) {
        throw new Error(`webkit: WebKitWebDriver ended (${driver.exitCode ?? driver.signalCode}) before it listened on port ${port}`);
      }
      return listensOn(driver.pid, port) || null;
    }, `webkit: WebKitWebDriver listening on port ${port}`);
    const created = await call("POST", "/session", { capabilities: { alwaysMatch: {
      "webkitgtk:browserOptions": { binary: process.env.VARNITZ_MINIBROWSER || kMiniBrowser, args: ["--automation"] } } } });
    const session = `/session/${created.sessionId}`;
    return { call: (method, path, body) => call(method, session + path, body), version: created.capabilities.browserVersion,
      display: screen.name,
      stop: async () => {
        await call("DELETE", session, undefined).catch(() => {});
        stop();
      } };
  } catch (error) {
    stop();
    throw error;
  }
}

async function launchWebKit({ screen = null } = {}) {
  const session = await webkitSession(screen ? `${screen.width}x${screen.height}x24` : kWebKitScreen);
  const frames = mkdtempSync(join(tmpdir(), "varnitz-webkit-"));  // the pages that frame a narrow screen
  const { call } = session;
  const element = async (selector) => (await call("POST", "/element", { using: "css selector", value: selector }))[kElement];
  // MiniBrowser's window has its toolbar above the page: the window is made that much higher.
  const [outerHeight, innerHeight] = await call("POST", "/execute/sync", { script: "return [outerHeight, innerHeight]", args: [] });
  const chrome = outerHeight - innerHeight;
  return {
    name: "webkit",
    version: `WebKitGTK ${session.version} (MiniBrowser)`,
    mouseOnOptions: "the opened list is a GTK menu outside the page, where no WebDriver pointer reaches: the entry is " +
      "chosen with WebDriver's Element Click on the option, which WebKit carries out as a pick from the list",
    ratios: [1],  // MiniBrowser on Xvfb: no other device pixel ratio
    // WebKitWebDriver has no command for the zoom, and its key actions go to the page, past the
    // window's zoom keys: those are pressed on the display as a reader does (xdotool).
    zoom: screen ? `MiniBrowser's own zoom, its window's Ctrl+Plus as real key events (xdotool), by ${kZoomStep} a step ` +
      `to ${Math.round(kZoomStep ** kZoomSteps * 100)}% at most, on a ${screen.width} x ${screen.height} screen` : null,
    zoomMost: kZoomStep ** kZoomSteps,
    noZoom: screen ? null : "the screen of this WebKit is a phone's; launch(\"webkit\", { screen: kDesktop }) zooms",
    earlyScripts: false,  // W3C WebDriver runs scripts only in a loaded page
    policyReports: null,  // no console at all
    touch: "touch pointer actions (W3C WebDriver), which WebKitGTK without a touch screen hands the page as mouse events",
    touchEvents: false,
    async open(url, viewport = { width: 800, height: 600 }, phone = null) {
      if (phone && (phone.ratio ?? 1) !== 1) throw new Error("webkit: no device pixel ratio but 1");
      // One MiniBrowser window: a page opened while another is open takes its place.
      await call("POST", "/frame", { id: null });
      await call("POST", "/window/rect", { width: viewport.width, height: viewport.height + chrome });
      // A promise the script returns is waited for by the driver.
      const evaluate = async (fn, ...args) => JSON.parse(await call("POST", "/execute/sync",
        { script: `return ${wrapped(fn, args)};`, args: [] }));
      await call("POST", "/url", { url });
      // The window is never narrower than MiniBrowser's toolbar (447 px): a narrower screen is a
      // frame of that size at the window's top left, and the commands go into it.
      const framed = (await evaluate(() => innerWidth)) > viewport.width;
      let shown = viewport;
      if (framed) {
        const host = join(frames, `${viewport.width}x${viewport.height}.html`);
        writeFileSync(host, `<!DOCTYPE html><body style="margin:0"><iframe src="${url}" style="border:0;display:block;` +
          `width:${viewport.width}px;height:${viewport.height}px"></iframe></body>`);
        await call("POST", "/url", { url: pathToFileURL(host).href });
        await call("POST", "/frame", { id: { [kElement]: await element("iframe") } });
        await evaluate(() => new Promise((done) => (document.readyState === "complete" ? done() : addEventListener("load", done))));
      }
      const act = async (actions) => {
        await call("POST", "/actions", { actions });
        await call("DELETE", "/actions");
      };
      const size = await evaluate(() => [innerWidth, innerHeight]);
      // A zoom key pressed on the display, done once the page's viewport has changed with it.
      let zoomed = false;
      const zoomKey = async (key) => {
        const env = { ...process.env, DISPLAY: session.display };
        // Its one window on the screen (GTK's group leader beside it is never shown).
        const [window] = execFileSync("xdotool", ["search", "--onlyvisible", "--class", "MiniBrowser"], { env, encoding: "utf8" })
          .trim().split("\n");
        const before = await evaluate(() => innerWidth);
        execFileSync("xdotool", ["windowfocus", "--sync", window, "key", "--clearmodifiers", key], { env });
        await evaluate((w) => new Promise(function look(done) {
          if (innerWidth !== w) done(true);
          else addEventListener("resize", () => look(done), { once: true });
        }), before);
      };
      return {
        foreign: null, errors: null, console: null, viewport: { width: size[0], height: size[1] },
        evaluate,
        navigate: () => call("POST", "/url", { url }),
        click: async (selector) => act(clickAt(await evaluate(centre, selector))),
        tap: async (selector) => act(clickAt(await evaluate(centre, selector), "touch")),
        // A framed screen is turned by resizing its frame, in a window large enough for it.
        async resize(size) {
          shown = size;
          const [width] = await evaluate(() => [outerWidth]);
          if (!framed) {
            await call("POST", "/window/rect", { width: size.width, height: size.height + chrome });
          } else {
            await call("POST", "/window/rect", { width: Math.max(width, size.width), height: size.height + chrome });
            await call("POST", "/frame/parent", {});
            await evaluate((w, h) => Object.assign(document.querySelector("iframe").style, { width: `${w}px`, height: `${h}px` }),
              size.width, size.height);
            await call("POST", "/frame", { id: { [kElement]: await element("iframe") } });
          }
          await evaluate(painted);
        },
        // The tapped list opens a GTK menu, whose options WebDriver cannot reach: the entry is
        // chosen as Element Click on an option does it, and the menu closed.
        async tapPick(selector, index) {
          await act(clickAt(await evaluate(centre, selector), "touch"));
          await evaluate(chooseOption, selector, index);
          await act(keys(keyActions("Escape")));
        },
        press: (key) => act(keys(keyActions(key))),
        type: (text) => act(keys(typeActions(text))),
        async pick(selector, index) {
          await call("POST", `/element/${await element(`${selector} > option:nth-child(${index + 1})`)}/click`, {});
        },
        // One step a key, each done once the page has its narrower viewport. What one CSS pixel
        // then is on the screen: the zoom, which leaves the pixel ratio at 1 here.
        async zoom(level) {
          if (!screen) throw new Error("webkit: no zoom on a phone's screen");
          const steps = Math.round(Math.log(level) / Math.log(kZoomStep));
          if (steps > kZoomSteps) throw new Error(`webkit: MiniBrowser zooms to ${Math.round(kZoomStep ** kZoomSteps * 100)}% at most`);
          for (let i = 0; i < steps; i++) await zoomKey("ctrl+plus");
          zoomed = true;
          await evaluate(painted);
          return viewport.width / (await evaluate(() => innerWidth));
        },
        async named(role, name) {
          const ids = [];
          // The controls and whatever has a role of its own: asking every element takes long.
          const candidates = () => [...document.querySelectorAll("input, select, textarea, [role]")].map((e) => e.id).filter(Boolean);
          for (const id of await evaluate(candidates)) {
            const e = await element(`#${id}`);
            if (await call("GET", `/element/${e}/computedrole`) === role && await call("GET", `/element/${e}/computedlabel`) === name) {
              ids.push(id);
            }
          }
          return ids;
        },
        // WebKitGTK 2.50's element screenshot leaves the top of the element black: the element is
        // cut from the viewport's screenshot instead.
        async screenshot(path, target) {
          const selector = target === "viewport" ? null : target;
          const box = selector && await evaluate((s) => {
            const element = document.querySelector(s);
            element.scrollIntoView({ block: "nearest", inline: "nearest" });
            const r = screenBox(element);  // eslint-disable-line no-undef
            return [r.width, r.height, r.left, r.top].map(Math.round);
          }, selector);
          await evaluate(painted);
          writeFileSync(path, Buffer.from(await call("GET", "/screenshot"), "base64"));
          const crop = box || (framed && [shown.width, shown.height, 0, 0]);
          if (crop) execFileSync("convert", [path, "-crop", `${crop[0]}x${crop[1]}+${crop[2]}+${crop[3]}`, "+repage", path]);
        },
        async close() {
          if (zoomed) await zoomKey("ctrl+0");  // the window's zoom outlives the page
          await call("POST", "/frame", { id: null });
          await call("POST", "/url", { url: "about:blank" });
        },
      };
    },
    async close() {
      await session.stop();
      rmSync(frames, { recursive: true, force: true });
    },
  };
}
