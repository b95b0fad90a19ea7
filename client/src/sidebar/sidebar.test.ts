import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../account/apiError';
import { installPhone, installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { changeNote } from '../docs/noteDocs';
import { DEFAULT_NOTEBOOK_KEY } from '../frame/actions/newNote';
import { setFrameElements, setView } from '../frame/state/frameState';
import { person, sketchNote, sketchNotebook } from '../library/testing/notes';
import type { ViewSpec } from '../model/query';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { setNoteField } from '../model/setters';
import { setCurrentUser } from '../model/user';
import { noteMap, notebookMap } from '../store/workingSet';
import { el } from '../ui/el';
import { drawSidebar } from './drawSidebar';
import { emptyBin } from './emptyBin';
import { deleteNotebook, leaveNotebook } from './notebookOps';
import { notebookEntries } from './notebookMenu';
import { deleteTag, renameTag } from './tagEditor';
import {
  deleteNotebookQuestion,
  deleteTagQuestion,
  emptyBinQuestion,
  leaveNotebookQuestion,
} from './texts';

const api = vi.hoisted(() => ({ apiRequest: vi.fn() }));
vi.mock('../account/apiRequest', () => api);
vi.mock('../model/deleteNote', () => ({
  deleteNoteLocally: vi.fn(async (id: string) => {
    const { noteMap: notes } = await import('../store/workingSet');
    notes.delete(id);
  }),
}));
const sync = vi.hoisted(() => ({ runSync: vi.fn(async () => undefined) }));
vi.mock('../frame/parts/installed', () => ({ parts: { sync } }));

let sidebar: HTMLElement;

beforeEach(() => {
  setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.org', email_verified: true });
  noteMap.clear();
  notebookMap.clear();
  localStorage.clear();
  location.hash = '';
  api.apiRequest.mockReset();
  sidebar = el('nav');
  setFrameElements({
    search: el('input'),
    syncButton: el('button'),
    title: el('h1'),
    sidebar,
    main: el('main'),
  });
  document.body.append(sidebar);
});
afterEach(() => {
  for (const toast of document.querySelectorAll('.toast')) toast.remove();
  document.body.replaceChildren();
});

const toasts = (): string[] =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent ?? '');

/** The sidebar as a reader meets it, one line per part. */
function outline(): string[] {
  return [...sidebar.children].map((part) => {
    if (part.matches('a.side-link')) {
      const count = part.querySelector('.count')?.textContent;
      return [
        part.classList.contains('on') ? '*' : '',
        part.querySelector('.side-label')!.textContent,
        count === undefined ? '' : ` (${count})`,
        ` ${part.getAttribute('href')}`,
      ].join('');
    }
    if (part.matches('.side-head')) {
      const button = part.querySelector('button')?.getAttribute('aria-label');
      return `# ${part.querySelector('span')!.textContent}${button ? ` [${button}]` : ''}`;
    }
    if (part.matches('hr')) return '---';
    return `${part.className}: ${part.textContent}`;
  });
}

function show(view: ViewSpec): void {
  setView(view);
  drawSidebar();
}

