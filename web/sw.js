// The service worker: every file of the game goes into one cache on install, and every request is
// answered from it first, so the game plays offline after the first load. web/build.sh fills in the
// file list and a version made from the files' contents; a new build is a new cache, and the old one
// is removed once the new worker takes over. The page puts what it downloaded itself (the program and
// both asset packages) into the cache before it registers the worker, so the install fetches only the
// files still missing, revalidated against the browser's own cache.
const VERSION = '__HOWZAT_VERSION__';
const FILES = __HOWZAT_FILES__;
const CACHE = 'howzat-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => Promise.all(FILES.map((file) => cache.match(file).then((hit) => hit ||
        fetch(new Request(file, {cache: 'no-cache'})).then((response) => {
          if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
          return cache.put(file, response);
        })))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('howzat-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(event.request, {ignoreSearch: true}).then((hit) => hit || fetch(event.request))));
});
