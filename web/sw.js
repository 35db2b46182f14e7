// The page's service worker: the whole site kept for offline use.
//
// Every request for one of the site's files goes to the server first, so
// that a new version of the site is used as soon as it is there (no page
// kept stale); the copy answers when the server cannot be reached, or has
// not answered within SERVER_WAIT_MILLISECONDS (a server that takes the
// connection and never answers would keep the page from opening at all).
// A page that opened from the copy takes all its files from it, of one
// version, and asks here why it did, to say so.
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

// How long a request waits for the server before the copy answers.
const SERVER_WAIT_MILLISECONDS = 4000;

// The pages that opened from the copy (by client id), with why.
const openedFromCopy = new Map();

const kept = (request) => caches.match(request, { cacheName: CACHE, ignoreSearch: true });

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  const navigation = request.mode === 'navigate';
  event.respondWith((async () => {
    if (!navigation && openedFromCopy.has(event.clientId)) {
      const copy = await kept(request);
      if (copy) return copy;
    }
    // Asked of the server each time (it answers "not modified" when the
    // browser's copy is current).
    const stop = new AbortController();
    const asked = fetch(navigation ? request.url : request, { cache: 'no-cache', signal: stop.signal });
    let timer;
    const late = new Promise((done) => { timer = setTimeout(done, SERVER_WAIT_MILLISECONDS, null); });
    let why;
    try {
      const answer = await Promise.race([asked, late]);
      if (answer) return answer;
      why = `The server has not answered within ${SERVER_WAIT_MILLISECONDS / 1000} seconds`;
    } catch (offline) {
      why = 'The server cannot be reached';
      // The address's query is the page's state, not another file.
      const copy = await kept(request);
      if (!copy) throw offline;
      if (navigation) remember(event.resultingClientId, why);
      return copy;
    } finally {
      clearTimeout(timer);
    }
    const copy = await kept(request);
    // No copy of this file: the server may still answer.
    if (!copy) return asked;
    stop.abort();
    if (navigation) remember(event.resultingClientId, why);
    return copy;
  })());
});

function remember(client, why) {
  openedFromCopy.set(client, `${why}: this is the copy of the site kept for offline use.`);
  // Pages long closed are forgotten.
  for (const id of openedFromCopy.keys())
    self.clients.get(id).then((open) => { if (!open && id !== client) openedFromCopy.delete(id); });
}

// A page asks whether it opened from the copy, and why: the answer is the
// sentence for its status line, or null.
self.addEventListener('message', (event) => {
  if (event.data === 'opened-from-copy' && event.ports[0])
    event.ports[0].postMessage(openedFromCopy.get(event.source && event.source.id) || null);
});
