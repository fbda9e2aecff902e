// Keeps the page working offline once it has loaded: every file of the
// page is kept, and answered from what was kept first (the headers a
// cross-origin isolated page needs are kept with each answer).
const kCache = 'korel32-playground-2';
const kFiles = ['./', 'index.html', 'app.js', 'decode.js', 'decoders.js', 'worker.js', 'style.css', 'korel32.js', 'korel32.wasm',
                'korel32-threads.js', 'korel32-threads.wasm', 'korel32-threads.worker.js',
                'samples/cat.png', 'samples/cup.png', 'samples/small.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The network first, so that a new build is taken as soon as it is served;
// what was kept when there is no network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok && new URL(event.request.url).origin === location.origin) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, { ignoreSearch: true })));
});
