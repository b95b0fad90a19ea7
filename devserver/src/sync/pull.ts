import type { Db } from '../db.ts';
import { badRequest } from '../http/errors.ts';
import { notebookAudience, peopleOf, type Person } from './access.ts';
import { readFeed } from './feed.ts';
import { noteEntry, type NoteEntry } from './notes.ts';
import type { RegisterMap } from './registers.ts';
import { getNote, getNotebook, type NotebookRow, type Role } from './store.ts';

/** Feed rows per pull page. */
export const PAGE_SIZE = 200;

export interface NotebookEntry {
  id: string;
  owner: string;
  role: Role;
  people: Person[];
  f: RegisterMap;
}

export interface PullPage {
  notebooks: NotebookEntry[];
  notes: NoteEntry[];
  gone: string[];
  goneNotebooks: string[];
  invites: boolean;
  cursor: string;
  more: boolean;
}

export function parseCursor(value: string | null): number {
  if (value === null || !/^\d{1,15}$/.test(value)) {
    throw badRequest('"since" must be a cursor from an earlier pull ("0" at first).');
  }
  return Number(value);
}

export function notebookEntry(db: Db, nb: NotebookRow, sub: string): NotebookEntry | undefined {
  const audience = notebookAudience(db, nb);
  const role = audience.get(sub);
  if (!role) return undefined;
  return { id: nb.id, owner: nb.owner, role, people: peopleOf(db, audience, sub), f: nb.f };
}

/** One page of what changed for this person after the cursor. */
export function pull(db: Db, sub: string, since: number, pageSize = PAGE_SIZE): PullPage {
  const rows = readFeed(db, sub, since, pageSize + 1);
  const more = rows.length > pageSize;
  const page: PullPage = {
    notebooks: [],
    notes: [],
    gone: [],
    goneNotebooks: [],
    invites: false,
    cursor: String(since),
    more,
  };
  for (const row of rows.slice(0, pageSize)) {
    page.cursor = String(row.seq);
    if (row.kind === 'invites') {
      page.invites = true;
    } else if (row.kind === 'notebook') {
      const nb = getNotebook(db, row.id);
      const entry = nb && notebookEntry(db, nb, sub);
      if (entry) page.notebooks.push(entry);
      else page.goneNotebooks.push(row.id);
    } else {
      const note = getNote(db, row.id);
      // A person whose access began after the cursor has none of the document yet.
      const full = since === 0 || row.access_seq === null || row.access_seq > since;
      const entry = note && noteEntry(db, note, sub, full ? { full } : { full, since });
      if (entry) page.notes.push(entry);
      else page.gone.push(row.id);
    }
  }
  return page;
}
