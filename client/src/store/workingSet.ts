import type { NoteRecord, NotebookRecord } from '../model/records';

/**
 * The in-memory working set: every note and notebook of the account, by id. Views, queries and
 * the sync engine read these maps, never the database. Insertion order is the display tie-break,
 * so `loadAll` fills them in ascending id order and later records are appended.
 */
export const noteMap = new Map<string, NoteRecord>();
export const notebookMap = new Map<string, NotebookRecord>();
