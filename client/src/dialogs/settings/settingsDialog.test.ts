import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch, json, type SentRequest } from '../../account/testing/fakeFetch';
import { installShell, resetPlatform } from '../../bridge/testing/platformFakes';
import { sketchNote, sketchNotebook } from '../../library/testing/notes';
import { setCurrentUser } from '../../model/user';
import { noteMap, notebookMap } from '../../store/workingSet';
import { clearPage, openDialog, testKit, toastTexts } from '../testing/kit';
import { installSettingsSeams, settingsSeams, type ImportOutcome } from './seams';
import { openSettings } from './settingsDialog';

const ME = {
  name: 'Ada Lovelace',
  email: 'ada@example.org',
  notes: 12,
  used: 0,
  limit: 1,
  fileLimit: 1,
};
const SESSIONS = [
  {
    id: 's1',
    kind: 'app',
    label: 'Desktop on Linux',
    current: true,
    last_used: new Date().toISOString(),
  },
  {
    id: 's/2',
    kind: 'web',
    label: 'Firefox on Windows',
    current: false,
    last_used: '2024-03-03T14:00:00Z',
  },
];

type Answer = (request: SentRequest) => Response | Promise<Response>;

/** Answers /api/me and /api/sessions as given; everything else as `rest`. */
function service(me: unknown, sessions: unknown, rest: Answer = () => json(404, {})) {
  return fakeFetch((request) => {
    if (request.url.endsWith('/api/me')) return me instanceof Response ? me : json(200, me);
    if (request.url.endsWith('/api/sessions') && request.method === 'GET')
      return sessions instanceof Response ? sessions : json(200, sessions);
    return rest(request);
  });
}

const offline = () => Promise.reject(new TypeError('Failed to fetch'));

function open() {
  const kit = testKit();
  const onClose = vi.fn();
  const handle = openSettings(kit, onClose);
  return { kit, onClose, box: handle.el, close: handle.close };
}

const text = (selector: string) => openDialog().querySelector(selector)?.textContent ?? '';
const sectionTitles = () =>
  [...openDialog().querySelectorAll('.dlg-body > section > h3')].map((h) => h.textContent);

beforeEach(() => {
  setCurrentUser({ sub: 'me', name: 'Ada L.', email: 'ada@cached.example', email_verified: true });
  noteMap.clear();
  notebookMap.clear();
  for (const key of Object.keys(settingsSeams))
    delete settingsSeams[key as keyof typeof settingsSeams];
});

afterEach(() => {
  clearPage();
  resetPlatform();
  vi.unstubAllGlobals();
  delete (window as { MarlixCookies?: unknown }).MarlixCookies;
});

describe('the account section', () => {
  it.each([
    [
      { notes: 1, used: 1536, limit: 1024 ** 3, fileLimit: 25 * 1024 ** 2 },
      '1 note · files use 1.5 KB of 1.0 GB (up to 25 MB each)',
    ],
    [
      { notes: 0, used: 0, limit: 0, fileLimit: 0 },
      '0 notes · files use 0 B of 0 B (up to 0 B each)',
    ],
    [
      { notes: 2, used: 500, limit: 1000, fileLimit: 999 },
      '2 notes · files use 500 B of 1000 B (up to 999 B each)',
    ],
  ])('writes the figures %o as "%s"', async (figures, line) => {
    service({ ...ME, ...figures }, []);
    open();
    await vi.waitFor(() => expect(text('.account-info')).toContain(line));
    expect(text('.account-info strong')).toBe('Ada Lovelace');
  });

  it.each([
    [0, 0, 1, 0],
    [500, 0, 1, 1],
    [300, 1000, 1000, 300],
  ])(
    'draws %d bytes of a %d limit against a maximum of at least one',
    async (used, limit, max, value) => {
      service({ ...ME, used, limit }, []);
      open();
      await vi.waitFor(() => expect(openDialog().querySelector('progress.storage')).not.toBeNull());
      const bar = openDialog().querySelector<HTMLProgressElement>('progress.storage')!;
      expect([bar.max, bar.value]).toEqual([max, value]);
    },
  );

  it('shows the known name and address when the service cannot be reached', async () => {
    service(null, null, offline);
    fakeFetch(offline);
    open();
    await vi.waitFor(() =>
      expect(text('.account-info')).toBe(
        "Ada L.ada@cached.exampleOffline: storage use shows when you're online.",
      ),
    );
    expect(openDialog().querySelector('progress.storage')).toBeNull();
  });
});

