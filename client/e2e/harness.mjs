/**
 * What the browser tests share: Chromium, fresh browser contexts, the notes service started by
 * scripts/e2e (its address in E2E_BASE_URL), the account pages, and a stand-in for the desktop
 * program's page bridge.
 */
import { randomUUID } from 'node:crypto';
import { after, before } from 'node:test';
import { launchChromium } from './chromium.mjs';

export const BASE_URL = process.env.E2E_BASE_URL ?? '';
if (!/^http:\/\/127\.0\.0\.1:\d+$/.test(BASE_URL)) {
  throw new Error(`E2E_BASE_URL must be the loopback notes service, not "${BASE_URL}"`);
}

/** Where the account service sends the desktop sign-in; the desktop program catches it. */
export const DESKTOP_REDIRECT = 'http://127.0.0.1:53683/callback';

// Generous: a loaded machine can take seconds for a page load; nothing here measures time.
const STEP_MS = 20_000;

export function launchBrowser() {
  return launchChromium(process.env.E2E_CHROMIUM);
}

/**
 * One Chromium for the test file, and `onDevice(body)`, which runs the body on a fresh device
 * (`body(context, page)`) and closes it afterwards whatever happened.
 */
export function useBrowser() {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });
  return {
    browser: () => browser,
    async onDevice(body) {
      const context = await newDevice(browser);
      try {
        return await body(context, await context.newPage());
      } finally {
        await context.close();
      }
    },
  };
}

/** A browser context of its own: one device, with nothing stored yet. */
export async function newDevice(browser) {
  const context = await browser.newContext({ baseURL: BASE_URL });
  context.setDefaultTimeout(STEP_MS);
  return context;
}

/** A new account each time, so tests never see each other's notes or sessions. */
export function newPerson(label = 'Tester') {
  const id = randomUUID().slice(0, 8);
  return { name: `${label} ${id}`, email: `${label.toLowerCase()}-${id}@example.test` };
}

/** Fills the account service's page (web sign-in or the desktop sign-in window). */
export async function chooseAccount(page, person) {
  await page.getByLabel('Name').fill(person.name);
  await page.getByLabel('Email address').fill(person.email);
  await page.getByRole('button', { name: 'Continue' }).click();
}

export function heading(page, text) {
  return page.getByRole('heading', { name: text, exact: true });
}

/** The library is up: its frame stands and the signed-in user's button carries their name. */
export async function expectLibrary(page, person) {
  await page.locator('header.topbar').waitFor();
  const account = page.getByRole('button', { name: 'Your account' });
  await account.waitFor();
  const title = await account.getAttribute('title');
  if (title !== person.name) throw new Error(`signed in as "${title}", not "${person.name}"`);
}

/** Signs a new person in through the web build's road: the service's own account page. */
export async function signInOnWeb(page, person) {
  await page.goto('/');
  await page.getByRole('button', { name: 'Sign in with Marlix ID' }).click();
  await page.waitForURL(/\/auth\/login/);
  await chooseAccount(page, person);
  await expectLibrary(page, person);
}

/**
 * Makes notes the way a user does on the list: the "c" shortcut, a title typed into the editor
 * that opens, and Escape. (A new note closed empty is dropped, so each gets a title.)
 */
export async function typeNewNotes(page, count) {
  const cards = page.locator('.main .card');
  const before = await cards.count();
  for (let i = 0; i < count; i++) {
    await page.locator('main.main').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('c');
    const title = page.locator('.editor-panel .ed-title');
    await title.waitFor();
    await expectFocused(title);
    await page.keyboard.type(`Note ${before + i + 1}`);
    await page.keyboard.press('Escape');
    await page.locator('.editor-panel').waitFor({ state: 'detached' });
    await waitForCount(cards, before + i + 1);
  }
}

/** Waits until the element has the keyboard focus. */
export async function expectFocused(locator) {
  await until(() => locator.evaluate((element) => element === document.activeElement), 'focused');
}

/** Polls until the check answers true (or a value other than false and undefined). */
export async function until(check, what) {
  const deadline = Date.now() + STEP_MS;
  for (;;) {
    const answer = await check();
    if (answer !== false && answer !== undefined && answer !== null) return answer;
    if (Date.now() > deadline) throw new Error(`gave up waiting: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Waits until the signed-in account's local database holds that many notes. */
export async function waitForStoredNotes(page, count) {
  const stored = () =>
    page.evaluate(async () => {
      const { sub } = JSON.parse(localStorage.getItem('marlix-notes-me') ?? '{}');
      const db = await new Promise((resolve, reject) => {
        const request = indexedDB.open(`marlix-notes-${sub}`);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      try {
        return await new Promise((resolve, reject) => {
          const request = db.transaction('notes').objectStore('notes').count();
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
      } finally {
        db.close();
      }
    });
  const deadline = Date.now() + STEP_MS;
  while ((await stored()) !== count) {
    if (Date.now() > deadline) throw new Error(`the local database never held ${count} notes`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export async function waitForCount(locator, count) {
  const deadline = Date.now() + STEP_MS;
  let seen = await locator.count();
  while (seen !== count) {
    if (Date.now() > deadline) throw new Error(`expected ${count} elements, saw ${seen}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
    seen = await locator.count();
  }
}

/** Makes every request to the notes service fail as if there were no connection. */
export async function cutService(context) {
  await context.route(
    (url) => url.origin === BASE_URL && /^\/(api|auth)\//.test(url.pathname),
    (route) => route.abort('internetdisconnected'),
  );
}

/**
 * Stands in for the desktop program: its public page bridge (commands and events) before any
 * script of the page runs, and the server override that app builds read. The command calls
 * reach `onCommand` in the test; `emit(page, name)` sends one of the program's events.
 */
export async function actAsDesktop(context, onCommand) {
  await context.exposeBinding('__e2eShellInvoke', (_source, cmd, args) => onCommand(cmd, args));
  await context.addInitScript((server) => {
    localStorage.setItem('marlix-notes-server', server);
    const listeners = new Map();
    window.__MARLIX_SHELL__ = {
      invoke: (cmd, args) => window.__e2eShellInvoke(cmd, args ?? {}),
      event: {
        async listen(name, handler) {
          if (!listeners.has(name)) listeners.set(name, []);
          listeners.get(name).push(handler);
          return () => undefined;
        },
        async emit() {},
      },
    };
    window.__e2eShellEmit = (name) => {
      for (const handler of listeners.get(name) ?? [])
        handler({ event: name, id: 1, payload: null });
      return (listeners.get(name) ?? []).length;
    };
  }, BASE_URL);
}

export function emit(page, name) {
  return page.evaluate((event) => window.__e2eShellEmit(event), name);
}

/**
 * The desktop program's "sign_in": shows the account service's page in a window of its own and
 * answers the address of the redirect it catches (nothing listens on that port).
 */
export async function desktopSignInWindow(context, url, person) {
  const window = await context.newPage();
  try {
    const caught = window.waitForRequest((request) => request.url().startsWith(DESKTOP_REDIRECT));
    await window.goto(url);
    await chooseAccount(window, person);
    return (await caught).url();
  } finally {
    await window.close();
  }
}

export function localItem(page, key) {
  return page.evaluate((name) => localStorage.getItem(name), key);
}

export function databaseNames(page) {
  return page.evaluate(async () => (await indexedDB.databases()).map((db) => db.name));
}
