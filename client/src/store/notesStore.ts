import { deleteDB, openDB, type DBSchema, type IDBPDatabase } from 'idb';
import type { NoteRecord, NotebookRecord } from '../model/records';
import { compactBytes } from './compactBytes';
import type { FileRecord } from './fileRecord';
import { noteMap, notebookMap } from './workingSet';

/**
 * The signed-in account's local database. Records are stored whole as structured clones, so
 * document states stay byte arrays and attachment contents stay Blobs.
 */

interface NotesDB extends DBSchema {
  notes: { key: string; value: NoteRecord };
  notebooks: { key: string; value: NotebookRecord };
  files: { key: string; value: FileRecord; indexes: { byNote: string } };
  kv: { key: string; value: unknown };
}

export type NotesDatabase = IDBPDatabase<NotesDB>;

export const NOT_OPEN_MESSAGE = "The notes store isn't open.";

let db: NotesDatabase | null = null;

/**
 * The open database was made by its opening and nothing has been put into "kv" since, so "kv"
 * holds nothing: a first start reads its cursor without a trip to the web view's storage, which
 * answers only once the script thread is free, after the first drawing of the page.
 */
let kvUnwritten = false;

/** The account's database name; the sub is used as given. */
export function databaseName(sub: string): string {
  return `marlix-notes-${sub}`;
}

function openDatabase(): NotesDatabase {
  if (!db) throw new Error(NOT_OPEN_MESSAGE);
  return db;
}

/** Closes the open database, if any, and opens the account's own, creating its stores when new. */
export async function openStore(sub: string): Promise<NotesDatabase> {
  closeOpenDatabase();
  let created = false;
  const opened = await openDB<NotesDB>(databaseName(sub), 1, {
    // Version 1 is the only version, so a new database is the only upgrade there is.
    upgrade(database) {
      created = true;
      database.createObjectStore('notes', { keyPath: 'id' });
      database.createObjectStore('notebooks', { keyPath: 'id' });
      database.createObjectStore('files', { keyPath: 'id' }).createIndex('byNote', 'noteId');
      database.createObjectStore('kv');
    },
  });
  // A second open may have finished while this one waited; the later call's database wins.
  closeOpenDatabase();
  db = opened;
  kvUnwritten = created;
  requestPersistence();
  return opened;
}

function closeOpenDatabase(): void {
  db?.close();
  db = null;
  kvUnwritten = false;
}

/** Closes and forgets the open database, if any; later operations fail as before `openStore`. */
export function closeStore(): void {
  closeOpenDatabase();
}

/** Asks the browser not to evict the notes under storage pressure; its answer changes nothing. */
function requestPersistence(): void {
  const storage = (globalThis.navigator as Navigator | undefined)?.storage;
  if (typeof storage?.persist !== 'function') return;
  try {
    storage.persist().catch(() => undefined);
  } catch {
    // Some web views throw synchronously outside a secure context.
  }
}

/**
 * Closes and forgets the open database, then deletes the account's database. Completes on
 * success, failure, or when another connection blocks the deletion (which then finishes once
 * that connection closes); none of these is reported. Needs no open database.
 */
export async function deleteStore(sub: string): Promise<void> {
  closeOpenDatabase();
  await new Promise<void>((resolve) => {
    try {
      deleteDB(databaseName(sub), { blocked: () => resolve() }).then(
        () => resolve(),
        () => resolve(),
      );
    } catch {
      resolve();
    }
  });
}

/**
 * Where `loadAll` splits the notes. Note ids are UUIDs, so the parts are about equal; an id of
 * any other form still falls in exactly one of them.
 */
const PART_BOUNDS = ['2', '4', '6', '8', 'a', 'c', 'e'];

/** Key ranges that together hold every key once, in ascending order. */
function partRanges(): IDBKeyRange[] {
  const last = PART_BOUNDS.length - 1;
  return [
    IDBKeyRange.upperBound(PART_BOUNDS[0], true),
    ...PART_BOUNDS.slice(1).map((bound, i) =>
      IDBKeyRange.bound(PART_BOUNDS[i], bound, false, true),
    ),
    IDBKeyRange.lowerBound(PART_BOUNDS[last]),
  ];
}

