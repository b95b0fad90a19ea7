import type { Db } from '../db.ts';
import { getUser } from '../accounts/users.ts';
import {
  getNotebook,
  members,
  notebookDeleted,
  type NotebookRow,
  type NoteRow,
  type Role,
} from './store.ts';

const RANK: Record<Role, number> = { viewer: 1, editor: 2, owner: 3 };

function better(a: Role | undefined, b: Role): Role {
  return a && RANK[a] >= RANK[b] ? a : b;
}

/** Who has a notebook: its owner, and its members while it is not deleted. */
export function notebookAudience(db: Db, nb: NotebookRow): Map<string, Role> {
  const audience = new Map<string, Role>([[nb.owner, 'owner']]);
  if (notebookDeleted(nb)) return audience;
  for (const [sub, role] of members(db, 'notebook', nb.id)) audience.set(sub, role);
  return audience;
}

/**
 * Who has a note: its owner, its own members, and the people of its notebook. A notebook passes
 * its people on only when the note's owner may add notes to it (its owner or an editor), so a
 * note cannot be pushed into somebody else's notebook uninvited.
 */
export function noteAudience(db: Db, note: NoteRow): Map<string, Role> {
  const audience = new Map<string, Role>();
  if (note.notebook) {
    const nb = getNotebook(db, note.notebook);
    if (nb) {
      const fromNotebook = notebookAudience(db, nb);
      const ownerRole = fromNotebook.get(note.owner);
      if (ownerRole === 'owner' || ownerRole === 'editor') {
        for (const [sub, role] of fromNotebook) {
          // The notebook's owner edits the notes that others add to it.
          audience.set(sub, role === 'owner' ? 'editor' : role);
        }
      }
    }
  }
  for (const [sub, role] of members(db, 'note', note.id)) {
    audience.set(sub, better(audience.get(sub), role));
  }
  audience.set(note.owner, 'owner');
  return audience;
}

export function noteRole(db: Db, note: NoteRow, sub: string): Role | undefined {
  return noteAudience(db, note).get(sub);
}

export function notebookRole(db: Db, nb: NotebookRow, sub: string): Role | undefined {
  return notebookAudience(db, nb).get(sub);
}

export interface Person {
  sub: string;
  name: string;
  email: string;
  role: Role;
  me: boolean;
}

/** Everyone who has the thing, the owner first; empty when nobody but the owner has it. */
export function peopleOf(db: Db, audience: Map<string, Role>, me: string): Person[] {
  if (audience.size < 2) return [];
  const people: Person[] = [];
  for (const [sub, role] of audience) {
    const user = getUser(db, sub);
    people.push({ sub, name: user?.name ?? '', email: user?.email ?? '', role, me: sub === me });
  }
  return people.sort((a, b) => RANK[b.role] - RANK[a.role] || a.name.localeCompare(b.name));
}
