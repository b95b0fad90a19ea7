import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fieldValue } from '../../model/registers';
import type { NotebookRecord } from '../../model/records';
import { setCurrentUser } from '../../model/user';
import { noteMap, notebookMap } from '../../store/workingSet';
import { el } from '../../ui/el';
import { startFrame } from './frame';
import { installParts } from '../parts/installed';
import { cardLayout, currentView, searchText, frameElements } from '../state/frameState';
import { closePanel, fakeParts, type FakeParts } from '../parts/testing/fakeParts';

/** The layout stored before the page loaded: the shell reads it once, at module load. */
vi.hoisted(() => localStorage.setItem('marlix-notes-layout', 'list'));

let fake: FakeParts;
let atStart: { view: unknown; drawings: string[]; syncState: string | undefined };
const signOut = vi.fn();
const openSettings = vi.fn();

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Sets the address as a link or the user would, and lets its routing run. */
async function go(hash: string): Promise<void> {
  location.hash = hash;
  await tick();
}

function notebook(id: string): NotebookRecord {
  return {
    id,
    owner: 'u1',
    role: 'owner',
    f: { name: { v: `Book ${id}`, t: 1 } },
    pf: {},
    people: [],
    known: true,
  };
}

function elements() {
  const found = frameElements();
  if (!found) throw new Error('the shell has not started');
  return found;
}

function key(target: EventTarget, value: string, modifiers: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent('keydown', {
    key: value,
    bubbles: true,
    cancelable: true,
    ...modifiers,
  });
  target.dispatchEvent(event);
  return event;
}

beforeAll(async () => {
  document.body.innerHTML = '<div id="app"><div class="boot"></div></div>';
  setCurrentUser({ sub: 'u1', name: 'Ann Lee', email: 'ann@x.test', email_verified: true });
  fake = fakeParts();
  installParts(fake);
  history.replaceState(null, '', '#/archive');
  startFrame(signOut, openSettings);
  atStart = {
    view: currentView(),
    drawings: [...fake.drawings],
    syncState: frameElements()?.syncButton.dataset['state'],
  };
});

beforeEach(async () => {
  await go('#/notes');
  closePanel(fake);
  await tick();
  fake.drawings.length = 0;
  vi.clearAllMocks();
});

afterEach(() => {
  noteMap.clear();
  notebookMap.clear();
  localStorage.removeItem('marlix-notes-default-notebook');
  document.querySelectorAll('dialog').forEach((dialog) => dialog.remove());
});

describe('the page frame', () => {
  it('replaces the splash with the top bar and the body, in order', () => {
    const app = document.getElementById('app')!;
    expect(app.querySelector('.boot')).toBeNull();
    expect([...app.children].map((child) => `${child.localName}.${child.className}`)).toEqual([
      'header.topbar',
      'div.body',
    ]);
    const bar = app.querySelector('header.topbar')!;
    expect([...bar.children].map((child) => child.className)).toEqual([
      'ibtn only-narrow',
      'brand',
      'search-wrap',
      'ibtn sync',
      'ibtn hide-narrow',
      'avatar',
    ]);
    const brand = bar.querySelector('a.brand')!;
    expect(brand.getAttribute('href')).toBe('#/notes');
    expect(
      [...brand.querySelectorAll('img')].map((img) => [img.className, img.getAttribute('src')]),
    ).toEqual([
      ['logo light-only', './img/marlix-notes-light.svg'],
      ['logo dark-only', './img/marlix-notes-dark.svg'],
      ['logo-mark', './img/notes-icon.svg'],
    ]);
    const body = app.querySelector('div.body')!;
    expect([...body.children].map((child) => `${child.localName}.${child.className}`)).toEqual([
      'nav.side',
      'div.scrim',
      'main.main',
    ]);
  });

  it('opens the sidebar from the menu button and closes it from the scrim and by routing', async () => {
    const menuButton = document.querySelector<HTMLButtonElement>('.topbar .only-narrow')!;
    menuButton.click();
    expect(document.body.classList.contains('side-open')).toBe(true);
    document.querySelector<HTMLElement>('.scrim')!.click();
    expect(document.body.classList.contains('side-open')).toBe(false);
    menuButton.click();
    await go('#/bin');
    expect(document.body.classList.contains('side-open')).toBe(false);
  });

  it('routed the address it was opened on, with the sync status already shown', () => {
    expect(atStart).toEqual({
      view: { kind: 'archive' },
      drawings: ['sidebar', 'list'],
      syncState: 'syncing',
    });
  });
});

