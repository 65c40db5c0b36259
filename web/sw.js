// The service worker: every file of the game goes into one cache on install (the home-screen icons
// aside: the browser fetches those only to install the game), and every request for one
// is answered from it first, so the game plays offline after the first load. web/build.sh fills in a
// version made from the files' contents and each file's size and SHA-256. A copy is checked against
// them when it goes into the cache and each time it is served: a damaged one (cut short, other bytes,
// another page in its place) is dropped and fetched again from the network, and if the network has no
// good copy either, the answer is a 502 naming the file, so the page says so instead of waiting.
// A new build is a new cache, and the old one is removed once the new worker takes over. The page puts
// what it downloaded itself (the program and the asset packages) into the cache before it registers
// the worker, so the install fetches only the files still missing or damaged.
const VERSION = '__HOWZAT_VERSION__';
const FILES = __HOWZAT_FILES__;  // name -> [size in bytes, SHA-256 in hex]
const CACHE = 'howzat-' + VERSION;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// A response with the file's own bytes, made from this one (which it uses up); null if they are not.
async function checked(file, response) {
  if (!response || !response.ok) return null;
  const [size, digest] = FILES[file];
  let bytes;
  try {
    bytes = await response.arrayBuffer();
  } catch (e) {
    return null;
  }
  if (bytes.byteLength !== size || (await sha256(bytes)) !== digest) return null;
  const headers = new Headers(response.headers);
  headers.delete('Content-Encoding');
  headers.set('Content-Length', String(size));
  return new Response(bytes, { status: 200, statusText: 'OK', headers });
}

// A good copy from the network, also put into the cache; null if the network gave a bad one. Throws
// when the network cannot be reached.
async function fetchGood(cache, file) {
  // The browser's own cache may hold the bad copy too: the second try goes past it.
  for (const mode of ['no-cache', 'reload']) {
    const good = await checked(file, await fetch(new Request(file, { cache: mode })));
    if (good) {
      await cache.put(file, good.clone());
      return good;
    }
  }
  return null;
}

// The file of the game a request asks for (the page itself is "./"), or null for another address.
function fileOf(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || './';
  return Object.prototype.hasOwnProperty.call(FILES, name) ? name : null;
}

// The files' names grouped by their bytes: "./" and "index.html" are one page, downloaded once.
function sameBytes() {
  const groups = new Map();
  for (const [file, [size, digest]] of Object.entries(FILES)) {
    const key = `${size} ${digest}`;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(file);
  }
  return [...groups.values()];
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => Promise.all(sameBytes().map(async (names) => {
        const missing = [];
        for (const file of names) {
          if (await checked(file, await cache.match(file))) continue;
          await cache.delete(file);
          missing.push(file);
        }
        if (missing.length === 0) return;
        const good = await fetchGood(cache, missing[0]);
        if (!good) throw new Error(`${missing[0]}: the network has no good copy`);
        for (const file of missing.slice(1)) await cache.put(file, good.clone());
      })))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('howzat-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

async function answer(file) {
  const cache = await caches.open(CACHE);
  const hit = await cache.match(file);
  const good = await checked(file, hit);
  if (good) return good;
  if (hit) {
    await cache.delete(file);
    console.log(`[howzat] The cached ${file} was damaged; fetching it again`);
  }
  let fresh = null;
  try {
    fresh = await fetchGood(cache, file);
  } catch (e) {
    if (!hit) throw e;  // nothing cached and no network: a network error, as without a worker
  }
  if (fresh) return fresh;
  return new Response(`${file}: no good copy in the cache or from the network`, {
    status: 502,
    statusText: 'No good copy',
    headers: { 'Content-Type': 'text/plain; charset=utf-8', 'X-Howzat-Damaged': file },
  });
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const file = fileOf(event.request);
  if (file) {
    event.respondWith(answer(file));
    return;
  }
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
