// The page's service worker: the whole site kept for offline use.
//
// Every request for one of the site's files goes to the server first, so
// that a new version of the site is used as soon as it is there (no page
// kept stale); only when the server cannot be reached does the copy answer.
// The copy is the whole site of one version, taken when this worker is
// installed: scripts/build-web writes the version (a digest of the site's
// files) and the list of files into this script, so a new site is a new
// worker, which takes over at once and drops the copy of the old one.
const VERSION = '@VERSION@';
const FILES = [/* @FILES@ */];
const CACHE = `rotation-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // From the server, not from the browser's cache: all of one version.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    try {
      // Asked of the server each time (it answers "not modified" when the
      // browser's copy is current).
      return await fetch(request.mode === 'navigate' ? request.url : request, { cache: 'no-cache' });
    } catch (offline) {
      // The address's query is the page's state, not another file.
      const kept = await caches.match(request, { cacheName: CACHE, ignoreSearch: true });
      if (kept) return kept;
      throw offline;
    }
  })());
});