/** Replaces the working set with exactly the stored records, in ascending id order. */
export async function loadAll(): Promise<void> {
  const database = openDatabase();
  noteMap.clear();
  notebookMap.clear();
  // The notes are asked for in parts, all at once in one transaction: the web view hands each
  // part over as soon as it has read it, so turning one part into objects and putting them in
  // the map overlaps reading the next, where one request would do the two one after the other.
  // The parts come in the order they were asked for, which is ascending id order.
  const tx = database.transaction('notes');
  const noteParts = partRanges().map((range) => tx.store.getAll(range));
  const notebooks = database.getAll('notebooks');
  for (const part of [...noteParts, notebooks]) part.catch(() => undefined);
  try {
    for (const part of noteParts) {
      for (const note of await part) {
        compactBytes(note);
        noteMap.set(note.id, note);
      }
    }
    for (const notebook of await notebooks) notebookMap.set(notebook.id, notebook);
  } catch (failure) {
    noteMap.clear();
    notebookMap.clear();
    throw failure;
  }
}

export async function putNote(note: NoteRecord): Promise<void> {
  await openDatabase().put('notes', note);
}

/**
 * Writes many notes in one transaction, with one "kv" value beside them when given: all of
 * them, or none when it fails. Each transaction costs the web view milliseconds of its own, so
 * a page of pulled notes and the cursor after them are one write rather than two hundred.
 */
export async function putNotes(
  notes: readonly NoteRecord[],
  kv?: { key: string; value: unknown },
): Promise<void> {
  await (
    await beginPutNotes(notes, kv)
  ).committed;
}

/**
 * Begins `putNotes`'s transaction and completes once the web view has begun on it, with the
 * commit still to come. WebKit hands a transaction's requests to its storage process from a
 * task of its own: a caller that went on holding the script thread right after queueing them
 * would hold the whole write back as long, where it can go on beside the script.
 */
export async function beginPutNotes(
  notes: readonly NoteRecord[],
  kv?: { key: string; value: unknown },
): Promise<{ committed: Promise<void> }> {
  const tx = openDatabase().transaction(['notes', 'kv'], 'readwrite');
  if (kv) kvUnwritten = false;
  const noteStore = tx.objectStore('notes');
  const requests: Promise<unknown>[] = [];
  try {
    for (const note of notes) requests.push(noteStore.put(note));
    if (kv) requests.push(tx.objectStore('kv').put(kv.value, kv.key));
  } catch (error) {
    // A record that cannot be copied throws where it is put. Left alone, the transaction would
    // commit the notes put before it without the value beside them: none of them is stored.
    tx.abort();
    tx.done.catch(() => undefined);
    throw error;
  } finally {
    // A failed request fails the transaction, which the commit reports.
    for (const request of requests) request.catch(() => undefined);
  }
  // Nothing more goes in, so it is committed now, rather than once the script thread has taken
  // the answer to every request: a caller that goes on with other work would hold that up.
  tx.commit();
  await requests[0];
  // Copying the records into the store gave their byte arrays buffer objects of their own,
  // which the thousands of notes a first pull or an import writes would hold until the next
  // start.
  const committed = tx.done.then(() => notes.forEach(compactBytes));
  return { committed };
}

export async function removeNote(id: string): Promise<void> {
  await openDatabase().delete('notes', id);
}

export async function putNotebook(notebook: NotebookRecord): Promise<void> {
  await openDatabase().put('notebooks', notebook);
}

export async function removeNotebook(id: string): Promise<void> {
  await openDatabase().delete('notebooks', id);
}

export async function getFile(id: string): Promise<FileRecord | undefined> {
  return openDatabase().get('files', id);
}

export async function putFile(file: FileRecord): Promise<void> {
  await openDatabase().put('files', file);
}

export async function allFiles(): Promise<FileRecord[]> {
  return openDatabase().getAll('files');
}

/** Deletes every attachment record of the note in one transaction. */
export async function removeFilesOfNote(noteId: string): Promise<void> {
  const tx = openDatabase().transaction('files', 'readwrite');
  const committed = tx.done;
  try {
    const keys = await tx.store.index('byNote').getAllKeys(noteId);
    await Promise.all(keys.map((key) => tx.store.delete(key)));
  } catch (error) {
    committed.catch(() => undefined);
    throw error;
  }
  await committed;
}

export async function kvGet(key: string): Promise<unknown> {
  const database = openDatabase();
  return kvUnwritten ? undefined : database.get('kv', key);
}

export async function kvPut(key: string, value: unknown): Promise<void> {
  const database = openDatabase();
  kvUnwritten = false;
  await database.put('kv', value, key);
}
