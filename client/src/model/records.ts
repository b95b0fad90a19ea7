/**
 * The records that the client keeps for notes and notebooks. They are plain objects shared by
 * the views, the editors and the sync engine; every change goes through the note model so that
 * saving, change notices and sync follow.
 */

/** A last-writer-wins field: value and stamp (ms since the epoch). */
export interface FieldRegister<V = unknown> {
  v: V;
  t: number;
}

/** Field name to register. Never changed in place: a setter replaces the whole map. */
export type RegisterMap = Readonly<Record<string, FieldRegister>>;

export type Role = 'owner' | 'editor' | 'viewer';

/** Someone who has a note or notebook, as the notes service last told. */
export interface Person {
  sub: string;
  name: string;
  email: string;
  role: Role;
  /** True for the signed-in user. */
  me: boolean;
}

/** The value of a note's shared field "reminder". */
export interface ReminderValue {
  /** ISO 8601 time. */
  at: string;
  repeat: 'none' | 'daily' | 'weekly' | 'monthly' | 'yearly';
}

export interface PreviewItem {
  text: string;
  checked: boolean;
  indent: number;
}

export interface PreviewFile {
  id: string;
  name: string;
  mime: string;
}

/** Plain-text digest of a note's document, read by lists, cards, reminders and search. */
export interface NotePreview {
  title: string;
  /** Body as plain text, cut to its first 3,000 UTF-16 code units. */
  text: string;
  /** The first 200 checklist items. */
  items: PreviewItem[];
  /** Every attachment of the body, in document order. */
  files: PreviewFile[];
  /** Normalised text of the whole note, uncut. */
  search: string;
}

export interface NoteRecord {
  id: string;
  owner: string;
  role: Role;
  created: number;
  edited: number;
  /** Shared fields: kind, colour, notebook, binned, reminder. */
  f: RegisterMap;
  /** Per-user fields: pinned, archived, tags. */
  u: RegisterMap;
  /** Shared registers changed here and not yet acknowledged. */
  pf: RegisterMap;
  /** Per-user registers not yet acknowledged. */
  pu: RegisterMap;
  /** The whole note document as one Yjs v1 update. */
  state: Uint8Array;
  /** Yjs v1 state vector of what the notes service has acknowledged. */
  acked: Uint8Array;
  /** Local document changes since the last acknowledged push. */
  dirty: number;
  preview: NotePreview;
  people: Person[];
  bytes: number;
  known: boolean;
}

export interface NotebookRecord {
  id: string;
  owner: string;
  role: Role;
  /** name, stack, sort, deleted. */
  f: RegisterMap;
  pf: RegisterMap;
  people: Person[];
  known: boolean;
}
