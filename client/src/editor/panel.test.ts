import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyAwarenessUpdate, Awareness, encodeAwarenessUpdate } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { changeNote, isNoteDocOpen, openNoteDoc, releaseNoteDoc } from '../docs/noteDocs';
import { REMOTE_ORIGIN } from '../docs/origin';
import type { AttachmentInfo } from '../files';
import { notifyChange } from '../model/changes';
import { createNote } from '../model/create';
import type { NoteRecord, Person, RegisterMap } from '../model/records';
import { fieldValue } from '../model/registers';
import { setCurrentUser } from '../model/user';
import { noteMap } from '../store/workingSet';
import { applyRemoteAwareness } from '../sync/presence';
import { dialog } from '../ui/dialog';
import { appendAttachment } from './attachments';
import { noteActions } from './noteActions';
import { openEditor, openEditorId, presenceStates } from './panel';
import { oddDocuments, oddFields } from '../testing/oddNotes.mjs';
import { icon } from '../ui/icons';

vi.mock('../sync/liveChannel', async (original) => ({
  ...(await original<typeof import('../sync/liveChannel')>()),
  openLiveNote: vi.fn(),
  closeLiveNote: vi.fn(),
  sendAwareness: vi.fn(),
}));
vi.mock('../store/notesStore', async (original) => ({
  ...(await original<typeof import('../store/notesStore')>()),
  putNote: vi.fn(async () => undefined),
  removeNote: vi.fn(async () => undefined),
  removeFilesOfNote: vi.fn(async () => undefined),
}));
const store = vi.hoisted(() => ({
  addFile: vi.fn(async (_note: string, file: File) => ({
    id: 'added',
    name: file.name,
    mime: file.type,
    size: file.size,
  })),
}));
vi.mock('../files', async (original) => ({
  ...(await original<typeof import('../files')>()),
  addFile: store.addFile,
}));
const viewer = vi.hoisted(() => ({ openAttachment: vi.fn(async () => undefined) }));
vi.mock('./viewer', async (original) => ({
  ...(await original<typeof import('./viewer')>()),
  openAttachment: viewer.openAttachment,
}));

const live = await import('../sync/liveChannel');

const ME = { sub: 'me-sub', name: 'Ada Lovelace', email: 'ada@example.test', email_verified: true };

beforeEach(() => {
  setCurrentUser(ME);
  vi.mocked(live.openLiveNote).mockClear();
  vi.mocked(live.closeLiveNote).mockClear();
  vi.mocked(live.sendAwareness).mockClear();
});

afterEach(() => {
  const id = openEditorId();
  if (id) document.querySelector<HTMLElement>('.editor-backdrop')?.click();
  for (const key of Object.keys(noteActions)) delete noteActions[key as keyof typeof noteActions];
  noteMap.clear();
  document.body.replaceChildren();
});

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const titleField = () => document.querySelector<HTMLTextAreaElement>('.ed-title')!;
const tools = () =>
  [...document.querySelectorAll('.ed-tools button')].map((button) =>
    button.getAttribute('aria-label'),
  );

function noteWith(fill: (doc: Y.Doc) => void, kind = 'note'): NoteRecord {
  const note = createNote({ kind, init: fill });
  note.dirty = 0;
  return note;
}

function person(
  sub: string,
  name: string,
  email: string,
  role: Person['role'],
  me = false,
): Person {
  return { sub, name, email, role, me };
}