describe('drawSidebar', () => {
  it('shows the views, notebooks with counts, shared notebooks and tags', () => {
    sketchNotebook('n1', 'Work', { people: [person('ann', 'Ann')] });
    sketchNotebook('n2', '');
    sketchNotebook('n3', 'Family', { owner: 'ann', role: 'viewer' });
    sketchNotebook('n4', 'Gone', { f: { name: { v: 'Gone', t: 1 }, deleted: { v: true, t: 1 } } });
    sketchNote({
      f: { notebook: 'n1', reminder: { at: '2026-01-01T00:00:00.000Z', repeat: 'none' } },
    });
    sketchNote({ f: { notebook: 'n1' }, u: { archived: true, tags: ['b/c', 'a'] } });
    sketchNote({ f: { notebook: 'n1', binned: true, reminder: { at: 'x', repeat: 'none' } } });
    show({ kind: 'tag', id: 'b/c' });
    expect(outline()).toEqual([
      'Notes #/notes',
      'Reminders (1) #/reminders',
      '# Notebooks [New notebook]',
      'Untitled notebook (0) #/notebook/n2',
      'Work (2) #/notebook/n1',
      '# Shared with me',
      'Family (0) #/notebook/n3',
      '# Tags [Edit tags]',
      'a #/tag/a',
      '*b/c #/tag/b%2Fc',
      'Without tags #/untagged',
      '---',
      'Shared notes #/shared',
      'Archive #/archive',
      'Bin #/bin',
      'side-foot muted small: Marlix Notes',
    ]);
    expect(sidebar.querySelector('.on')?.getAttribute('aria-current')).toBe('page');
  });

  it('hints at notebooks and tags while there are none', () => {
    sketchNotebook('n3', 'Family', { owner: 'ann', role: 'editor' });
    show({ kind: 'notes' });
    expect(outline().slice(0, 8)).toEqual([
      '*Notes #/notes',
      'Reminders #/reminders',
      '# Notebooks [New notebook]',
      'side-empty muted small: Group notes into notebooks, like Evernote.',
      '# Shared with me',
      'Family (0) #/notebook/n3',
      '# Tags',
      "side-empty muted small: Tag notes from a note's tag button.",
    ]);
  });

  it('is not drawn again for a change it does not show', () => {
    const note = sketchNote({ preview: { title: 'Plans' } });
    show({ kind: 'notes' });
    const before = [...sidebar.childNodes];
    changeNote(note, (doc) => doc.getText('title').insert(0, 'More '));
    setNoteField(note, 'colour', 'red');
    drawSidebar();
    expect([...sidebar.childNodes]).toEqual(before);
    expect(sidebar.firstChild).toBe(before[0]);

    // Binning a note in no notebook, without tags or a reminder, changes no count either.
    setNoteField(note, 'binned', true);
    drawSidebar();
    expect(sidebar.firstChild).toBe(before[0]);

    setNoteField(note, 'binned', false);
    setNoteField(note, 'reminder', { at: '2026-01-01T00:00:00.000Z', repeat: 'none' });
    drawSidebar();
    expect(sidebar.firstChild).not.toBe(before[0]);
    expect(outline()[1]).toBe('Reminders (1) #/reminders');
  });
});

/** A drag carrying the note, as a card starts it. */
function drag(type: string, target: Element, noteId: string): Event {
  const data = new Map([['text/x-note', noteId]]);
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', {
    value: { types: [...data.keys()], getData: (k: string) => data.get(k) ?? '', dropEffect: '' },
  });
  target.dispatchEvent(event);
  return event;
}
const linkTo = (href: string) => sidebar.querySelector(`a[href="${href}"]`)!;

describe('drops on the sidebar', () => {
  beforeEach(() => {
    sketchNotebook('n1', 'Work');
    sketchNotebook('n2', 'Theirs', { owner: 'ann', role: 'editor' });
    sketchNotebook('n3', 'Look only', { owner: 'ann', role: 'viewer' });
  });
  const notebookOf = (note: NoteRecord) => fieldValue(note.f, 'notebook');

  it('moves an own note into a notebook, and out again on "Notes"', () => {
    const note = sketchNote();
    show({ kind: 'notes' });
    expect(drag('dragover', linkTo('#/notebook/n1'), note.id).defaultPrevented).toBe(true);
    expect(linkTo('#/notebook/n1').classList.contains('drop')).toBe(true);
    drag('drop', linkTo('#/notebook/n1'), note.id);
    expect(linkTo('#/notebook/n1').classList.contains('drop')).toBe(false);
    expect(notebookOf(note)).toBe('n1');
    expect(toasts()).toEqual(['Moved to Work']);

    drag('drop', linkTo('#/notes'), note.id);
    expect(notebookOf(note)).toBeNull();
    expect(toasts()).toEqual(['Moved to Work']);
  });

  it('refuses someone else’s note, and a viewer notebook takes no drops', () => {
    const theirs = sketchNote({ owner: 'ann', role: 'editor', f: { notebook: 'n2' } });
    show({ kind: 'notes' });
    drag('drop', linkTo('#/notebook/n1'), theirs.id);
    expect(toasts()).toEqual(["Only the note's owner can move it."]);
    drag('drop', linkTo('#/notes'), theirs.id);
    expect(notebookOf(theirs)).toBe('n2');

    const own = sketchNote();
    expect(drag('dragover', linkTo('#/notebook/n3'), own.id).defaultPrevented).toBe(false);
    expect(linkTo('#/notebook/n3').classList.contains('drop')).toBe(false);
    drag('drop', linkTo('#/notebook/n3'), own.id);
    expect(notebookOf(own)).toBeNull();
    // A note not in memory is ignored.
    drag('drop', linkTo('#/notebook/n1'), 'gone');
    expect(toasts()).toHaveLength(1);
  });
});

