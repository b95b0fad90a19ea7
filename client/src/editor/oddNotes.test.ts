import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { createNote } from '../model/create';
import type { NoteRecord, RegisterMap } from '../model/records';
import { setCurrentUser } from '../model/user';
import { noteMap } from '../store/workingSet';
import { oddDocuments, oddFields } from '../testing/oddNotes.mjs';
import { icon } from '../ui/icons';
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
}));

beforeEach(() => {
  setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.test', email_verified: true });
});

afterEach(() => {
  if (openEditorId()) document.querySelector<HTMLElement>('.editor-backdrop')?.click();
  noteMap.clear();
  document.body.replaceChildren();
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
