// The site kept for offline use by its service worker (sw.js), registered
// once the page runs.
export function keepOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').catch((e) => {
    // The page works as before, only not offline.
    console.warn(`rotation is not kept for offline use: ${e.message}`);
  });
}

// Why the page opened from the copy kept for offline use (a sentence for the
// status line), or null when it came from the server. The worker answers
// at once; a worker that does not is taken as not there.
export function openedFromCopy() {
  const worker = 'serviceWorker' in navigator && navigator.serviceWorker.controller;
  if (!worker) return Promise.resolve(null);
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (e) => done(typeof e.data === 'string' ? e.data : null);
    worker.postMessage('opened-from-copy', [channel.port2]);
    setTimeout(() => done(null), 1000);
  });
}