describe('texts of the sidebar questions', () => {
  it.each([
    [deleteNotebookQuestion('Work', 0, false), 'Delete the notebook "Work"? '],
    [
      deleteNotebookQuestion('Work', 1, false),
      'Delete the notebook "Work"? Its 1 note move to the bin. ',
    ],
    [
      deleteNotebookQuestion('Work', 2, true),
      'Delete the notebook "Work"? Its 2 notes move to the bin. Everyone it\'s shared with loses it.',
    ],
    [
      deleteNotebookQuestion('Work', 0, true),
      'Delete the notebook "Work"? Everyone it\'s shared with loses it.',
    ],
    [leaveNotebookQuestion('Work'), 'Leave "Work"? Its notes go from your notes.'],
    [emptyBinQuestion(1), "Delete 1 note in the bin for good? This can't be undone."],
    [emptyBinQuestion(3), "Delete 3 notes in the bin for good? This can't be undone."],
    [deleteTagQuestion('work'), 'Delete the tag "work"? The notes stay; they just lose the tag.'],
  ])('%j', (text, expected) => expect(text).toBe(expected));
});

/** Answers the open question with the button of that label, once it is shown. */
async function answer(label: string): Promise<string> {
  await vi.waitFor(() => expect(document.querySelector('dialog')).not.toBeNull());
  const dialog = document.querySelector('dialog')!;
  const question = dialog.querySelector('p')!.textContent!;
  [...dialog.querySelectorAll('button')].find((b) => b.textContent === label)!.click();
  return question;
}

describe('notebook operations', () => {
  it('deletes a shared notebook: only own notes go to the bin, the default is cleared', async () => {
    const notebook = sketchNotebook('n1', 'Team', { people: [person('ann', 'Ann')] });
    const own = sketchNote({ f: { notebook: 'n1' } });
    const theirs = sketchNote({ owner: 'ann', role: 'editor', f: { notebook: 'n1' } });
    localStorage.setItem(DEFAULT_NOTEBOOK_KEY, 'n1');
    const done = deleteNotebook(notebook);
    expect(await answer('Delete')).toBe(
      'Delete the notebook "Team"? Its 2 notes move to the bin. Everyone it\'s shared with loses it.',
    );
    await done;
    expect(fieldValue(own.f, 'binned')).toBe(true);
    expect(fieldValue(theirs.f, 'binned')).toBe(false);
    expect(fieldValue(notebook.f, 'deleted')).toBe(true);
    expect(localStorage.getItem(DEFAULT_NOTEBOOK_KEY)).toBeNull();
    expect(location.hash).toBe('#/notes');
  });

  it('leaves a notebook, then syncs; a failed request changes nothing', async () => {
    const notebook = sketchNotebook('n2', 'Family', { owner: 'ann', role: 'editor' });
    localStorage.setItem(DEFAULT_NOTEBOOK_KEY, 'n2');
    location.hash = '#/notebook/n2';
    api.apiRequest.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    let done = leaveNotebook(notebook);
    await answer('Leave');
    await done;
    expect(toasts()).toEqual(['Failed to fetch']);
    expect(location.hash).toBe('#/notebook/n2');
    expect(localStorage.getItem(DEFAULT_NOTEBOOK_KEY)).toBe('n2');

    api.apiRequest.mockResolvedValueOnce(null);
    done = leaveNotebook(notebook);
    await answer('Leave');
    await done;
    expect(api.apiRequest).toHaveBeenLastCalledWith('DELETE', '/api/notebooks/n2/share/me');
    expect(location.hash).toBe('#/notes');
    expect(localStorage.getItem(DEFAULT_NOTEBOOK_KEY)).toBeNull();
    expect(sync.runSync).toHaveBeenCalled();
  });

  it.each<[string, Partial<Parameters<typeof sketchNotebook>[2]>, string[]]>([
    [
      'the owner',
      {},
      ['Rename', 'New notes go here by default', 'Export this notebook', '-', 'Delete notebook'],
    ],
    [
      'an editor',
      { owner: 'ann', role: 'editor' },
      ['Export this notebook', 'Leave this notebook'],
    ],
    ['a viewer', { owner: 'ann', role: 'viewer' }, ['Export this notebook', 'Leave this notebook']],
  ])('offers %s its entries', async (_, extra, labels) => {
    const { installActionSeams } = await import('../actions/seams');
    installActionSeams({ exportNotes: vi.fn(async () => undefined) });
    const entries = notebookEntries(sketchNotebook('n1', 'Work', extra));
    expect(entries.map((entry) => (entry === '-' ? '-' : entry.label))).toEqual(labels);
  });
});