describe('the sessions', () => {
  const rows = () =>
    [...openDialog().querySelectorAll('.session')].map((row) => ({
      label: row.querySelector('.grow > div')?.textContent,
      signOut: row.querySelector('button')?.textContent ?? null,
    }));

  it('marks the current session and offers sign-out only for the others', async () => {
    service(ME, SESSIONS);
    open();
    await vi.waitFor(() => expect(rows()).toHaveLength(2));
    expect(rows()).toEqual([
      { label: 'Desktop on Linux (this one)', signOut: null },
      { label: 'Firefox on Windows', signOut: 'Sign out' },
    ]);
    expect(text('.session .muted')).toMatch(/^Last used Today, \d\d:\d\d$/);
  });

  it('signs another session out, says so and lists the sessions again', async () => {
    let listed = SESSIONS;
    const sent = fakeFetch((request) => {
      if (request.url.endsWith('/api/me')) return json(200, ME);
      if (request.method !== 'DELETE') return json(200, listed);
      listed = [SESSIONS[0]!];
      return new Response(null, { status: 204 });
    });
    open();
    await vi.waitFor(() => expect(rows()).toHaveLength(2));
    openDialog().querySelector<HTMLButtonElement>('.session button')!.click();
    await vi.waitFor(() => expect(rows()).toHaveLength(1));
    expect(sent.filter((r) => r.method === 'DELETE').map((r) => r.url)).toEqual([
      '/api/sessions/s%2F2',
    ]);
    expect(toastTexts()).toEqual(['Signed out there']);
  });

  it('tells why a sign-out failed and keeps the list', async () => {
    service(ME, SESSIONS, () => json(404, { error: "That session isn't here." }));
    open();
    await vi.waitFor(() => expect(rows()).toHaveLength(2));
    openDialog().querySelector<HTMLButtonElement>('.session button')!.click();
    await vi.waitFor(() => expect(toastTexts()).toEqual(["That session isn't here."]));
    expect(rows()).toHaveLength(2);
    // The toast shows above the dialog, where it can be read and closed.
    expect(document.querySelector('.toasts')?.parentElement).toBe(openDialog());
  });

  it('says the list shows when online when it cannot be loaded', async () => {
    fakeFetch(offline);
    open();
    await vi.waitFor(() => expect(text('.sessions')).toBe("Shows when you're online."));
  });
});

