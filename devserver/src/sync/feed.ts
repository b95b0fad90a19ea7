import { nextSeq, type Db } from '../db.ts';
import { userByEmail } from '../accounts/users.ts';
import { noteAudience, notebookAudience } from './access.ts';
import { getNote, getNotebook, notesOfNotebook } from './store.ts';

export type FeedKind = 'note' | 'notebook' | 'invites';

export interface FeedRow {
  kind: FeedKind;
  id: string;
  seq: number;
  access_seq: number | null;
}

/**
 * Marks a thing changed for everyone who has it now and everyone who had it at its last change
 * (they learn that it is gone). access_seq keeps when the current access began, so that a pull
 * from an older cursor knows to send the whole document.
 */
function bump(db: Db, kind: FeedKind, id: string, audience: Iterable<string>): string[] {
  const holders = new Set(audience);
  const earlier = db
    .prepare('SELECT sub, access_seq FROM feed WHERE kind = ? AND id = ?')
    .all(kind, id) as { sub: string; access_seq: number | null }[];
  const since = new Map(earlier.map((r) => [r.sub, r.access_seq]));
  const touched = new Set([
    ...holders,
    ...earlier.filter((r) => r.access_seq !== null).map((r) => r.sub),
  ]);
  const upsert = db.prepare(
    `INSERT INTO feed (sub, kind, id, seq, access_seq) VALUES (?, ?, ?, ?, ?)
     ON CONFLICT(sub, kind, id) DO UPDATE SET seq = excluded.seq, access_seq = excluded.access_seq`,
  );
  for (const sub of touched) {
    // One value per row, so that a page never ends inside a group of equal cursors.
    const seq = nextSeq(db);
    const access = holders.has(sub) ? (since.get(sub) ?? seq) : null;
    upsert.run(sub, kind, id, seq, access);
  }
  return [...touched];
}

/** After any change of a note; answers who should be told. */
export function bumpNote(db: Db, id: string): string[] {
  const note = getNote(db, id);
  return bump(db, 'note', id, note ? noteAudience(db, note).keys() : []);
}

/**
 * After a change of a notebook. When its people changed (members, or its deletion), its notes
 * changed too: their people, and who may see them.
 */
export function bumpNotebook(db: Db, id: string, peopleChanged = true): string[] {
  const nb = getNotebook(db, id);
  const told = new Set(bump(db, 'notebook', id, nb ? notebookAudience(db, nb).keys() : []));
  if (!peopleChanged) return [...told];
  for (const noteId of notesOfNotebook(db, id)) {
    for (const sub of bumpNote(db, noteId)) told.add(sub);
  }
  return [...told];
}

/** The invitations addressed to this e-mail changed. */
export function bumpInvites(db: Db, email: string): string[] {
  const user = userByEmail(db, email);
  if (!user) return [];
  return bump(db, 'invites', '', [user.sub]);
}

export function readFeed(db: Db, sub: string, since: number, limit: number): FeedRow[] {
  return db
    .prepare(
      'SELECT kind, id, seq, access_seq FROM feed WHERE sub = ? AND seq > ? ORDER BY seq LIMIT ?',
    )
    .all(sub, since, limit) as FeedRow[];
}

/** A change only one person sees (their own per-user fields). */
export function bumpNoteFor(db: Db, id: string, sub: string): void {
  const row = db
    .prepare("SELECT access_seq FROM feed WHERE sub = ? AND kind = 'note' AND id = ?")
    .get(sub, id) as { access_seq: number | null } | undefined;
  const seq = nextSeq(db);
  db.prepare(
    `INSERT INTO feed (sub, kind, id, seq, access_seq) VALUES (?, 'note', ?, ?, ?)
     ON CONFLICT(sub, kind, id) DO UPDATE SET seq = excluded.seq, access_seq = excluded.access_seq`,
  ).run(sub, id, seq, row?.access_seq ?? seq);
}
