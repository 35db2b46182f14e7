// The site kept for offline use by its service worker (sw.js), registered
// once the page runs.
export function keepOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').catch((e) => {
    // The page works as before, only not offline.
    console.warn(`rotation is not kept for offline use: ${e.message}`);
  });
}
