import type { Db } from '../db.ts';
import { readRegisters, type RegisterMap } from './registers.ts';

/** Rows of the notes and notebooks tables with their register maps read. */
export interface NoteRow {
  id: string;
  owner: string;
  created: number;
  f: RegisterMap;
  notebook: string | null;
  state: Uint8Array;
}

export interface NotebookRow {
  id: string;
  owner: string;
  created: number;
  f: RegisterMap;
}

export type MemberRole = 'editor' | 'viewer';
export type Role = 'owner' | MemberRole;

export function getNote(db: Db, id: string): NoteRow | undefined {
  const row = db.prepare('SELECT * FROM notes WHERE id = ?').get(id) as
    | {
        id: string;
        owner: string;
        created: number;
        fields: string;
        notebook: string | null;
        state: Buffer;
      }
    | undefined;
  if (!row) return undefined;
  return {
    id: row.id,
    owner: row.owner,
    created: row.created,
    f: readRegisters(row.fields),
    notebook: row.notebook,
    state: new Uint8Array(row.state),
  };
}

export function getNotebook(db: Db, id: string): NotebookRow | undefined {
  const row = db.prepare('SELECT * FROM notebooks WHERE id = ?').get(id) as
    { id: string; owner: string; created: number; fields: string } | undefined;
  return (
    row && { id: row.id, owner: row.owner, created: row.created, f: readRegisters(row.fields) }
  );
}

export function isNoteDeleted(db: Db, id: string): boolean {
  return db.prepare('SELECT 1 FROM deleted_notes WHERE id = ?').get(id) !== undefined;
}

export function notebookDeleted(nb: NotebookRow): boolean {
  return nb.f['deleted']?.v === true;
}

export function members(db: Db, kind: 'note' | 'notebook', id: string): Map<string, MemberRole> {
  const rows = db
    .prepare(
      kind === 'note'
        ? 'SELECT sub, role FROM note_members WHERE note_id = ?'
        : 'SELECT sub, role FROM notebook_members WHERE notebook_id = ?',
    )
    .all(id) as { sub: string; role: MemberRole }[];
  return new Map(rows.map((r) => [r.sub, r.role]));
}

export function notesOfNotebook(db: Db, notebookId: string): string[] {
  return (
    db.prepare('SELECT id FROM notes WHERE notebook = ?').all(notebookId) as { id: string }[]
  ).map((r) => r.id);
}

export function userFields(db: Db, noteId: string, sub: string): RegisterMap {
  const row = db
    .prepare('SELECT fields FROM note_user_fields WHERE note_id = ? AND sub = ?')
    .get(noteId, sub) as { fields: string } | undefined;
  return readRegisters(row?.fields);
}

export function saveUserFields(db: Db, noteId: string, sub: string, fields: RegisterMap): void {
  db.prepare(
    `INSERT INTO note_user_fields (note_id, sub, fields) VALUES (?, ?, ?)
     ON CONFLICT(note_id, sub) DO UPDATE SET fields = excluded.fields`,
  ).run(noteId, sub, JSON.stringify(fields));
}

/** The notebook a note's register names, when it names one by text. */
export function notebookOf(f: RegisterMap): string | null {
  const v = f['notebook']?.v;
  return typeof v === 'string' && v !== '' ? v : null;
}

export function saveNoteFields(db: Db, id: string, f: RegisterMap): void {
  db.prepare('UPDATE notes SET fields = ?, notebook = ? WHERE id = ?').run(
    JSON.stringify(f),
    notebookOf(f),
    id,
  );
}

export function saveNotebookFields(db: Db, id: string, f: RegisterMap): void {
  db.prepare('UPDATE notebooks SET fields = ? WHERE id = ?').run(JSON.stringify(f), id);
}