describe('opening and closing', () => {
  it('builds the panel with its regions in order and marks the page as editing', () => {
    const note = noteWith((doc) => doc.getText('title').insert(0, 'Shopping'));
    openEditor(note.id, {});
    const panel = document.querySelector('.editor-panel')!;
    expect(panel.getAttribute('role')).toBe('dialog');
    expect(panel.getAttribute('aria-label')).toBe('Note');
    expect(
      [...panel.querySelector('.editor-card')!.children].map((child) => child.className),
    ).toEqual(['ed-head', 'fmt-bar', 'ed-body', 'list-files', 'ed-meta', 'ed-foot']);
    expect(titleField().value).toBe('Shopping');
    expect(document.querySelector('.ed-body .prose .ProseMirror')).not.toBeNull();
    expect(document.body.classList.contains('editing')).toBe(true);
    expect(openEditorId()).toBe(note.id);
    // The relay announces the note; the panel does not announce it again.
    expect(live.openLiveNote).toHaveBeenCalledTimes(1);
    document.querySelector<HTMLButtonElement>('.ed-foot .btn.ghost')!.click();
    expect(document.querySelector('.editor-panel')).toBeNull();
    expect(document.body.classList.contains('editing')).toBe(false);
    expect(openEditorId()).toBeUndefined();
    expect(isNoteDocOpen(note.id)).toBe(false);
    expect(live.closeLiveNote).toHaveBeenCalledTimes(1);
    expect(presenceStates.size).toBe(0);
  });

  it('tells when the note is not on this device and runs onClosed', () => {
    const onClosed = vi.fn();
    openEditor('missing', { onClosed });
    expect(onClosed).toHaveBeenCalledTimes(1);
    expect(document.querySelector('.toast')?.textContent).toContain(
      "That note isn't on this device.",
    );
    expect(document.querySelector('.editor-panel')).toBeNull();
  });

  it('closes once, whatever closes it, and runs onClosed once', () => {
    const note = noteWith(() => undefined);
    const onClosed = vi.fn();
    openEditor(note.id, { onClosed });
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    document.querySelector<HTMLElement>('.editor-backdrop')?.click();
    expect(onClosed).toHaveBeenCalledTimes(1);
  });

  it('closes on Escape in the body, which the editor marks as handled', () => {
    const note = noteWith(() => undefined);
    openEditor(note.id, {});
    const escape = new KeyboardEvent('keydown', {
      key: 'Escape',
      keyCode: 27,
      bubbles: true,
      cancelable: true,
    });
    document.querySelector('.ProseMirror')!.dispatchEvent(escape);
    expect(escape.defaultPrevented).toBe(true);
    expect(openEditorId()).toBeUndefined();
  });

  it('leaves the Escape that closes a dialog over it to the dialog', () => {
    const note = noteWith(() => undefined);
    openEditor(note.id, {});
    const { el: box } = dialog({ title: 'Link', body: 'x' });
    box.dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }),
    );
    expect(document.querySelector('dialog')).toBeNull();
    expect(openEditorId()).toBe(note.id);
  });

  it('leaves Escape to an open menu', () => {
    const note = noteWith(() => undefined);
    openEditor(note.id, {});
    const menu = document.createElement('div');
    menu.className = 'menu';
    document.body.append(menu);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(openEditorId()).toBe(note.id);
    menu.remove();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(openEditorId()).toBeUndefined();
  });

  it.each<
    [
      string,
      { isNew: boolean; known: boolean; owner: string; content: boolean },
      'kept' | 'deleted' | 'binned',
    ]
  >([
    [
      'a new empty note is deleted here',
      { isNew: true, known: false, owner: ME.sub, content: false },
      'deleted',
    ],
    [
      'a new empty note the service knows goes to the bin',
      { isNew: true, known: true, owner: ME.sub, content: false },
      'binned',
    ],
    [
      'a new note with a title stays',
      { isNew: true, known: false, owner: ME.sub, content: true },
      'kept',
    ],
    [
      'an empty note opened from the list stays',
      { isNew: false, known: false, owner: ME.sub, content: false },
      'kept',
    ],
    [
      "someone else's empty note stays",
      { isNew: true, known: true, owner: 'other', content: false },
      'kept',
    ],
  ])('%s', async (_, { isNew, known, owner, content }, outcome) => {
    const note = noteWith(() => undefined);
    note.known = known;
    note.owner = owner;
    openEditor(note.id, { isNew });
    if (content) {
      titleField().value = 'Hello';
      titleField().dispatchEvent(new Event('input'));
    }
    document.querySelector<HTMLElement>('.editor-backdrop')!.click();
    await Promise.resolve();
    const kept = noteMap.get(note.id);
    if (outcome === 'deleted') expect(kept).toBeUndefined();
    else expect(kept).toBeDefined();
    if (kept) expect(fieldValue(kept.f, 'binned', false)).toBe(outcome === 'binned');
  });

  it('closes the open panel, with its rules, before opening another', () => {
    const first = noteWith(() => undefined);
    const second = noteWith((doc) => doc.getText('title').insert(0, 'Second'));
    openEditor(first.id, { isNew: true });
    openEditor(second.id, {});
    expect(noteMap.has(first.id)).toBe(false);
    expect(document.querySelectorAll('.editor-panel')).toHaveLength(1);
    expect(titleField().value).toBe('Second');
  });

  it.each([
    ['a table', '<table><tr><td>cell</td></tr></table>'],
    ['an attachment', 'attachment'],
  ])('does not change a body that ends in %s merely by opening it', async (_, ending) => {
    const note = noteWith((doc) => {
      const body = doc.getXmlFragment('body');
      const paragraph = new Y.XmlElement('paragraph');
      paragraph.insert(0, [new Y.XmlText('Text')]);
      let last: Y.XmlElement;
      if (ending === 'attachment') {
        last = new Y.XmlElement('attachment');
        last.setAttribute('id', 'f1');
        last.setAttribute('name', 'a.zip');
        last.setAttribute('mime', 'application/zip');
        last.setAttribute('size', '3');
      } else {
        last = new Y.XmlElement('table');
        const row = new Y.XmlElement('tableRow');
        const cell = new Y.XmlElement('tableCell');
        const inner = new Y.XmlElement('paragraph');
        inner.insert(0, [new Y.XmlText('cell')]);
        cell.insert(0, [inner]);
        row.insert(0, [cell]);
        last.insert(0, [row]);
      }
      body.insert(0, [paragraph, last]);
    });
    const state = note.state;
    const edited = note.edited;
    openEditor(note.id, {});
    await frame();
    document.querySelector<HTMLElement>('.editor-backdrop')!.click();
    expect(note.dirty).toBe(0);
    expect(note.edited).toBe(edited);
    expect(note.state).toBe(state);
  });
});