describe('imports', () => {
  const outcome = (skipped: number): ImportOutcome => ({
    imported: 3,
    files: 1,
    skipped: Array.from({ length: skipped }, (_, i) => `<b>Note ${i + 1}</b>: a part left out`),
  });

  function choose(input: HTMLInputElement, files: File[]): void {
    Object.defineProperty(input, 'files', { configurable: true, value: files });
    input.dispatchEvent(new Event('change'));
  }

  const pickers = () => [...openDialog().querySelectorAll<HTMLInputElement>('input[type="file"]')];
  const targets = () => [...openDialog().querySelectorAll<HTMLSelectElement>('select')];

  it('offers only the notebooks the user may add to, after the lists own first choices', () => {
    service(ME, []);
    sketchNotebook('nb-work', 'Work');
    sketchNotebook('nb-shared', 'Their recipes', { role: 'viewer' });
    sketchNotebook('nb-gone', 'Old', {
      f: { name: { v: 'Old', t: 1 }, deleted: { v: true, t: 1 } },
    });
    installSettingsSeams({
      loadKeepImporter: vi.fn(),
      loadEnexImporter: vi.fn(),
      keepExportHost: 'takeout.example',
    });
    open();
    const options = targets().map((select) => ({
      value: select.value,
      options: [...select.options].map((option) => [option.value, option.text]),
    }));
    expect(options).toEqual([
      {
        value: '',
        options: [
          ['', 'No notebook (just Notes)'],
          ['nb-work', 'Work'],
        ],
      },
      {
        value: 'per-file',
        options: [
          ['per-file', 'A new notebook for each file'],
          ['', 'No notebook (just Notes)'],
          ['nb-work', 'Work'],
        ],
      },
    ]);
    expect(sectionTitles()).toContain('Import from Google Keep');
    expect(openDialog().textContent).toContain('At takeout.example, choose only Keep');
  });

  it('shows no import, export or notification controls whose modules are not installed', () => {
    service(ME, []);
    open();
    expect(sectionTitles()).toEqual(['Account', 'Signed in on', 'About']);
    expect(openDialog().querySelector('.import-out')).toBeNull();
  });

  it('imports the same files twice, shows the progress, the outcome and the first 200 skipped lines as text', async () => {
    service(ME, []);
    const calls: unknown[][] = [];
    let finish!: (value: ImportOutcome) => void;
    const importEnex = vi.fn(
      (
        files: File[],
        target: string | null,
        progress: (i: number, total: number, label: string) => void,
      ) => {
        calls.push([files.map((f) => f.name), target]);
        progress(1, 3, 'Soup');
        return new Promise<ImportOutcome>((resolve) => (finish = resolve));
      },
    );
    installSettingsSeams({ loadEnexImporter: async () => ({ importEnex }) });
    const { kit } = open();
    const file = new File(['<en-export/>'], 'Recipes.enex');
    const [picker] = pickers();
    choose(picker!, [file]);
    await vi.waitFor(() => expect(text('.import-out')).toBe('1 of 3: Soup'));
    expect(openDialog().querySelector<HTMLProgressElement>('.import-out progress')!.value).toBe(33);
    expect(picker!.value).toBe('');
    finish(outcome(250));
    await vi.waitFor(() => expect(openDialog().querySelector('.import-out .good')).not.toBeNull());
    expect(text('.import-out .good')).toBe(
      " Imported 3 notes and 1 file. They sync to your other devices when you're online.",
    );
    expect(text('.import-out summary')).toBe("250 things couldn't come over");
    const lines = openDialog().querySelectorAll('.import-out li');
    expect(lines).toHaveLength(200);
    expect(lines[0]!.textContent).toBe('<b>Note 1</b>: a part left out');
    expect(openDialog().querySelector('.import-out li b')).toBeNull();
    expect(kit.runSync).toHaveBeenCalledTimes(1);

    targets()[0]!.value = '';
    choose(picker!, [file]);
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    finish({ imported: 1, files: 0, skipped: ['one'] });
    await vi.waitFor(() => expect(text('.import-out summary')).toBe("1 thing couldn't come over"));
    expect(calls).toEqual([
      [['Recipes.enex'], 'per-file'],
      [['Recipes.enex'], null],
    ]);
  });

  it('shows an import failure in the output area and starts no sync', async () => {
    service(ME, []);
    const importKeep = vi.fn(async () => {
      throw new Error('No Keep notes found in that zip. Download it from takeout.example.');
    });
    installSettingsSeams({ loadKeepImporter: async () => ({ importKeep }) });
    const { kit } = open();
    sketchNotebook('nb-work', 'Work');
    choose(pickers()[0]!, [new File(['zip'], 'takeout.zip')]);
    await vi.waitFor(() =>
      expect(text('.import-out .bad')).toBe(
        'No Keep notes found in that zip. Download it from takeout.example.',
      ),
    );
    expect(importKeep).toHaveBeenCalledWith(expect.any(File), null, expect.any(Function));
    expect(kit.runSync).not.toHaveBeenCalled();
  });

  it('exports every note that is not in the bin', async () => {
    service(ME, []);
    const exportNotes = vi.fn(async () => undefined);
    installSettingsSeams({ exportNotes });
    const kept = sketchNote({ id: 'kept' });
    const archived = sketchNote({ id: 'archived', u: { archived: true } });
    sketchNote({ id: 'binned', f: { binned: true } });
    open();
    [...openDialog().querySelectorAll('button')]
      .find((b) => b.textContent === 'Export all my notes')!
      .click();
    expect(exportNotes).toHaveBeenCalledWith([kept, archived], 'all');
  });
});

