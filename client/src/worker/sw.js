// The web build's service worker: keeps this build's files for offline use and shows the
// reminders the notes service sends by Web Push. The build fills in VERSION and ASSETS from
// the same bundle it writes, so the list never names a file that is not there.
const VERSION = 'development';
const ASSETS = [];
const CACHE = 'marlix-notes-' + VERSION;
const CACHE_PREFIX = 'marlix-notes-';

const ICON = '/img/icon-192.png';
const PASSED_THROUGH = ['/api/', '/auth/', '/internal/'];
// The app page is kept under "/" only from the answer for the app page itself.
const APP_PAGES = ['/', '/index.html'];

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(ASSETS))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

/** A navigation may not be answered with a redirected response; give it a plain copy. */
function unredirected(response) {
  if (!response.redirected) return response;
  return new Response(response.body, {
    status: response.status,
    statusText: response.statusText,
    headers: response.headers,
  });
}

async function navigate(request, path) {
  let response;
  try {
    response = await fetch(request);
  } catch (failure) {
    const kept = await caches.match('/');
    if (kept) return unredirected(kept);
    throw failure;
  }
  const keep =
    response.status >= 200 &&
    response.status <= 299 &&
    !response.redirected &&
    APP_PAGES.includes(path);
  if (keep) {
    const copy = response.clone();
    // Not awaited: the page gets its answer while the copy is written.
    caches
      .open(CACHE)
      .then((cache) => cache.put('/', copy))
      .catch(() => undefined);
  }
  return response;
}

async function cacheFirst(request) {
  return (await caches.match(request)) ?? fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (PASSED_THROUGH.some((prefix) => url.pathname.startsWith(prefix))) return;
  if (request.mode === 'navigate') event.respondWith(navigate(request, url.pathname));
  else event.respondWith(cacheFirst(request));
});

function pushPayload(data) {
  if (!data) return {};
  try {
    const value = data.json();
    return value !== null && typeof value === 'object' ? value : {};
  } catch {
    return {};
  }
}

self.addEventListener('push', (event) => {
  const payload = pushPayload(event.data);
  if (payload.t !== 'reminder') return;
  const note = payload.note;
  event.waitUntil(
    self.registration.showNotification(
      typeof payload.title === 'string' && payload.title !== '' ? payload.title : 'Reminder',
      {
        body: 'Reminder from Marlix Notes',
        tag: 'reminder-' + note + '-' + payload.at,
        icon: ICON,
        badge: ICON,
        data: { note },
        requireInteraction: true,
      },
    ),
  );
});

async function openNote(note) {
  const target = '/#/note/' + (typeof note === 'string' ? encodeURIComponent(note) : '');
  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const page = windows.find((client) => new URL(client.url).origin === self.location.origin);
  if (!page) {
    await self.clients.openWindow(target);
    return;
  }
  // A page that cannot take the focus is still told which note to open.
  await page.focus().catch(() => undefined);
  page.postMessage({ t: 'open', note });
}

self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(openNote(event.notification.data?.note));
});
