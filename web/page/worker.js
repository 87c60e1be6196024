"use strict";
// The service worker of the served page: the site's own files kept in a cache named by the build's
// content, and served from it first, so that the app starts at once and works offline. A new build
// is a new worker (its bytes change with the name) with a new cache; it takes over at once and
// deletes the caches of earlier builds. Nothing else is fetched or kept: any other request is the
// browser's own business. A page asks which build of the page it serves ("build", with a port for
// the answer), to load itself again when it is another.
const CACHE = "varnitz-@VERSION@";
const BUILD = "@BUILD@";
const FILES = @FILES@;
const own = new Set(FILES.map((name) => new URL(name, location).href));

addEventListener("install", (event) => {
  // Past the HTTP cache, which may still hold the files of the build before.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((name) => new Request(name, { cache: "reload" }))))
    .then(() => skipWaiting()));
});

addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("varnitz-") && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => clients.claim()));
});

addEventListener("fetch", (event) => {
  const url = event.request.url.replace(/[?#].*$/, "");
  if (event.request.method !== "GET" || !own.has(url)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(url)).then((kept) => kept || fetch(event.request)));
});

addEventListener("message", (event) => {
  if (event.data === "build" && event.ports[0]) event.ports[0].postMessage(BUILD);
});
