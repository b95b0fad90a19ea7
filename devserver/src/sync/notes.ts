import { nextSeq, type Db } from '../db.ts';
import { newId } from '../secrets.ts';
import { noteAudience, peopleOf, type Person } from './access.ts';
import { mergeUpdates, toBase64 } from './docs.ts';
import { bumpInvites, bumpNote } from './feed.ts';
import type { RegisterMap } from './registers.ts';
import { notebookOf, userFields, type NoteRow, type Role } from './store.ts';

export interface NoteEntry {
  id: string;
  owner: string;
  role: Role;
  created: string;
  people: Person[];
  bytes: number;
  f: RegisterMap;
  u: RegisterMap;
  updates: string[];
  full: boolean;
}

export function insertNote(
  db: Db,
  id: string,
  owner: string,
  f: RegisterMap,
  state: Uint8Array,
): void {
  db.prepare(
    'INSERT INTO notes (id, owner, created, fields, notebook, state) VALUES (?, ?, ?, ?, ?, ?)',
  ).run(id, owner, Date.now(), JSON.stringify(f), notebookOf(f), state);
}

/**
 * Stores a note's new state, logs the update that made it (for pulls from older cursors) and
 * keeps the day's version: one version per day the note changes, the last state of that day.
 */
export function recordContent(db: Db, noteId: string, state: Uint8Array, update: Uint8Array): void {
  const now = Date.now();
  db.prepare('UPDATE notes SET state = ? WHERE id = ?').run(state, noteId);
  db.prepare('INSERT INTO note_updates (note_id, seq, data) VALUES (?, ?, ?)').run(
    noteId,
    nextSeq(db),
    update,
  );
  db.prepare(
    `INSERT INTO note_versions (id, note_id, day, at, state) VALUES (?, ?, ?, ?, ?)
     ON CONFLICT(note_id, day) DO UPDATE SET at = excluded.at, state = excluded.state`,
  ).run(newId(), noteId, new Date(now).toISOString().slice(0, 10), now, state);
}

function fileBytes(db: Db, noteId: string): number {
  const row = db
    .prepare('SELECT COALESCE(SUM(size), 0) AS n FROM files WHERE note_id = ?')
    .get(noteId) as { n: number };
  return row.n;
}

/** The updates logged after a cursor, merged into one (none when nothing came since). */
function updatesSince(db: Db, noteId: string, since: number): Uint8Array[] {
  const rows = db
    .prepare('SELECT data FROM note_updates WHERE note_id = ? AND seq > ? ORDER BY seq')
    .all(noteId, since) as { data: Buffer }[];
  if (rows.length === 0) return [];
  return [mergeUpdates(rows.map((r) => new Uint8Array(r.data)))];
}

/** A note as one person sees it; `since` (a cursor) limits the updates unless `full`. */
export function noteEntry(
  db: Db,
  note: NoteRow,
  sub: string,
  view: { full: true } | { full: false; since: number },
): NoteEntry | undefined {
  const audience = noteAudience(db, note);
  const role = audience.get(sub);
  if (!role) return undefined;
  const updates = view.full ? [note.state] : updatesSince(db, note.id, view.since);
  return {
    id: note.id,
    owner: note.owner,
    role,
    created: new Date(note.created).toISOString(),
    people: peopleOf(db, audience, sub),
    bytes: note.state.byteLength + fileBytes(db, note.id),
    f: note.f,
    u: userFields(db, note.id, sub),
    updates: updates.map(toBase64),
    full: view.full,
  };
}

/**
 * Deletes a note for everyone and remembers its id, so that a later push of it is answered 404.
 * Answers the ids of its files (their bytes are removed by the caller) and who should be told.
 */
export function deleteNote(db: Db, id: string): { fileIds: string[]; told: string[] } {
  const fileIds = (
    db.prepare('SELECT id FROM files WHERE note_id = ?').all(id) as { id: string }[]
  ).map((r) => r.id);
  const invited = db
    .prepare("SELECT email FROM invites WHERE kind = 'note' AND object_id = ?")
    .all(id) as { email: string }[];
  for (const table of [
    'note_user_fields',
    'note_members',
    'note_updates',
    'note_versions',
    'files',
  ]) {
    db.prepare(`DELETE FROM ${table} WHERE note_id = ?`).run(id);
  }
  db.prepare("DELETE FROM invites WHERE kind = 'note' AND object_id = ?").run(id);
  db.prepare('DELETE FROM reminders_fired WHERE note_id = ?').run(id);
  db.prepare('DELETE FROM notes WHERE id = ?').run(id);
  db.prepare('INSERT OR REPLACE INTO deleted_notes (id, deleted) VALUES (?, ?)').run(
    id,
    Date.now(),
  );
  const told = new Set(bumpNote(db, id));
  for (const { email } of invited) for (const sub of bumpInvites(db, email)) told.add(sub);
  return { fileIds, told: [...told] };
}
