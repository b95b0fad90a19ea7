import type { Db } from '../db.ts';
import { newId } from '../secrets.ts';
import type { MemberRole } from '../sync/store.ts';

export type SharedKind = 'note' | 'notebook';

/** A row of the invites table: an invitation by e-mail address to a note or notebook. */
export interface InviteRow {
  id: string;
  kind: SharedKind;
  object_id: string;
  email: string;
  role: MemberRole;
  from_sub: string;
}

function memberTable(kind: SharedKind): { table: string; column: string } {
  return kind === 'note'
    ? { table: 'note_members', column: 'note_id' }
    : { table: 'notebook_members', column: 'notebook_id' };
}

export function setMember(
  db: Db,
  kind: SharedKind,
  id: string,
  sub: string,
  role: MemberRole,
): void {
  const { table, column } = memberTable(kind);
  db.prepare(
    `INSERT INTO ${table} (${column}, sub, role) VALUES (?, ?, ?)
     ON CONFLICT(${column}, sub) DO UPDATE SET role = excluded.role`,
  ).run(id, sub, role);
}

/** False when they were not a member. */
export function removeMember(db: Db, kind: SharedKind, id: string, sub: string): boolean {
  const { table, column } = memberTable(kind);
  return (
    db.prepare(`DELETE FROM ${table} WHERE ${column} = ? AND sub = ?`).run(id, sub).changes > 0
  );
}

/** The invitations still open for a note or notebook, oldest first. */
export function invitesFor(
  db: Db,
  kind: SharedKind,
  id: string,
): { id: string; email: string; role: MemberRole }[] {
  return db
    .prepare(
      'SELECT id, email, role FROM invites WHERE kind = ? AND object_id = ? ORDER BY created',
    )
    .all(kind, id) as { id: string; email: string; role: MemberRole }[];
}

/** Invites the address, or changes the role of its open invitation. */
export function saveInvite(
  db: Db,
  kind: SharedKind,
  id: string,
  email: string,
  role: MemberRole,
  fromSub: string,
): void {
  db.prepare(
    `INSERT INTO invites (id, kind, object_id, email, role, from_sub, created) VALUES (?, ?, ?, ?, ?, ?, ?)
     ON CONFLICT(kind, object_id, email) DO UPDATE SET role = excluded.role`,
  ).run(newId(), kind, id, email, role, fromSub, Date.now());
}

export function getInvite(db: Db, id: string): InviteRow | undefined {
  return db.prepare('SELECT * FROM invites WHERE id = ?').get(id) as InviteRow | undefined;
}

/** The invitations addressed to this address, oldest first. */
export function invitesTo(db: Db, email: string): InviteRow[] {
  return db
    .prepare('SELECT * FROM invites WHERE email = ? ORDER BY created')
    .all(email) as InviteRow[];
}

export function deleteInvite(db: Db, id: string): void {
  db.prepare('DELETE FROM invites WHERE id = ?').run(id);
}
