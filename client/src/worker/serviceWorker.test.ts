// @vitest-environment node
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { bundledFiles, workerSource } from '../../build/serviceWorker';

const ORIGIN = 'https://notes.example';
const VERSION = 'a47b7d64974a';
const ASSETS = ['/', '/assets/index-abc.js', '/assets/index-abc.css'];
const template = readFileSync(join(import.meta.dirname, 'sw.js'), 'utf8');

type Handler = (event: unknown) => void;

/** A small Cache Storage: named caches of responses keyed by path. */
function fakeCaches(fetcher: (url: string) => Promise<Response>) {
  const stores = new Map<string, Map<string, Response>>();
  const keyOf = (request: Request | string) =>
    new URL(typeof request === 'string' ? request : request.url, ORIGIN).pathname;
  const open = async (name: string) => {
    if (!stores.has(name)) stores.set(name, new Map());
    const store = stores.get(name)!;
    return {
      put: async (request: Request | string, response: Response) =>
        void store.set(keyOf(request), response),
      addAll: async (paths: string[]) => {
        const answers = await Promise.all(paths.map((path) => fetcher(path)));
        if (answers.some((answer) => !answer.ok)) throw new TypeError('addAll: a request failed');
        paths.forEach((path, i) => store.set(keyOf(path), answers[i]!));
      },
    };
  };
  return {
    stores,
    api: {
      open,
      keys: async () => [...stores.keys()],
      delete: async (name: string) => stores.delete(name),
      match: async (request: Request | string) => {
        for (const store of stores.values()) {
          const hit = store.get(keyOf(request));
          if (hit) return hit.clone();
        }
        return undefined;
      },
    },
  };
}

function loadWorker(windows: { url: string }[] = []) {
  const handlers = new Map<string, Handler>();
  const network = vi.fn(
    async (_request: Request | string): Promise<Response> => new Response('net'),
  );
  const caches = fakeCaches((url) => network(url));
  const pages = windows.map((w) => ({
    ...w,
    focus: vi.fn(async () => undefined),
    postMessage: vi.fn(),
  }));
  const self = {
    location: new URL(ORIGIN + '/sw.js'),
    addEventListener: (name: string, handler: Handler) => handlers.set(name, handler),
    skipWaiting: vi.fn(async () => undefined),
    registration: {
      showNotification: vi.fn(async (_title: string, _options: unknown) => undefined),
    },
    clients: {
      claim: vi.fn(async () => undefined),
      matchAll: vi.fn(async () => pages),
      openWindow: vi.fn(async (_url: string) => null),
    },
  };
  new Function('self', 'caches', 'fetch', workerSource(template, VERSION, ASSETS))(
    self,
    caches.api,
    network,
  );

  /** Dispatches an event; completes with what it answered (undefined: left to the browser). */
  async function dispatch(name: string, fields: Record<string, unknown>) {
    let answer: Promise<Response> | undefined;
    const waits: Promise<unknown>[] = [];
    handlers.get(name)!({
      ...fields,
      respondWith: (p: Promise<Response>) => (answer = p),
      waitUntil: (p: Promise<unknown>) => waits.push(p),
    });
    await Promise.all(waits);
    return answer;
  }
  const request = (path: string, init: { mode?: string; method?: string } = {}) => ({
    url: new URL(path, ORIGIN).href,
    method: init.method ?? 'GET',
    mode: init.mode ?? 'cors',
  });
  return { self, network, caches, pages, dispatch, request };
}

const kept = async (worker: ReturnType<typeof loadWorker>) =>
  (await worker.caches.api.match('/'))?.text();

describe('the worker file the build writes', () => {
  it('fills in the stamp and the list, and nothing else changes', () => {
    const text = workerSource(template, VERSION, ASSETS);
    expect(text).toContain(`const VERSION = "${VERSION}";`);
    expect(text).toContain(`const ASSETS = ${JSON.stringify(ASSETS)};`);
    expect(text.split('\n').length).toBe(template.split('\n').length);
  });

  it('lists every chunk and style sheet of the bundle, and no other file', () => {
    const bundle = Object.fromEntries(
      [
        'assets/index-a.js',
        'assets/yjs-b.js',
        'assets/index-c.css',
        'index.html',
        'fonts/x.ttf',
        'sw.js',
      ].map((fileName) => [fileName, { fileName }]),
    );
    expect(bundledFiles(bundle as never)).toEqual([
      '/assets/index-a.js',
      '/assets/index-c.css',
      '/assets/yjs-b.js',
    ]);
  });
});