describe('emptyBin', () => {
  it('deletes only own notes, keeping those the service did not confirm', async () => {
    const confirmed = sketchNote({ f: { binned: true } });
    const unknownThere = sketchNote({ f: { binned: true } });
    const unanswered = sketchNote({ f: { binned: true } });
    const neverSent = sketchNote({ f: { binned: true } });
    neverSent.known = false;
    const others = [1, 2].map(() =>
      sketchNote({ owner: 'ann', role: 'editor', f: { binned: true } }),
    );
    api.apiRequest.mockImplementation(async (_method: string, path: string) => {
      if (path.endsWith(unknownThere.id)) throw new ApiError(404, "This note isn't here.");
      if (path.endsWith(unanswered.id)) throw new TypeError('Failed to fetch');
      return null;
    });
    const done = emptyBin();
    expect(await answer('Empty the bin')).toBe(
      "Delete 4 notes in the bin for good? This can't be undone.",
    );
    await done;
    expect(api.apiRequest.mock.calls.map(([method, path]) => `${method} ${path}`)).toEqual(
      // In the bin's order, latest edited first.
      [unanswered, unknownThere, confirmed].map((note) => `DELETE /api/notes/${note.id}`),
    );
    expect([...noteMap.values()]).toEqual([unanswered, ...others]);
    expect(toasts()).toEqual([
      "1 note couldn't be deleted on the server and stays in the bin. Try again when you're online.",
    ]);
  });

  it('asks about the own notes alone and does nothing when cancelled', async () => {
    sketchNote({ f: { binned: true } });
    sketchNote({ owner: 'ann', role: 'editor', f: { binned: true } });
    sketchNote({ owner: 'ann', role: 'editor', f: { binned: true } });
    const done = emptyBin();
    expect(await answer('Cancel')).toBe("Delete 1 note in the bin for good? This can't be undone.");
    await done;
    expect(noteMap.size).toBe(3);
    expect(api.apiRequest).not.toHaveBeenCalled();
  });
});

describe('notes that leave the bin or the notebook while it is being emptied or deleted', () => {
  /** Another device's change as a pull takes it in: a new record in the note's place. */
  const changedElsewhere = (note: NoteRecord, name: string, value: unknown): NoteRecord => {
    const changed = { ...note, f: { ...note.f, [name]: { v: value, t: 2 } } };
    noteMap.set(note.id, changed);
    return changed;
  };

  const restores: Record<string, (note: NoteRecord) => void> = {
    'from its card': (note) => setNoteField(note, 'binned', false),
    'by another device': (note) => changedElsewhere(note, 'binned', false),
  };
  const moments = ['during the question', 'while another note is deleted'] as const;

  it.each(Object.keys(restores).flatMap((way) => moments.map((moment) => [way, moment] as const)))(
    'keeps a note restored %s %s',
    async (way, moment) => {
      const restore = restores[way]!;
      const restored = sketchNote({ f: { binned: true } });
      const first = sketchNote({ f: { binned: true } });
      api.apiRequest.mockImplementation(async (_method: string, path: string) => {
        if (moment !== 'during the question' && path.endsWith(first.id)) restore(restored);
        return null;
      });
      const done = emptyBin();
      if (moment === 'during the question') restore(restored);
      await answer('Empty the bin');
      await done;
      expect(api.apiRequest.mock.calls.map(([, path]) => path)).toEqual([`/api/notes/${first.id}`]);
      expect([...noteMap.keys()]).toEqual([restored.id]);
      expect(fieldValue(noteMap.get(restored.id)!.f, 'binned')).toBe(false);
    },
  );

  it('deletes a note that another device changed but left in the bin, as it stands now', async () => {
    const note = sketchNote({ f: { binned: true } });
    note.known = false;
    const done = emptyBin();
    changedElsewhere(note, 'colour', 'red').known = true;
    await answer('Empty the bin');
    await done;
    expect(api.apiRequest).toHaveBeenCalledWith('DELETE', `/api/notes/${note.id}`);
    expect(noteMap.size).toBe(0);
  });

  it('bins only the notes still in the notebook, in their records as they stand now', async () => {
    const notebook = sketchNotebook('n1', 'Work');
    const movedHere = sketchNote({ f: { notebook: 'n1' } });
    const movedElsewhere = sketchNote({ f: { notebook: 'n1' } });
    const movedAway = sketchNote({ f: { notebook: 'n1' } });
    const done = deleteNotebook(notebook);
    const current = changedElsewhere(movedHere, 'colour', 'red');
    changedElsewhere(movedElsewhere, 'notebook', 'n2');
    setNoteField(movedAway, 'notebook', null);
    expect(await answer('Delete')).toContain('Its 3 notes move to the bin.');
    await done;
    expect(
      [movedHere, movedElsewhere, movedAway].map((note) =>
        fieldValue(noteMap.get(note.id)!.f, 'binned'),
      ),
    ).toEqual([true, false, false]);
    expect(noteMap.get(movedHere.id)).toBe(current);
    expect(fieldValue(notebook.f, 'deleted')).toBe(true);
  });
});