describe('title', () => {
  it('stores pasted lines as one line', () => {
    const note = noteWith(() => undefined);
    openEditor(note.id, {});
    const field = titleField();
    field.value = 'Two\nlines';
    field.setSelectionRange(9, 9);
    field.dispatchEvent(new Event('input'));
    const doc = openNoteDoc(note);
    expect(doc.getText('title').toString()).toBe('Two lines');
    expect(field.value).toBe('Two lines');
    releaseNoteDoc(note.id);
  });

  it('follows a change from elsewhere, keeping the caret where the text allows', () => {
    const note = noteWith((doc) => doc.getText('title').insert(0, 'Weekend plans'));
    openEditor(note.id, {});
    const field = titleField();
    field.focus();
    field.setSelectionRange(7, 7);
    const other = new Y.Doc();
    Y.applyUpdate(other, note.state);
    other.getText('title').insert(0, 'Our ');
    const doc = openNoteDoc(note);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other), REMOTE_ORIGIN);
    expect(field.value).toBe('Our Weekend plans');
    expect(field.selectionStart).toBe(7);
    other.getText('title').delete(3, 14);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other), REMOTE_ORIGIN);
    expect(field.value).toBe('Our');
    expect([field.selectionStart, field.selectionEnd]).toEqual([3, 3]);
    releaseNoteDoc(note.id);
  });

  it('focuses the title of a new, untitled note', async () => {
    const note = noteWith(() => undefined);
    openEditor(note.id, { isNew: true });
    await frame();
    expect(document.activeElement).toBe(titleField());
  });

  it('focuses the body at its start once, leaving a focus the user moved on where it is', async () => {
    const note = noteWith((doc) => {
      doc.getText('title').insert(0, 'Plans');
      const paragraph = new Y.XmlElement('paragraph');
      paragraph.insert(0, [new Y.XmlText('Book the hall')]);
      doc.getXmlFragment('body').push([paragraph]);
    });
    openEditor(note.id);
    await frame();
    const prose = document.querySelector<HTMLElement>('.editor-panel .ProseMirror')!;
    expect(document.activeElement).toBe(prose);
    expect(window.getSelection()?.anchorOffset).toBe(0);
    // A tool's field opened right after, as by a quick click on "Tags" on a slow frame: what the
    // user types next is for that field, not for the note.
    const field = document.createElement('input');
    document.body.append(field);
    field.focus();
    await frame();
    await frame();
    expect(document.activeElement).toBe(field);
    releaseNoteDoc(note.id);
  });
});

