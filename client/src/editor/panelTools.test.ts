import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { AttachmentInfo } from '../files';
import { createNote } from '../model/create';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { setCurrentUser } from '../model/user';
import { noteMap } from '../store/workingSet';
import { appendAttachment } from './attachments';
import { openEditor, openEditorId } from './panel';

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

beforeEach(() => {
  setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.test', email_verified: true });
});
afterEach(() => {
  if (openEditorId()) document.querySelector<HTMLElement>('.editor-backdrop')?.click();
  for (const toast of document.querySelectorAll('.toast')) toast.remove();
  noteMap.clear();
  vi.clearAllMocks();
  document.body.replaceChildren();
});

const REPORT: AttachmentInfo = { id: 'f-1', name: 'Report.pdf', mime: 'application/pdf', size: 12 };

function noteWith(kind: 'note' | 'list', fill: (doc: Y.Doc) => void = () => undefined) {
  const note = createNote({ kind, init: fill });
  note.dirty = 0;
  return note;
}

/** Lets the lazily loaded pieces (the file chips' store) and the file writes finish. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const toastTexts = (): string[] =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent ?? '');

describe('the panel’s file chips', () => {
  it.each([
    ['a note’s, in its body', 'note' as const, '.ed-body .att-chip'],
    ['a checklist’s, under its items', 'list' as const, '.list-files .att-chip'],
  ])('open the file: %s', async (_, kind, chip) => {
    const note = noteWith(kind, (doc) => appendAttachment(doc, REPORT));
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
  beforeEach(() => {
    picker = undefined;
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (
      this: HTMLInputElement,
    ) {
      picker = this;
    });
  });
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['the toolbar’s "Attach a file"', '.fmt-bar button[aria-label="Attach a file"]'],
    ['the tools’ "Add image or file"', '.ed-tools button[aria-label="Add image or file"]'],
  ])('adds the picked files to the note from %s', async (_, button) => {
    const note = noteWith('note');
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
    expect(toastTexts()).toEqual([text]);
    expect(document.querySelector('.editor-panel')).toBeNull();
    expect(onClosed).toHaveBeenCalledTimes(1);
  });
});

describe('the body’s placeholder', () => {
  it('asks to "Take a note…" in an empty note', () => {
    openEditor(noteWith('note').id, {});
    const first = document.querySelector('.ed-body .ProseMirror > p')!;
    expect(first.classList.contains('is-editor-empty')).toBe(true);
    expect(first.getAttribute('data-placeholder')).toBe('Take a note…');
  });
});
