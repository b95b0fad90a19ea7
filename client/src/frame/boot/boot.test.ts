import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShell, resetPlatform } from '../../bridge/testing/platformFakes';

/** A fresh page: boot and the shell keep module state for the page's life. */
async function freshPage() {
  vi.resetModules();
  const boot = await import('./boot');
  const { installParts } = await import('../parts/installed');
  const { fakeParts } = await import('../parts/testing/fakeParts');
  const model = await import('../../model');
  const store = await import('../../store');
  const parts = fakeParts();
  installParts(parts);
  return { ...boot, parts, model, store };
}

type Answer = { status: number; body?: unknown } | Error;

/**
 * The notes service: the answer of "/api/me", of the other paths given, and a failure to
 * connect for anything else.
 */
function serviceAnswers(me: Answer, paths: Record<string, Answer> = {}) {
  const answers: Record<string, Answer> = { '/api/me': me, ...paths };
  const fetch = vi.fn(async (input: RequestInfo | URL) => {
    const path = new URL(String(input), 'http://notes.test').pathname;
    const answer = answers[path] ?? new TypeError('Failed to fetch');
    if (answer instanceof Error) throw answer;
    return new Response(answer.body === undefined ? null : JSON.stringify(answer.body), {
      status: answer.status,
      headers: { 'Content-Type': 'application/json' },
    });
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

const ANN_ACCOUNT = {
  sub: 'u-ann',
  name: 'Ann Lee',
  email: 'ann@x.test',
  email_verified: true,
  notes: 3,
  used: 10,
  limit: 100,
  fileLimit: 5,
};
// Each test signs in as an account of its own, so no test sees another's stored notes.
let ANN = ANN_ACCOUNT;
let CACHED = ANN_ACCOUNT;
let accounts = 0;

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const screenTexts = () =>
  [...document.querySelectorAll('.signin-card > :not(img)')].map((node) => [
    `${node.localName}${node.className ? '.' + node.className.replace(/ /g, '.') : ''}`,
    node.textContent,
  ]);

let reload: ReturnType<typeof vi.spyOn>;

/** Page listeners of each test's boot, removed after it, as a new page would not have them. */
const pageListeners: [EventTarget, string, EventListenerOrEventListenerObject | null][] = [];
function recordListeners(target: Window | Document): void {
  const add = target.addEventListener.bind(target);
  vi.spyOn(target, 'addEventListener').mockImplementation((type, listener, options) => {
    pageListeners.push([target, type, listener]);
    add(type, listener, options);
  });
}

// The first import compiles the whole client; done once here, each fresh page after it is quick.
beforeAll(() => freshPage(), 60_000);

beforeEach(() => {
  accounts++;
  ANN = { ...ANN_ACCOUNT, sub: `u-ann-${accounts}` };
  CACHED = { ...ANN, name: 'Ann (cached)' };
  document.body.innerHTML = '<div id="app"><div class="boot"></div></div>';
  location.hash = '';
  localStorage.clear();
  reload = vi.spyOn(location, 'reload').mockImplementation(() => undefined);
  recordListeners(window);
  recordListeners(document);
});

afterEach(() => {
  for (const [target, type, listener] of pageListeners.splice(0)) {
    target.removeEventListener(type, listener);
  }
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  resetPlatform();
});

describe('the start', () => {
  it.each([
    ['401', { status: 401, body: { error: 'Sign in first.' } }, true, 'Your notes, everywhere'],
    ['no answer', new TypeError('Failed to fetch'), false, "You're offline"],
    ['500', { status: 500 }, false, "You're offline"],
    ['503 with an error text', { status: 503, body: { error: 'Down.' } }, false, "You're offline"],
  ] as const)('%s, cached %j: %s', async (_case, me, cached, screen) => {
    if (cached) localStorage.setItem('marlix-notes-me', JSON.stringify(CACHED));
    serviceAnswers(me);
    await (await freshPage()).startClient();
    expect(document.querySelector('.signin-card h1')?.textContent).toBe(screen);
    expect(document.querySelector('.boot')).toBeNull();
  });

  it.each([
    ['not JSON', '{"sub":'],
    ['JSON without an account', 'null'],
    ['an account without its id', '{"name":"Ann"}'],
  ])('a cached copy that is %s counts as none', async (_case, text) => {
    localStorage.setItem('marlix-notes-me', text);
    serviceAnswers(new TypeError('Failed to fetch'));
    await (await freshPage()).startClient();
    expect(document.querySelector('.signin-card h1')?.textContent).toBe("You're offline");
  });

  it.each([
    ['JSON null', null, true],
    ['JSON without an account', { name: 'Ann' }, true],
    ['an empty account id', { ...ANN_ACCOUNT, sub: '' }, false],
    ['a page that is not JSON', '<html>Sign in to the Wi-Fi</html>', true],
  ] as const)('a 2xx answer that is %s starts like no answer', async (_case, body, cached) => {
    if (cached) localStorage.setItem('marlix-notes-me', JSON.stringify(CACHED));
    const fetch = vi.fn(
      async () =>
        new Response(typeof body === 'string' ? body : JSON.stringify(body), {
          status: 200,
          headers: { 'Content-Type': typeof body === 'string' ? 'text/html' : 'application/json' },
        }),
    );
    vi.stubGlobal('fetch', fetch);
    const open = vi.spyOn(indexedDB, 'open');
    const page = await freshPage();
    await page.startClient();
    if (cached) {
      // The cached account starts, and its copy is left as it was.
      expect(page.model.currentUser.sub).toBe(CACHED.sub);
      expect(localStorage.getItem('marlix-notes-me')).toBe(JSON.stringify(CACHED));
      expect(open.mock.calls.map(([name]) => name)).toEqual([page.store.databaseName(CACHED.sub)]);
    } else {
      expect(document.querySelector('.signin-card h1')?.textContent).toBe("You're offline");
      expect(localStorage.getItem('marlix-notes-me')).toBeNull();
      expect(open).not.toHaveBeenCalled();
    }
  });

  it('reads the notes of the account the service names, whichever signed in last', async () => {
    const { openStore, putNote } = await import('../../store');
    const { createNote, cancelSave } = await import('../../model');
    // Each note is written into its own account's store now; the save that creating it
    // schedules must not land later in whichever store is open by then.
    await openStore(CACHED.sub);
    const cachedNote = createNote({ kind: 'note' });
    cancelSave(cachedNote.id);
    await putNote(cachedNote);
    const other = { ...ANN, sub: `${ANN.sub}-other` };
    await openStore(other.sub);
    const otherNote = createNote({ kind: 'list' });
    cancelSave(otherNote.id);
    await putNote(otherNote);
    localStorage.setItem('marlix-notes-me', JSON.stringify(CACHED));
    serviceAnswers({ status: 200, body: other });
    const page = await freshPage();
    await page.startClient();
    expect(page.model.currentUser.sub).toBe(other.sub);
    expect([...page.store.noteMap.keys()]).toEqual([otherNote.id]);
    // The store left open is the named account's.
    page.store.noteMap.clear();
    await page.store.loadAll();
    expect([...page.store.noteMap.keys()]).toEqual([otherNote.id]);
  });

  it.each([
    ['the same account', false, 1],
    ['another account', true, 2],
  ] as const)(
    "takes over the entry's early read; when the service names %s, the read is its own",
    async (_case, other, opens) => {
      localStorage.setItem('marlix-notes-me', JSON.stringify(CACHED));
      const named = other ? { ...ANN, sub: `${ANN.sub}-other` } : ANN;
      serviceAnswers({ status: 200, body: named });
      const open = vi.spyOn(indexedDB, 'open');
      const page = await freshPage();
      const { startEarlyRead } = await import('./earlyRead');
      // The entry begins the read before the client has loaded; the copy it read counts.
      startEarlyRead();
      localStorage.removeItem('marlix-notes-me');
      await page.startClient();
      expect(page.model.currentUser.sub).toBe(named.sub);
      expect(open).toHaveBeenCalledTimes(opens);
      expect(open.mock.calls.at(-1)?.[0]).toBe(page.store.databaseName(named.sub));
      await expect(page.store.kvGet('cursor')).resolves.toBeUndefined();
    },
  );

  it('leaves no store open when the account that signed in last is signed out', async () => {
    localStorage.setItem('marlix-notes-me', JSON.stringify(CACHED));
    serviceAnswers({ status: 401, body: { error: 'Signed out.' } });
    const page = await freshPage();
    await page.startClient();
    expect(document.querySelector('.signin-card h1')?.textContent).toBe('Your notes, everywhere');
    await expect(page.store.kvGet('cursor')).rejects.toThrow("The notes store isn't open.");
  });

  it('keeps the answer for offline starts and takes the user from it', async () => {
    serviceAnswers({ status: 200, body: { ...ANN, extra: 'kept' } });
    const page = await freshPage();
    await page.startClient();
    expect(JSON.parse(localStorage.getItem('marlix-notes-me')!)).toEqual({ ...ANN, extra: 'kept' });
    expect(page.model.currentUser).toEqual({
      sub: ANN.sub,
      name: 'Ann Lee',
      email: 'ann@x.test',
      email_verified: true,
    });
    expect(document.querySelector('header.topbar')).not.toBeNull();
  });

  it('starts offline on the cached account with its stored notes, leaving the copy alone', async () => {
    localStorage.setItem('marlix-notes-me', JSON.stringify(CACHED));
    const { openStore, putNote } = await import('../../store');
    await openStore(CACHED.sub);
    const { createNote } = await import('../../model');
    await putNote(createNote({ kind: 'list' }));
    serviceAnswers({ status: 500 });
    const page = await freshPage();
    await page.startClient();
    expect(page.model.currentUser.name).toBe('Ann (cached)');
    expect(page.store.noteMap.size).toBe(1);
    expect(localStorage.getItem('marlix-notes-me')).toBe(JSON.stringify(CACHED));
    expect(document.querySelector<HTMLElement>('.avatar')?.title).toBe('Ann (cached)');
  });

  it('writes a note changed just before the page goes away', async () => {
    serviceAnswers({ status: 200, body: ANN });
    const page = await freshPage();
    await page.startClient();
    // The save's own timer never fires here: only the page going away can write the note.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const note = page.model.createNote({ kind: 'note' });
      expect(page.model.scheduledSaves()).toBe(1);
      dispatchEvent(new Event('pagehide'));
      // Not vi.waitFor: with fake timers it would run the save's timer itself.
      for (let turn = 0; turn < 100 && page.model.scheduledSaves() > 0; turn++)
        await new Promise((resolve) => setImmediate(resolve));
      expect(page.model.scheduledSaves()).toBe(0);
      page.store.noteMap.clear();
      await page.store.loadAll();
      expect(page.store.noteMap.has(note.id)).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it('runs the parts in order without waiting for the first sync', async () => {
    serviceAnswers({ status: 200, body: ANN });
    const page = await freshPage();
    const order: string[] = [];
    const { parts } = page;
    vi.mocked(parts.sync.setSyncHandlers).mockImplementation(() => void order.push('handlers'));
    vi.mocked(parts.library.drawList).mockImplementation(() => void order.push('shell'));
    vi.mocked(parts.reminders.startReminders).mockImplementation(
      () => void order.push('reminders'),
    );
    vi.mocked(parts.sync.startSync).mockImplementation(() => {
      order.push('sync');
      return new Promise(() => undefined);
    });
    vi.mocked(parts.library.loadInvites).mockImplementation(async () => void order.push('invites'));
    await page.startClient();
    expect(order).toEqual(['handlers', 'shell', 'reminders', 'sync', 'invites']);

    // The handlers reach the parts installed now, whatever is installed later.
    const handlers = vi.mocked(parts.sync.setSyncHandlers).mock.calls[0]![0];
    handlers.awareness?.('n1', 'AAA=');
    handlers.reminder?.({ t: 'reminder' });
    expect(parts.live.applyRemoteAwareness).toHaveBeenCalledWith('n1', 'AAA=');
    expect(parts.reminders.fromServer).toHaveBeenCalledWith({ t: 'reminder' });
  });

  it('shows the error screen, with the message, when the store cannot be opened', async () => {
    serviceAnswers({ status: 200, body: ANN });
    vi.spyOn(indexedDB, 'open').mockImplementation(() => {
      throw new Error('Storage is switched off.');
    });
    await (await freshPage()).startClient();
    expect(screenTexts()).toEqual([
      ['h1', 'Something went wrong'],
      ['p.muted', 'Storage is switched off.'],
      ['button.btn', 'Try again'],
    ]);
    document.querySelector<HTMLButtonElement>('.btn')!.click();
    expect(reload).toHaveBeenCalledTimes(1);
  });
});

describe('the screens', () => {
  it('sign-in: the texts, the logos, and a failure on the error line', async () => {
    serviceAnswers({ status: 401 });
    installShell(() => null, { internal: true });
    await (await freshPage()).startClient();
    expect(
      [...document.querySelectorAll('.signin > .signin-card > img')].map((img) => [
        img.className,
        img.getAttribute('src'),
        img.getAttribute('alt'),
      ]),
    ).toEqual([
      ['logo light-only', './img/marlix-notes-light.svg', 'Marlix Notes'],
      ['logo dark-only', './img/marlix-notes-dark.svg', 'Marlix Notes'],
    ]);
    expect(screenTexts()).toEqual([
      ['h1', 'Your notes, everywhere'],
      [
        'p.muted',
        "Notes, checklists and notebooks on the web, your computer and your phone. They work offline and sync when you're back online.",
      ],
      ['button.btn.big', 'Sign in with Marlix ID'],
      ['button.btn.ghost', 'Create a free Marlix ID'],
      ['p.bad.small', ''],
      [
        'p.muted.small',
        "Coming from Google Keep or Evernote? You can bring everything over once you're in.",
      ],
    ]);
    const errorLine = document.querySelector('[role="alert"]')!;
    // The service cannot be reached for the sign-in either.
    document.querySelector<HTMLButtonElement>('.btn.big')!.click();
    await vi.waitFor(() => expect(errorLine.textContent).toBe('Failed to fetch'));
    expect(reload).not.toHaveBeenCalled();
    const again = document.querySelector<HTMLButtonElement>('.btn.ghost')!;
    expect(again.disabled).toBe(false);
  });

  it('offline: the texts, "Try again", and one reload when the browser comes online', async () => {
    serviceAnswers(new TypeError('Failed to fetch'));
    await (await freshPage()).startClient();
    expect(screenTexts()).toEqual([
      ['h1', "You're offline"],
      [
        'p.muted',
        'Marlix Notes needs a connection the first time you use it on this device. After that it works offline too.',
      ],
      ['button.btn', 'Try again'],
    ]);
    window.dispatchEvent(new Event('online'));
    window.dispatchEvent(new Event('online'));
    expect(reload).toHaveBeenCalledTimes(1);
  });
});

describe('on the desktop', () => {
  it("listens for the shell's events and then says it is ready, through the public interface", async () => {
    serviceAnswers({ status: 200, body: ANN });
    const shell = installShell();
    const page = await freshPage();
    await page.startClient();
    expect(shell.listened).toEqual(['quick-note', 'quick-list']);
    expect(shell.calls).toEqual([{ via: 'public', cmd: 'app_ready', args: {} }]);

    shell.deliver('quick-list', { ignored: true });
    const [note] = page.store.noteMap.values();
    expect(note && page.model.fieldValue(note.f, 'kind')).toBe('list');
    expect(location.hash).toBe(`#/note/${note!.id}`);
    expect(page.parts.panel?.options.isNew).toBe(true);
  });

  it('a page with only the internal interface sends no "app_ready"', async () => {
    serviceAnswers({ status: 200, body: ANN });
    const shell = installShell(() => null, { internal: true });
    await (await freshPage()).startClient();
    expect(shell.calls).toEqual([]);
  });

  it('a refused "app_ready" changes nothing', async () => {
    serviceAnswers({ status: 200, body: ANN });
    installShell(() => {
      throw 'not now';
    });
    await (await freshPage()).startClient();
    await tick();
    expect(document.querySelector('header.topbar')).not.toBeNull();
  });
});

describe('the signed-out banner', () => {
  it('shows once, first in the main list; a failed sign-in from it shows a toast', async () => {
    serviceAnswers({ status: 200, body: ANN });
    const shell = installShell((cmd) => {
      if (cmd === 'sign_in') throw 'Sign-in was cancelled.';
      return null;
    });
    const page = await freshPage();
    await page.startClient();
    const main = document.querySelector('main.main')!;
    main.append(document.createElement('p'));
    page.parts.setStatus('error', 'signed-out');
    page.parts.setStatus('error', 'signed-out');
    const banners = document.querySelectorAll('.banner');
    expect(banners).toHaveLength(1);
    const banner = banners[0]!;
    expect(main.firstElementChild).toBe(banner);
    expect(banner.className).toBe('banner top-banner');
    expect(banner.querySelector('svg.icon')).not.toBeNull();
    expect(banner.textContent).toBe(
      "You've been signed out on this device. Your notes here are safe; sign in again to keep syncing.Sign in",
    );
    const signIn = banner.querySelector<HTMLButtonElement>('button.btn.sm')!;
    expect(signIn.textContent).toBe('Sign in');

    // Sign-in needs the service first; unreachable, it fails with a toast and no reload.
    signIn.click();
    await vi.waitFor(() =>
      expect(document.querySelector('.toast')?.textContent).toContain('Failed to fetch'),
    );
    expect(reload).not.toHaveBeenCalled();
    expect(shell.calls.some((call) => call.cmd === 'sign_in')).toBe(false);
  });

  it.each([
    ['an app build reloads with the new token', true, 1, 0],
    ['the web goes to the sign-in page and does not reload over it', false, 0, 1],
  ])('after signing in from it, %s', async (_case, app, reloads, navigations) => {
    serviceAnswers(
      { status: 200, body: ANN },
      {
        '/api/auth/app-config': { status: 200, body: { issuer: 'http://id.test', clientId: 'c' } },
        '/api/auth/app': { status: 200, body: { token: 'new-token' } },
      },
    );
    if (app) {
      installShell((cmd, args) => {
        if (cmd !== 'sign_in') return null;
        const state = new URL(String(args['url'])).searchParams.get('state');
        return `http://127.0.0.1:53683/callback?code=c1&state=${state}`;
      });
    }
    const assign = vi.spyOn(location, 'assign').mockImplementation(() => undefined);
    const page = await freshPage();
    await page.startClient();
    page.parts.setStatus('error', 'signed-out');
    document.querySelector<HTMLButtonElement>('.banner button')!.click();
    await vi.waitFor(() => expect(reload.mock.calls.length + assign.mock.calls.length).toBe(1));
    await tick();
    expect([reload.mock.calls.length, assign.mock.calls.length]).toEqual([reloads, navigations]);
    if (app) expect(localStorage.getItem('marlix-notes-token')).toBe('new-token');
  });

  it('shows nothing when the event comes while a screen is up', async () => {
    serviceAnswers({ status: 401 });
    await (await freshPage()).startClient();
    document.dispatchEvent(new Event('signed-out'));
    expect(document.querySelector('.banner')).toBeNull();
  });
});