describe('read-only panel of a viewer', () => {
  it('has no toolbar, a read-only title and body, the View only chip and only the content-free tools', () => {
    const note = noteWith((doc) => doc.getText('title').insert(0, 'Shared'));
    note.role = 'viewer';
    openEditor(note.id, {});
    expect(document.querySelector<HTMLElement>('.fmt-bar')!.hidden).toBe(true);
    expect(titleField().readOnly).toBe(true);
    expect(document.querySelector('.ProseMirror')!.getAttribute('contenteditable')).toBe('false');
    expect(
      [...document.querySelectorAll('.ed-meta .chip')].map((chip) => chip.textContent),
    ).toContain('View only');
    expect(tools()).toEqual(['Archive']);
  });

  it('shows Tags, Archive and More once the note actions are installed', () => {
    Object.assign(noteActions, {
      reminderPicker: vi.fn(),
      colourMenu: vi.fn(),
      notebookPicker: vi.fn(),
      tagPicker: vi.fn(),
      noteMoreMenu: vi.fn(),
      openShare: vi.fn(async () => undefined),
    });
    const note = noteWith(() => undefined);
    note.role = 'viewer';
    openEditor(note.id, {});
    expect(tools()).toEqual(['Tags', 'Archive', 'More']);
    document.querySelector<HTMLElement>('.editor-backdrop')!.click();
    note.role = 'editor';
    openEditor(note.id, {});
    expect(tools()).toEqual([
      'Remind me',
      'Share',
      'Colour',
      'Add image or file',
      'Notebook',
      'Tags',
      'Archive',
      'More',
    ]);
  });

  it.each([
    ['made a viewer while the note is open turns read-only at once', 'editor', 'viewer', true],
    ['made an editor again while the note is open can edit at once', 'viewer', 'editor', false],
  ] as const)('%s', async (_name, before, after, readOnly) => {
    const onClosed = vi.fn();
    const note = noteWith((doc) => doc.getText('title').insert(0, 'Shared'));
    note.role = before;
    openEditor(note.id, { onClosed });
    expect(titleField().readOnly).toBe(!readOnly);
    note.role = after;
    notifyChange({ note: note.id });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(openEditorId()).toBe(note.id);
    expect(document.querySelectorAll('.editor-panel')).toHaveLength(1);
    expect(titleField().readOnly).toBe(readOnly);
    expect(titleField().value).toBe('Shared');
    expect(document.querySelector<HTMLElement>('.fmt-bar')!.hidden).toBe(readOnly);
    expect(document.querySelector('.ProseMirror')!.getAttribute('contenteditable')).toBe(
      String(!readOnly),
    );
    // Still the same place in the route: nothing was closed for the person.
    expect(onClosed).not.toHaveBeenCalled();
  });

  it('keeps a viewer checklist read-only', () => {
    const note = noteWith(() => undefined, 'list');
    note.role = 'viewer';
    openEditor(note.id, {});
    expect(document.querySelector<HTMLElement>('.fmt-bar')!.hidden).toBe(true);
    // An empty read-only list shows no rows and adds none.
    expect(document.querySelectorAll('.item')).toHaveLength(0);
    expect(note.dirty).toBe(0);
  });
});