describe('install and activate', () => {
  it('keeps every listed file in the cache of its stamp, then takes over at once', async () => {
    const worker = loadWorker();
    await worker.dispatch('install', {});
    expect([...worker.caches.stores.keys()]).toEqual([`marlix-notes-${VERSION}`]);
    expect([...worker.caches.stores.get(`marlix-notes-${VERSION}`)!.keys()]).toEqual(ASSETS);
    expect(worker.self.skipWaiting).toHaveBeenCalled();
  });

  it('fails as a whole when one file cannot be fetched', async () => {
    const worker = loadWorker();
    worker.network.mockImplementation(async (url) =>
      String(url).endsWith('.css') ? new Response('gone', { status: 404 }) : new Response('ok'),
    );
    await expect(worker.dispatch('install', {})).rejects.toThrow();
    expect(worker.self.skipWaiting).not.toHaveBeenCalled();
  });

  it('deletes older caches of its own and leaves foreign ones', async () => {
    const worker = loadWorker();
    for (const name of [
      'marlix-notes-000000000000',
      `marlix-notes-${VERSION}`,
      'other-app',
      'marlix-notes-old',
    ])
      await worker.caches.api.open(name);
    await worker.dispatch('activate', {});
    expect([...worker.caches.stores.keys()]).toEqual([`marlix-notes-${VERSION}`, 'other-app']);
    expect(worker.self.clients.claim).toHaveBeenCalled();
  });
});

describe('fetch', () => {
  it.each([
    ['a POST', '/assets/index-abc.js', { method: 'POST' }],
    ['another origin', 'https://id.example/.well-known/openid-configuration', {}],
    ['the API', '/api/sync', {}],
    ['a navigation to the sign-in pages', '/auth/login', { mode: 'navigate' }],
    ['an internal path', '/internal/health', {}],
  ])('leaves %s to the browser', async (_what, path, init) => {
    const worker = loadWorker();
    await worker.dispatch('install', {});
    expect(await worker.dispatch('fetch', { request: worker.request(path, init) })).toBeUndefined();
  });

  it.each([
    { what: 'a 200 for "/"', path: '/', answer: () => new Response('new page'), keeps: true },
    {
      what: 'a 200 for "/index.html"',
      path: '/index.html',
      answer: () => new Response('new page'),
      keeps: true,
    },
    {
      what: 'a 200 for another page',
      path: '/privacy',
      answer: () => new Response('privacy'),
      keeps: false,
    },
    {
      what: 'a 500 for "/"',
      path: '/',
      answer: () => new Response('boom', { status: 500 }),
      keeps: false,
    },
    {
      what: 'a redirected answer for "/"',
      path: '/',
      answer: () => {
        const response = new Response('elsewhere');
        Object.defineProperty(response, 'redirected', { value: true });
        return response;
      },
      keeps: false,
    },
  ])(
    'a navigation passes on $what and keeps it as the app page: $keeps',
    async ({ path, answer, keeps }) => {
      const worker = loadWorker();
      await worker.caches.api
        .open(`marlix-notes-${VERSION}`)
        .then((c) => c.put('/', new Response('old page')));
      worker.network.mockImplementation(async () => answer());
      const response = await worker.dispatch('fetch', {
        request: worker.request(path, { mode: 'navigate' }),
      });
      expect(await response!.text()).toBe(await answer().text());
      await vi.waitFor(async () =>
        expect(await kept(worker)).toBe(keeps ? 'new page' : 'old page'),
      );
    },
  );

  it('offline, any navigation of the origin answers the kept page', async () => {
    const worker = loadWorker();
    await worker.dispatch('install', {});
    worker.network.mockRejectedValue(new TypeError('Failed to fetch'));
    for (const path of ['/', '/notes', '/#/note/n1']) {
      const response = await worker.dispatch('fetch', {
        request: worker.request(path, { mode: 'navigate' }),
      });
      expect(await response!.text()).toBe('net');
    }
  });

  it('offline with no kept page, the navigation fails as without a worker', async () => {
    const worker = loadWorker();
    worker.network.mockRejectedValue(new TypeError('Failed to fetch'));
    await expect(
      worker
        .dispatch('fetch', { request: worker.request('/', { mode: 'navigate' }) })
        .then((p) => p),
    ).rejects.toThrow('Failed to fetch');
  });

  it('other requests come from the cache first, else from the network without being kept', async () => {
    const worker = loadWorker();
    await worker.dispatch('install', {});
    worker.network.mockClear();
    const cached = await worker.dispatch('fetch', {
      request: worker.request('/assets/index-abc.js'),
    });
    expect(await cached!.text()).toBe('net');
    expect(worker.network).not.toHaveBeenCalled();

    worker.network.mockResolvedValue(new Response('fresh'));
    const fetched = await worker.dispatch('fetch', { request: worker.request('/img/mark.svg') });
    expect(await fetched!.text()).toBe('fresh');
    expect(await worker.caches.api.match('/img/mark.svg')).toBeUndefined();
  });
});