describe('the sync button', () => {
  it.each([
    ['synced', '', 'Synced'],
    ['syncing', '', 'Syncing…'],
    ['offline', '', "Offline: changes are kept on this device and sync when you're back online"],
    ['error', 'signed-out', 'Signed out: sign in again to sync'],
    ['error', 'Disk full.', 'Sync problem: Disk full.'],
  ] as const)('%s %j reads %j', (status, detail, text) => {
    fake.setStatus(status, detail);
    const button = elements().syncButton;
    expect(button.title).toBe(text);
    expect(button.getAttribute('aria-label')).toBe(text);
    expect(button.dataset['state']).toBe(status);
    expect(button.querySelectorAll('svg.icon')).toHaveLength(1);
    expect(button.childNodes).toHaveLength(1);
  });

  it('announces "signed-out" each time that detail arrives, and nothing for other details', () => {
    const heard = vi.fn();
    document.addEventListener('signed-out', heard);
    fake.setStatus('error', 'Disk full.');
    fake.setStatus('synced');
    expect(heard).not.toHaveBeenCalled();
    fake.setStatus('error', 'signed-out');
    fake.setStatus('error', 'signed-out');
    expect(heard).toHaveBeenCalledTimes(2);
    document.removeEventListener('signed-out', heard);
  });

  it('starts a sync run on a click and swallows its failure', async () => {
    vi.mocked(fake.sync.runSync).mockRejectedValueOnce(new Error('offline'));
    elements().syncButton.click();
    await tick();
    expect(fake.sync.runSync).toHaveBeenCalledTimes(1);
  });
});

describe('search', () => {
  it('redraws the list on every keystroke and keeps the text across views', async () => {
    const search = elements().search;
    expect(search.type).toBe('search');
    expect(search.getAttribute('placeholder')).toBe('Search your notes');
    expect(search.getAttribute('autocomplete')).toBe('off');
    for (const text of ['s', 'sh', 'sho']) {
      search.value = text;
      search.dispatchEvent(new Event('input'));
    }
    expect(fake.drawings).toEqual(['list', 'list', 'list']);
    await go('#/archive');
    expect(searchText()).toBe('sho');

    key(search, 'Escape');
    expect(search.value).toBe('');
    expect(searchText()).toBe('');
    expect(fake.drawings.at(-1)).toBe('list');
  });
});

describe('the layout switch', () => {
  it('starts from the stored layout and switches, stores and redraws', () => {
    const button = document.querySelector<HTMLButtonElement>('.topbar .hide-narrow')!;
    expect(cardLayout()).toBe('list');
    expect(button.getAttribute('aria-label')).toBe('Grid view');
    button.click();
    expect(cardLayout()).toBe('grid');
    expect([button.title, button.getAttribute('aria-label')]).toEqual(['List view', 'List view']);
    expect(localStorage.getItem('marlix-notes-layout')).toBe('grid');
    expect(fake.drawings).toEqual(['list']);
    button.click();
    expect(localStorage.getItem('marlix-notes-layout')).toBe('list');
    expect(button.getAttribute('aria-label')).toBe('Grid view');
  });
});

describe('the account menu', () => {
  it('names the user and offers settings and sign-out', () => {
    const button = document.querySelector<HTMLButtonElement>('.topbar .avatar')!;
    expect([button.textContent, button.title, button.getAttribute('aria-label')]).toEqual([
      'AL',
      'Ann Lee',
      'Your account',
    ]);
    button.click();
    const items = [...document.querySelectorAll<HTMLButtonElement>('.menu .menu-item')];
    expect(items.map((item) => item.textContent)).toEqual([
      'ann@x.test',
      'Settings, import and export',
      'Sign out',
    ]);
    items[1]!.click();
    expect(openSettings).toHaveBeenCalledTimes(1);
    button.click();
    document.querySelectorAll<HTMLButtonElement>('.menu .menu-item')[2]!.click();
    expect(signOut).toHaveBeenCalledTimes(1);
    expect(document.querySelector('.menu')).toBeNull();
  });
});

describe('routing', () => {
  it('sets the view and redraws the sidebar, then the list', async () => {
    await go('#/tag/a%2Fb');
    expect(currentView()).toEqual({ kind: 'tag', id: 'a/b' });
    expect(fake.drawings).toEqual(['sidebar', 'list']);
  });

  it('"#/new" stands in the history as the new note, and closing it returns to the list', async () => {
    const before = history.length;
    await go('#/new');
    const [note] = noteMap.values();
    expect(note && fieldValue(note.f, 'kind')).toBe('note');
    expect(location.hash).toBe(`#/note/${note!.id}`);
    expect(history.length).toBe(before + 1);
    expect(fake.panel).toMatchObject({ id: note!.id, options: { isNew: true } });

    const replace = vi.spyOn(location, 'replace');
    closePanel(fake);
    await tick();
    expect(replace).toHaveBeenCalledWith('#/notes');
    expect(location.hash).toBe('#/notes');
    replace.mockRestore();
  });

  it('"#/new-list" makes a checklist', async () => {
    await go('#/new-list');
    const [note] = noteMap.values();
    expect(note && fieldValue(note.f, 'kind')).toBe('list');
  });

  it('opens a note over the view it was on, once', async () => {
    await go('#/bin');
    await go('#/note/n1');
    expect(fake.editor.openEditor).toHaveBeenCalledTimes(1);
    expect(currentView()).toEqual({ kind: 'bin' });
    window.dispatchEvent(new HashChangeEvent('hashchange'));
    expect(fake.editor.openEditor).toHaveBeenCalledTimes(1);
    closePanel(fake);
    await tick();
    expect(location.hash).toBe('#/bin');
  });

  it('draws the library behind a note only when the list is still empty', async () => {
    elements().main.replaceChildren();
    await go('#/note/n2');
    expect(fake.drawings).toEqual(['sidebar', 'list']);
    elements().main.append(el('p', null, 'cards'));
    fake.drawings.length = 0;
    await go('#/note/n3');
    expect(fake.drawings).toEqual([]);
  });

  it('closes the open note by its backdrop before showing another view', async () => {
    await go('#/note/n1');
    const closed = fake.panel!.backdrop;
    await go('#/archive');
    expect(fake.panel).toBeNull();
    expect(closed.isConnected).toBe(false);
    // The panel's own leave found another address and left it alone.
    expect(location.hash).toBe('#/archive');
  });

  it('opens the settings dialog through its module, keeping the view', async () => {
    await go('#/shared');
    fake.drawings.length = 0;
    await go('#/settings');
    await tick();
    expect(fake.settings).toHaveBeenCalledTimes(1);
    expect(fake.openSettings).toHaveBeenCalledTimes(1);
    expect(currentView()).toEqual({ kind: 'shared' });
    expect(fake.drawings).toEqual([]);
  });
});