describe('presence row', () => {
  function otherDevice(note: NoteRecord, name: string): Awareness {
    const doc = new Y.Doc();
    const awareness = new Awareness(doc);
    awareness.setLocalStateField('user', { name, color: '#D9483B' });
    applyRemoteAwareness(
      note.id,
      btoa(String.fromCharCode(...encodeAwarenessUpdate(awareness, [awareness.clientID]))),
    );
    return awareness;
  }

  it('shows the people but me, marking who is here, matched by name else e-mail', async () => {
    const note = noteWith(() => undefined);
    note.people = [
      person(ME.sub, ME.name, ME.email, 'owner', true),
      person('b', 'Bob Stone', 'bob@example.test', 'editor'),
      person('c', '', 'cy@example.test', 'viewer'),
      person('d', 'Dee Lee', 'dee@example.test', 'owner'),
    ];
    openEditor(note.id, {});
    const avatars = () =>
      [...document.querySelectorAll('.presence .avatar')].map((avatar) => [
        avatar.className,
        avatar.textContent,
        avatar.getAttribute('title'),
      ]);
    expect(avatars()).toEqual([
      ['avatar sm', 'BS', 'Bob Stone · can edit'],
      ['avatar sm', 'C', 'cy@example.test · can view'],
      ['avatar sm', 'DL', 'Dee Lee · owner'],
    ]);
    otherDevice(note, 'Bob Stone');
    otherDevice(note, 'cy@example.test');
    expect(avatars()).toEqual([
      ['avatar sm here', 'BS', 'Bob Stone (here now) · can edit'],
      ['avatar sm here', 'C', 'cy@example.test (here now) · can view'],
      ['avatar sm', 'DL', 'Dee Lee · owner'],
    ]);
    // Nothing that came from elsewhere is sent back.
    const sent = vi.mocked(live.sendAwareness).mock.calls.map(([, update]) => update);
    for (const update of sent) {
      const probe = new Awareness(new Y.Doc());
      applyAwarenessUpdate(
        probe,
        Uint8Array.from(atob(update), (c) => c.charCodeAt(0)),
        'test',
      );
      for (const [client, state] of probe.getStates()) {
        if (client === probe.clientID) continue;
        expect((state as { user?: { name: string } }).user?.name).toBe(ME.name);
      }
    }
  });

  it('sends the caret user entry of this device as its first message', async () => {
    const note = noteWith(() => undefined);
    openEditor(note.id, {});
    const first = vi.mocked(live.sendAwareness).mock.calls[0];
    expect(first?.[0]).toBe(note.id);
    const probe = new Awareness(new Y.Doc());
    applyAwarenessUpdate(
      probe,
      Uint8Array.from(atob(first![1]), (c) => c.charCodeAt(0)),
      'test',
    );
    probe.getStates().delete(probe.clientID);
    const states = [...probe.getStates().values()] as { user?: { name: string; color: string } }[];
    expect(states.map((state) => state.user)).toContainEqual({
      name: ME.name,
      color: expect.stringMatching(/^#/),
    });
  });
});

describe('chips and pin', () => {
  it('shows tags, the bin and the edited time, and toggles the pin', () => {
    const note = noteWith(() => undefined);
    note.u = { ...note.u, tags: { v: ['home', 'todo'], t: 1 } };
    note.f = { ...note.f, binned: { v: true, t: 1 } };
    openEditor(note.id, {});
    const texts = [...document.querySelectorAll('.ed-meta > *')].map((chip) => chip.textContent);
    expect(texts.slice(0, 3)).toEqual(['home', 'todo', 'In the bin']);
    expect(texts[3]).toMatch(/^Edited /);
    const pin = document.querySelector<HTMLButtonElement>('.pin-btn')!;
    expect(pin.getAttribute('aria-pressed')).toBe('false');
    pin.click();
    expect(fieldValue(note.u, 'pinned', false)).toBe(true);
  });

  it('redraws a region only when what it shows changed', async () => {
    const note = noteWith(() => undefined);
    openEditor(note.id, {});
    const firstChip = document.querySelector('.ed-meta > *');
    changeNote(note, (doc) => doc.getText('title').insert(0, 'x'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(document.querySelector('.ed-meta > *')).toBe(firstChip);
  });
});

const registers = (values: Record<string, unknown> = {}): RegisterMap =>
  Object.fromEntries(Object.entries(values).map(([name, v]) => [name, { v, t: 9e12 }]));

/** A note as it arrives from another client: its document as written, nothing pending here. */
function arrived(kind: string, fill: (doc: Y.Doc) => void): NoteRecord {
  const written = new Y.Doc();
  fill(written);
  const note = createNote({ kind });
  note.state = Y.encodeStateAsUpdate(written);
  note.dirty = 0;
  note.pf = {};
  note.pu = {};
  return note;
}

const rowTexts = () =>
  [...document.querySelectorAll<HTMLTextAreaElement>('.item:not(.done) .item-text')].map(
    (field) => field.value,
  );

describe('opening a note another client wrote', () => {
  it.each(oddFields)('opens with %s of the wrong type', (_, { f, u, reads }) => {
    const note = arrived('note', (doc) => doc.getText('title').insert(0, 'Odd'));
    note.f = { ...note.f, ...registers(f) };
    note.u = { ...note.u, ...registers(u) };
    openEditor(note.id, {});
    expect(openEditorId()).toBe(note.id);
    const card = document.querySelector<HTMLElement>('.editor-card')!;
    expect(card.dataset['colour']).toBe(reads.colour ?? 'default');
    const tag = icon('tag', 14).outerHTML;
    const tags = [...document.querySelectorAll('.ed-meta .chip')]
      .filter((chip) => chip.querySelector('svg')?.outerHTML === tag)
      .map((chip) => chip.textContent);
    expect(tags).toEqual(reads.tags ?? []);
  });

  it.each(oddDocuments.filter(([, odd]) => !odd.deep))(
    'opens %s and changes nothing in its document',
    (_, { kind, fill, reads }) => {
      const note = arrived(kind, fill);
      const before = note.state;
      openEditor(note.id, {});
      expect(openEditorId()).toBe(note.id);
      if (reads.items) {
        expect(rowTexts()).toEqual(reads.items.filter(([, done]) => !done).map(([text]) => text));
      }
      document.querySelector<HTMLButtonElement>('.ed-foot .btn.ghost')!.click();
      expect(note.dirty).toBe(0);
      expect(note.state).toEqual(before);
    },
  );
});

const REPORT: AttachmentInfo = { id: 'f-1', name: 'Report.pdf', mime: 'application/pdf', size: 12 };

/** Lets the lazily loaded pieces (the file chips' store) and the file writes finish. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const toastTexts = (): string[] =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent ?? '');

describe('the panel’s file chips', () => {
  afterEach(() => viewer.openAttachment.mockClear());

  it.each([
    ['a note’s, in its body', 'note' as const, '.ed-body .att-chip'],
    ['a checklist’s, under its items', 'list' as const, '.list-files .att-chip'],
  ])('open the file: %s', async (_, kind, chip) => {
    const note = noteWith((doc) => appendAttachment(doc, REPORT), kind);
    openEditor(note.id, {});
    await settle();
    const chips = document.querySelectorAll<HTMLButtonElement>(chip);
    expect(chips).toHaveLength(1);
    chips[0]!.click();
    expect(viewer.openAttachment).toHaveBeenCalledTimes(1);
    expect(viewer.openAttachment).toHaveBeenCalledWith(
      expect.objectContaining({ id: 'f-1', name: 'Report.pdf', mime: 'application/pdf' }),
    );
  });
});

describe('picking files in the panel', () => {
  let picker: HTMLInputElement | undefined;
  // The platform's file chooser: the input it would open for.
  const chooser = vi.spyOn(HTMLInputElement.prototype, 'click');
  beforeEach(() => {
    picker = undefined;
    chooser.mockImplementation(function (this: HTMLInputElement) {
      picker = this;
    });
  });
  afterEach(() => {
    chooser.mockReset();
    store.addFile.mockClear();
  });

  it.each([
    ['the toolbar’s "Attach a file"', '.fmt-bar button[aria-label="Attach a file"]'],
    ['the tools’ "Add image or file"', '.ed-tools button[aria-label="Add image or file"]'],
  ])('adds the picked files to the note from %s', async (_, button) => {
    const note = noteWith(() => undefined);
    openEditor(note.id, {});
    document.querySelector<HTMLButtonElement>(button)!.click();
    expect(picker?.type).toBe('file');
    expect(picker?.multiple).toBe(true);
    const picked = new File(['%PDF'], 'Scan.pdf', { type: 'application/pdf' });
    Object.defineProperty(picker, 'files', { value: [picked] });
    picker!.dispatchEvent(new Event('change'));
    await settle();
    expect(store.addFile).toHaveBeenCalledWith(note.id, picked);
    const stored = new Y.Doc();
    Y.applyUpdate(stored, note.state);
    const placed = stored
      .getXmlFragment('body')
      .toArray()
      .filter((node): node is Y.XmlElement => node instanceof Y.XmlElement)
      .filter((node) => node.nodeName === 'attachment')
      .map((node) => [node.getAttribute('id'), node.getAttribute('name')]);
    expect(placed).toEqual([['added', 'Scan.pdf']]);
  });
});

describe('the Archive tool', () => {
  it.each([
    ['Archive', false, 'Note archived', true],
    ['Unarchive', true, 'Note unarchived', false],
  ])('"%s" sets the note, tells so and closes the panel', (label, before, text, after) => {
    const note: NoteRecord = createNote({ kind: 'note', archived: before });
    const onClosed = vi.fn();
    openEditor(note.id, { onClosed });
    document.querySelector<HTMLButtonElement>(`.ed-tools button[aria-label="${label}"]`)!.click();
    expect(fieldValue(note.u, 'archived')).toBe(after);
    // The newest toast: the container keeps those of earlier tests while it is out of the page.
    expect(toastTexts().at(-1)).toBe(text);
    expect(document.querySelector('.editor-panel')).toBeNull();
    expect(onClosed).toHaveBeenCalledTimes(1);
  });
});

describe('the body’s placeholder', () => {
  it('asks to "Take a note…" in an empty note', () => {
    openEditor(noteWith(() => undefined).id, {});
    const first = document.querySelector('.ed-body .ProseMirror > p')!;
    expect(first.classList.contains('is-editor-empty')).toBe(true);
    expect(first.getAttribute('data-placeholder')).toBe('Take a note…');
  });
});