describe('push and notification click', () => {
  const data = (text: string) => ({
    json: () => JSON.parse(text),
  });

  it.each([
    {
      what: 'a title',
      payload: { t: 'reminder', note: 'n1', at: 'T', title: 'Call Ann' },
      title: 'Call Ann',
    },
    { what: 'no title', payload: { t: 'reminder', note: 'n1', at: 'T' }, title: 'Reminder' },
    {
      what: 'an empty title',
      payload: { t: 'reminder', note: 'n1', at: 'T', title: '' },
      title: 'Reminder',
    },
  ])('a reminder push with $what shows its notification', async ({ payload, title }) => {
    const worker = loadWorker();
    await worker.dispatch('push', { data: data(JSON.stringify(payload)) });
    expect(worker.self.registration.showNotification).toHaveBeenCalledWith(title, {
      body: 'Reminder from Marlix Notes',
      tag: 'reminder-n1-T',
      icon: '/img/icon-192.png',
      badge: '/img/icon-192.png',
      data: { note: 'n1' },
      requireInteraction: true,
    });
  });

  it.each([
    ['another type', data('{"t":"changed","note":"n1"}')],
    ['a payload that is not JSON', data('hello')],
    ['JSON that is not an object', data('null')],
    ['no payload', null],
  ])('a push with %s shows nothing', async (_what, payload) => {
    const worker = loadWorker();
    await worker.dispatch('push', { data: payload });
    expect(worker.self.registration.showNotification).not.toHaveBeenCalled();
  });

  it('a click focuses the first page of the origin and tells it the note', async () => {
    const worker = loadWorker([
      { url: 'https://elsewhere.example/' },
      { url: `${ORIGIN}/#/notes` },
    ]);
    const close = vi.fn();
    await worker.dispatch('notificationclick', { notification: { close, data: { note: 'n1' } } });
    expect(close).toHaveBeenCalled();
    expect(worker.pages[0]!.postMessage).not.toHaveBeenCalled();
    expect(worker.pages[1]!.focus).toHaveBeenCalled();
    expect(worker.pages[1]!.postMessage).toHaveBeenCalledWith({ t: 'open', note: 'n1' });
    expect(worker.self.clients.openWindow).not.toHaveBeenCalled();
    expect(worker.self.clients.matchAll).toHaveBeenCalledWith({
      type: 'window',
      includeUncontrolled: true,
    });
  });

  it.each([
    { data: { note: 'n1' }, target: '/#/note/n1' },
    { data: null, target: '/#/note/' },
  ])('with no page of the origin open, a click opens $target', async ({ data, target }) => {
    const worker = loadWorker([{ url: 'https://elsewhere.example/' }]);
    await worker.dispatch('notificationclick', { notification: { close: vi.fn(), data } });
    expect(worker.self.clients.openWindow).toHaveBeenCalledWith(target);
  });
});

beforeEach(() => {
  vi.restoreAllMocks();
});
