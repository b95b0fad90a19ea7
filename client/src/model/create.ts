import * as Y from 'yjs';
import { putNotebook } from '../store/notesStore';
import { noteMap, notebookMap } from '../store/workingSet';
import { notifyChange } from './changes';
import { announceLocalChange } from './localChange';
import { computePreview } from './preview';
import type { FieldRegister, NoteRecord, NotebookRecord, RegisterMap } from './records';
import { saveNote } from './saving';
import { currentUser } from './user';

/** Options of a new note; everything not given takes its default. */
export interface NoteOptions {
  kind?: string;
  colour?: string;
  notebook?: string | null;
  binned?: boolean;
  pinned?: boolean;
  archived?: boolean;
  tags?: string[];
  /** Creation time in ms; also the note's first edited time. */
  created?: number;
  /** Fills the fresh document (title, body, items) before its first state is taken. */
  init?: (doc: Y.Doc) => void;
}

function registers(values: Record<string, unknown>, t: number): RegisterMap {
  const map: Record<string, FieldRegister> = {};
  for (const [name, v] of Object.entries(values)) map[name] = { v, t };
  return map;
}

/** Makes a note here: every field pending, so the first push sends it whole. */
export function createNote(options: NoteOptions = {}): NoteRecord {
  const id = crypto.randomUUID();
  const now = Date.now();
  const doc = new Y.Doc();
  try {
    options.init?.(doc);
    const f = registers(
      {
        kind: options.kind ?? 'note',
        colour: options.colour ?? 'default',
        notebook: options.notebook ?? null,
        binned: Boolean(options.binned),
      },
      now,
    );
    const u = registers(
      {
        pinned: Boolean(options.pinned),
        archived: Boolean(options.archived),
        tags: options.tags ?? [],
      },
      now,
    );
    const created = options.created ?? now;
    const note: NoteRecord = {
      id,
      owner: currentUser.sub,
      role: 'owner',
      created,
      edited: created,
      f,
      u,
      pf: { ...f },
      pu: { ...u },
      state: Y.encodeStateAsUpdate(doc),
      acked: new Uint8Array([0]),
      dirty: 1,
      preview: { title: '', text: '', items: [], files: [], search: '' },
      people: [],
      bytes: 0,
      known: false,
    };
    note.preview = computePreview(doc, note);
    noteMap.set(id, note);
    saveNote(note);
    notifyChange({ note: id });
    announceLocalChange();
    return note;
  } finally {
    doc.destroy();
  }
}

/** Makes a notebook here and writes it at once; a failed write leaves it pending in memory. */
export function createNotebook(name: string, stack = ''): NotebookRecord {
  const f = registers({ name, stack, sort: 0, deleted: false }, Date.now());
  const notebook: NotebookRecord = {
    id: crypto.randomUUID(),
    owner: currentUser.sub,
    role: 'owner',
    f,
    pf: { ...f },
    people: [],
    known: false,
  };
  notebookMap.set(notebook.id, notebook);
  putNotebook(notebook).catch(() => undefined);
  notifyChange({ notebook: notebook.id });
  announceLocalChange();
  return notebook;
}
