/** Small note records for list and card tests, made without documents. */
import type { NotePreview, NoteRecord, NotebookRecord, Person, Role } from '../../model/records';
import { emptyPreview } from '../../model/preview';
import { normalise } from '../../model/search';
import { noteMap, notebookMap } from '../../store/workingSet';

export interface NoteSketch {
  id?: string;
  preview?: Partial<NotePreview>;
  f?: Record<string, unknown>;
  u?: Record<string, unknown>;
  role?: Role;
  owner?: string;
  people?: Person[];
  edited?: number;
}

let made = 0;

/** A note in `noteMap` with the given preview and fields (stamped 1), owned by "me". */
export function sketchNote(sketch: NoteSketch = {}): NoteRecord {
  made += 1;
  const preview = { ...emptyPreview(), ...sketch.preview };
  preview.search ||= normalise(
    [preview.title, preview.text, ...preview.items.map((item) => item.text)].join(' '),
  );
  const registers = (values: Record<string, unknown>) =>
    Object.fromEntries(Object.entries(values).map(([name, v]) => [name, { v, t: 1 }]));
  const note: NoteRecord = {
    id: sketch.id ?? `note-${String(made).padStart(4, '0')}`,
    owner: sketch.owner ?? 'me',
    role: sketch.role ?? 'owner',
    created: 1,
    edited: sketch.edited ?? made,
    f: registers({ kind: 'note', colour: 'default', notebook: null, binned: false, ...sketch.f }),
    u: registers({ pinned: false, archived: false, tags: [], ...sketch.u }),
    pf: {},
    pu: {},
    state: new Uint8Array([0, 0]),
    acked: new Uint8Array([0]),
    dirty: 0,
    preview,
    people: sketch.people ?? [],
    bytes: 0,
    known: true,
  };
  noteMap.set(note.id, note);
  return note;
}

export function sketchNotebook(id: string, name: string, extra: Partial<NotebookRecord> = {}) {
  const notebook: NotebookRecord = {
    id,
    owner: 'me',
    role: 'owner',
    f: { name: { v: name, t: 1 }, stack: { v: '', t: 1 }, deleted: { v: false, t: 1 } },
    pf: {},
    people: [],
    known: true,
    ...extra,
  };
  notebookMap.set(id, notebook);
  return notebook;
}

export function person(sub: string, name: string, role: Role = 'editor', me = false): Person {
  return { sub, name, email: `${sub}@example.org`, role, me };
}

export const items = (texts: string, checked = false) =>
  texts.split(' ').map((text) => ({ text, checked, indent: 0 }));
