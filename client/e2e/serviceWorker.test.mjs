/**
 * The web build's service worker in Chromium, against the notes service serving the build. The
 * page registers it only on https or on "localhost", so these devices use the service's
 * loopback address under that name.
 */
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { BASE_URL, newPerson, signInOnWeb, useBrowser } from './harness.mjs';

const LOCAL = BASE_URL.replace('127.0.0.1', 'localhost');
const STEP_MS = 20_000;
const { browser } = useBrowser();

async function onLocalDevice(body) {
  const context = await browser().newContext({ baseURL: LOCAL });
  context.setDefaultTimeout(STEP_MS);
  try {
    return await body(context, await context.newPage());
  } finally {
    await context.close();
  }
}

/** Fails with `what` unless the promise settles within the step limit. */
function within(promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} within ${STEP_MS} ms`)), STEP_MS);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

/**
 * Waits until the page is under an active worker and answers the worker's stamp. A worker that
 * never becomes active fails the step, naming the states its registrations reached.
 */
async function underWorker(page) {
  try {
    return await controllingWorker(page);
  } catch (error) {
    // A page that was loading while the worker took over can stay outside it in Chromium,
    // though the worker claims its clients; the page's next load is under it, as a person's is.
    if (!/no controlling worker: .*"active":"activated"/.test(String(error))) throw error;
    await page.reload();
    return controllingWorker(page);
  }
}

async function controllingWorker(page) {
  return page.evaluate(async (limit) => {
    const states = async () =>
      JSON.stringify(
        (await navigator.serviceWorker.getRegistrations()).map((r) => ({
          installing: r.installing?.state,
          waiting: r.waiting?.state,
          active: r.active?.state,
        })),
      );
    const controlled = (async () => {
      const registration = await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) =>
          navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }),
        );
      }
      return registration;
    })();
    const late = new Promise((_, reject) =>
      setTimeout(async () => reject(new Error(`no controlling worker: ${await states()}`)), limit),
    );
    const registration = await Promise.race([controlled, late]);
    const text = await (await fetch('/sw.js')).text();
    return {
      scope: registration.scope,
      version: /const VERSION = "([0-9a-f]{12})";/.exec(text)?.[1],
    };
  }, STEP_MS);
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

describe('the service worker of the web build', () => {
  it('installs with every listed file and opens the kept page offline, at any path', () =>
    onLocalDevice(async (context, page) => {
      await page.goto('/');
      const { scope, version } = await underWorker(page);
      assert.equal(scope, `${LOCAL}/`);
      assert.match(version ?? '', /^[0-9a-f]{12}$/);
      assert.deepEqual(await cacheNames(page), [`marlix-notes-${version}`]);
      const kept = await page.evaluate(async (name) => {
        const cache = await caches.open(name);
        return (await cache.keys()).map((request) => new URL(request.url).pathname);
      }, `marlix-notes-${version}`);
      // Every script and style sheet the page loaded is among the kept files.
      const loaded = await page.evaluate(() =>
        performance
          .getEntriesByType('resource')
          .map((entry) => new URL(entry.name).pathname)
          .filter((path) => path.startsWith('/assets/')),
      );
      for (const path of loaded) assert.ok(kept.includes(path), `${path} is not kept`);
      assert.ok(kept.includes('/'));

      await context.setOffline(true);
      // The page's references are relative, so a path one level down still finds the kept files.
      for (const path of ['/', '/notes', '/index.html?from=bookmark']) {
        await page.goto(path);
        await page.getByRole('heading', { name: "You're offline", exact: true }).waitFor();
      }
    }));

  it('never answers the API from a cache, online or offline', () =>
    onLocalDevice(async (context, page) => {
      await page.goto('/');
      const { version } = await underWorker(page);
      // A stale answer planted in the worker's own cache must not reach the page.
      await page.evaluate(async (name) => {
        const cache = await caches.open(name);
        await cache.put('/api/me', new Response('{"sub":"stale"}', { status: 200 }));
      }, `marlix-notes-${version}`);
      const online = await page.evaluate(async () => (await fetch('/api/me')).status);
      assert.equal(online, 401);
      await context.setOffline(true);
      const offline = await page.evaluate(() =>
        fetch('/api/me').then(
          (answer) => `answered ${answer.status}`,
          () => 'failed',
        ),
      );
      assert.equal(offline, 'failed');
    }));

  it('a new build deletes the older caches of the app and keeps foreign ones', () =>
    onLocalDevice(async (_context, page) => {
      // A page of the origin that registers nothing, to set up what an older build left.
      await page.goto('/img/mark.svg');
      await page.evaluate(async () => {
        for (const name of ['marlix-notes-000000000000', 'marlix-notes-ffffffffffff', 'other-app'])
          await (await caches.open(name)).put('/x', new Response('x'));
      });
      await page.goto('/');
      const { version } = await underWorker(page);
      const names = await cacheNames(page);
      assert.deepEqual(names.sort(), [`marlix-notes-${version}`, 'other-app'].sort());
    }));

  it('shows a pushed reminder, and its click routes the open page to the note', () =>
    onLocalDevice(async (context, page) => {
      await context.grantPermissions(['notifications'], { origin: LOCAL });
      await signInOnWeb(page, newPerson());
      await underWorker(page);
      const worker = context.serviceWorkers()[0] ?? (await context.waitForEvent('serviceworker'));

      const cdp = await context.newCDPSession(page);
      const versions = [];
      cdp.on('ServiceWorker.workerVersionUpdated', ({ versions: updated }) =>
        versions.push(...updated.map((v) => `${v.versionId}:${v.runningStatus}/${v.status}`)),
      );
      const registrationId = new Promise((resolve) =>
        cdp.on('ServiceWorker.workerRegistrationUpdated', ({ registrations }) => {
          const ours = registrations.find((r) => r.scopeURL === `${LOCAL}/` && !r.isDeleted);
          if (ours) resolve(ours.registrationId);
        }),
      );
      await cdp.send('ServiceWorker.enable');
      const registration = await within(registrationId, 'the worker registration announced');
      const deliver = () =>
        cdp.send('ServiceWorker.deliverPushMessage', {
          origin: LOCAL,
          registrationId: registration,
          data: JSON.stringify({
            t: 'reminder',
            note: 'n1',
            at: '2024-05-01T12:00:00.000Z',
            title: 'Call Ann',
          }),
        });
      const notifications = () =>
        page.evaluate(async () => {
          const ready = await navigator.serviceWorker.ready;
          for (let i = 0; i < 100; i++) {
            const found = await ready.getNotifications();
            if (found.length > 0)
              return found.map((n) => ({ title: n.title, body: n.body, tag: n.tag, data: n.data }));
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
          return [];
        });
      await deliver();
      let shown = await notifications();
      if (shown.length === 0) {
        // Seen now and then in full runs, never alone: no notification after a push handed over
        // through the browser's tools. It is delivered once more, as a push service retries,
        // and what the browser said of its worker meanwhile is printed for the record.
        const permission = await page.evaluate(() => Notification.permission);
        console.error(
          `no notification 5 s after the push (permission ${permission}; worker versions, ` +
            `running/status: ${versions.join(' ')}); delivering it again`,
        );
        await deliver();
        shown = await notifications();
      }
      assert.deepEqual(shown, [
        {
          title: 'Call Ann',
          body: 'Reminder from Marlix Notes',
          tag: 'reminder-n1-2024-05-01T12:00:00.000Z',
          data: { note: 'n1' },
        },
      ]);

      // The browser cannot click a notification here; the worker runs its click's routing.
      await page.evaluate(() => {
        window.__routes = [];
        // The address the event went to: the router may already have moved on from it (an
        // unknown note goes back to the list at once).
        addEventListener('hashchange', (event) => window.__routes.push(new URL(event.newURL).hash));
      });
      await within(
        worker.evaluate(() => openNote('n1')),
        "the worker's routing of a notification click",
      );
      await page.waitForFunction(() => window.__routes.includes('#/note/n1'));
    }));
});