describe('About', () => {
  const link = (name: string) =>
    [...openDialog().querySelectorAll<HTMLAnchorElement>('section a')].find(
      (a) => a.textContent === name,
    )!;

  it('names the version and platform and links the four pages', () => {
    service(ME, []);
    open();
    expect(openDialog().textContent).toContain(
      'Marlix Notes 1.0.0 (web). Your notes are kept on this device and synced, encrypted, to Marlix in the UK.',
    );
    const about = openDialog().querySelector('section:last-child p.small')!;
    expect(about.textContent).toMatch(/^[\w.-]+ · Privacy · Cookies · My Marlix account$/);
    expect(link('Cookies').hasAttribute('data-cookie-settings')).toBe(true);
  });

  it('opens the links through the shell in the desktop program, and Cookies in the cookie notice', () => {
    const shell = installShell();
    service(ME, []);
    open();
    expect(openDialog().textContent).toContain('Marlix Notes 1.0.0 (desktop).');
    const privacy = link('Privacy');
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    privacy.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(shell.calls.map((call) => [call.cmd, call.args])).toContainEqual([
      'open_external',
      { url: privacy.href },
    ]);

    const notice = { open: vi.fn() };
    (window as { MarlixCookies?: unknown }).MarlixCookies = notice;
    const cookies = new MouseEvent('click', { bubbles: true, cancelable: true });
    link('Cookies').dispatchEvent(cookies);
    expect(notice.open).toHaveBeenCalledTimes(1);
    expect(cookies.defaultPrevented).toBe(true);
    expect(shell.calls.filter((call) => call.cmd === 'open_external')).toHaveLength(1);
  });

  it('leaves a link to the browser on the web', () => {
    service(ME, []);
    open();
    let followed: boolean | null = null;
    // Seen after the link's own handler; then stopped, since a test follows no link.
    const watch = (event: Event) => {
      followed = !event.defaultPrevented;
      event.preventDefault();
    };
    document.addEventListener('click', watch);
    try {
      link('Privacy').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    } finally {
      document.removeEventListener('click', watch);
    }
    expect(followed).toBe(true);
  });
});

describe('the dialog', () => {
  it('is the wide "Settings" dialog, and tells its opener when it closes', () => {
    service(ME, []);
    installSettingsSeams({ enableNotifications: vi.fn(async () => true) });
    const { box, close, onClose } = open();
    expect(box.className).toBe('dlg wide settings');
    expect(box.querySelector('h2')?.textContent).toBe('Settings');
    expect(sectionTitles()).toEqual(['Account', 'Reminders', 'Signed in on', 'About']);
    [...box.querySelectorAll('button')]
      .find((b) => b.textContent === 'Turn on notifications')!
      .click();
    expect(settingsSeams.enableNotifications).toHaveBeenCalledWith(true);
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('the order of the sections', () => {
  it('puts every section in its place once all their modules are installed', () => {
    service(ME, []);
    installSettingsSeams({
      enableNotifications: vi.fn(async () => true),
      exportNotes: vi.fn(async () => undefined),
      loadKeepImporter: vi.fn(),
      loadEnexImporter: vi.fn(),
    });
    open();
    expect(sectionTitles()).toEqual([
      'Account',
      'Reminders',
      'Import from Google Keep',
      'Import from Evernote',
      'Export',
      'Signed in on',
      'About',
    ]);
  });
});