describe('newNote', () => {
  it.each([
    ['a tag view: carries the tag, in the default notebook', '#/tag/home', 'b1', 'b1', ['home']],
    ['a notebook view: goes into it, even with a default', '#/notebook/b2', 'b1', 'b2', []],
    ['the notes view: goes into the default notebook', '#/notes', 'b1', 'b1', []],
    ['a default notebook that is gone: no notebook', '#/notes', 'gone', null, []],
    ['a default notebook deleted elsewhere: no notebook', '#/notes', 'b3', null, []],
    ['a viewed notebook that is not here: no notebook', '#/notebook/gone', 'b1', null, []],
  ])('in %s', async (_case, address, defaultNotebook, notebookId, tags) => {
    notebookMap.set('b1', notebook('b1'));
    notebookMap.set('b2', notebook('b2'));
    const deleted = notebook('b3');
    notebookMap.set('b3', { ...deleted, f: { ...deleted.f, deleted: { v: true, t: 1 } } });
    localStorage.setItem('marlix-notes-default-notebook', defaultNotebook);
    await go(address);
    key(document.body, 'c');
    const [note] = noteMap.values();
    expect(fieldValue(note!.f, 'notebook')).toBe(notebookId);
    expect(fieldValue(note!.u, 'tags')).toEqual(tags);
  });
});

describe('list shortcuts', () => {
  function target(kind: string): HTMLElement {
    const host = elements().main;
    switch (kind) {
      case 'input':
        return host.appendChild(el('input'));
      case 'textarea':
        return host.appendChild(el('textarea'));
      case 'inside an editable element':
        return host
          .appendChild(el('div', { contenteditable: 'true' }))
          .appendChild(el('p', null, 'x'));
      case 'an element editable "false"':
        return host.appendChild(el('div', { contenteditable: 'false' }));
      default:
        return host.appendChild(el('div'));
    }
  }

  it.each([
    ['c', 'the list', {}, 'note'],
    ['l', 'the list', {}, 'list'],
    ['c', 'the list', { altKey: true }, 'note'],
    ['C', 'the list', { shiftKey: true }, null],
    ['c', 'the list', { ctrlKey: true }, null],
    ['l', 'the list', { metaKey: true }, null],
    ['c', 'input', {}, null],
    ['l', 'textarea', {}, null],
    ['c', 'inside an editable element', {}, null],
    ['c', 'an element editable "false"', {}, 'note'],
    ['x', 'the list', {}, null],
  ])('%j on %s with %j makes %s', (value, where, modifiers, kind) => {
    const event = key(target(where), value, modifiers);
    const made = [...noteMap.values()].map((note) => fieldValue(note.f, 'kind'));
    expect(made).toEqual(kind ? [kind] : []);
    expect(event.defaultPrevented).toBe(kind !== null);
  });

  it('"/" focuses the search box, also with Ctrl', () => {
    for (const modifiers of [{}, { ctrlKey: true }]) {
      (document.activeElement as HTMLElement | null)?.blur();
      const event = key(target('the list'), '/', modifiers);
      expect(event.defaultPrevented).toBe(true);
      expect(document.activeElement).toBe(elements().search);
    }
  });

  it('does nothing while a note or a modal dialog is open', async () => {
    await go('#/note/n1');
    expect(key(document.body, 'c').defaultPrevented).toBe(false);
    closePanel(fake);
    await tick();
    const open = document.body.appendChild(el('dialog'));
    open.showModal();
    expect(key(document.body, 'l').defaultPrevented).toBe(false);
    expect(key(document.body, '/').defaultPrevented).toBe(false);
    expect(noteMap.size).toBe(0);
  });
});