describe('tags of every note', () => {
  it('renames onto an existing tag keeping one copy at its first place, binned notes too', () => {
    const both = sketchNote({ u: { tags: ['home', 'work', 'urgent'] } });
    const binned = sketchNote({ u: { tags: ['work'] }, f: { binned: true } });
    const other = sketchNote({ u: { tags: ['home'] } });
    renameTag('urgent', 'home');
    renameTag('work', 'job');
    expect([both, binned, other].map((note) => fieldValue(note.u, 'tags'))).toEqual([
      ['home', 'job'],
      ['job'],
      ['home'],
    ]);
    deleteTag('home');
    expect([both, binned, other].map((note) => fieldValue(note.u, 'tags'))).toEqual([
      ['job'],
      ['job'],
      [],
    ]);
  });
});

describe('what the notebook menu’s entries do', () => {
  const entry = (notebookId: string, label: string) => {
    const found = notebookEntries(notebookMap.get(notebookId)!).find(
      (item) => item !== '-' && item.label === label,
    );
    if (!found || found === '-') throw new Error(`no entry "${label}"`);
    return found;
  };
  const nameOf = (id: string) => fieldValue(notebookMap.get(id)!.f, 'name');

  it.each<[string, string | null, string]>([
    ['renames to the answer', 'Home', 'Home'],
    ['keeps the name for an empty answer', '', 'Work'],
    ['keeps the name when cancelled', null, 'Work'],
  ])('"Rename" %s', async (_, answer, name) => {
    sketchNotebook('n1', 'Work');
    entry('n1', 'Rename').run();
    const field = document.querySelector<HTMLInputElement>('dialog input')!;
    expect(field.value).toBe('Work');
    if (answer === null) {
      document.querySelector<HTMLButtonElement>('dialog .dlg-actions .btn.ghost')!.click();
    } else {
      field.value = answer;
      document.querySelector<HTMLButtonElement>('dialog .dlg-actions .btn:not(.ghost)')!.click();
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(nameOf('n1')).toBe(name);
  });

  it('makes a notebook the default for new notes, and stops again', () => {
    sketchNotebook('n1', 'Work');
    sketchNotebook('n2', 'Home');
    localStorage.setItem(DEFAULT_NOTEBOOK_KEY, 'n2');
    expect(entry('n1', 'New notes go here by default').checked).toBe(false);
    entry('n1', 'New notes go here by default').run();
    expect(localStorage.getItem(DEFAULT_NOTEBOOK_KEY)).toBe('n1');
    expect(entry('n1', 'Stop using as default').checked).toBe(true);
    expect(entry('n2', 'New notes go here by default').checked).toBe(false);
    entry('n1', 'Stop using as default').run();
    expect(localStorage.getItem(DEFAULT_NOTEBOOK_KEY)).toBeNull();
  });
});

describe('the sidebar’s footer in an app build', () => {
  afterEach(resetPlatform);

  it.each([
    ['the desktop program', () => installShell(), 'Marlix Notes · desktop'],
    ['the phone app', () => installPhone('android'), 'Marlix Notes · android'],
  ])('names %s', (_, platform, footer) => {
    platform();
    show({ kind: 'notes' });
    expect(outline().at(-1)).toBe(`side-foot muted small: ${footer}`);
  });
});
