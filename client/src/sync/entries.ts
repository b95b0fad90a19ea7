/**
 * Taking in what the notes service tells about notes and notebooks: pull entries and whole
 * notes fetched again.
 */
import * as Y from 'yjs';
import { apiRequest } from '../account/apiRequest';
import { REMOTE_ORIGIN } from '../docs/origin';
import { applyRemoteUpdates, isNoteDocOpen, takeNewDocument } from '../docs/noteDocs';
import { emptyState, emptyStateVector } from '../docs/stateVector';
import { notifyChange } from '../model/changes';
import { computePreview, emptyPreview } from '../model/preview';
import type { NoteRecord, NotebookRecord } from '../model/records';
import { mergeRegisters } from '../model/registers';
import { saveNote } from '../model/saving';
import { putNotebook } from '../store/notesStore';
import { noteMap, notebookMap } from '../store/workingSet';
import { fromBase64 } from './base64';
import { holdEntry } from './heldEntries';
import type { ReadDocuments } from './takeIn/newDocuments';
import type { NoteEntry, NotebookEntry } from './wire';

/**
 * Notes fetched whole while an editor had their document open. Their stored state could not
 * be replaced under the editor, so they are fetched again once the document has closed.
 */
const refetchWhenClosed = new Set<string>();

/**
 * Merges a note entry into the note, or adds the note when the entry holds the whole document.
 * Answers false for a note that is not here and an entry that is not whole. With `save` false
 * the caller writes the note itself, as a pull page does with its notes. `read` holds documents
 * already read for notes new to this device (by the take-in worker), by note id.
 */
export function applyNoteEntry(entry: NoteEntry, save = true, read?: ReadDocuments): boolean {
  let note = noteMap.get(entry.id);
  let made = false;
  if (!note) {
    if (entry.full !== true) return false;
    note = newNoteFrom(entry);
    noteMap.set(note.id, note);
    made = true;
  }
  note.owner = entry.owner;
  note.role = entry.role;
  note.people = entry.people ?? [];
  note.bytes = entry.bytes ?? 0;
  note.known = true;
  // Pending registers go in last, so that no older copy can undo a set that has not been sent.
  note.f = mergeRegisters(mergeRegisters(note.f, entry.f ?? {}), note.pf);
  note.u = mergeRegisters(mergeRegisters(note.u, entry.u ?? {}), note.pu);
  // A document read beforehand was read from this very entry, for a note it makes.
  const document = made && !isNoteDocOpen(note.id) ? read?.get(note.id) : undefined;
  const updates = document ? [] : (entry.updates ?? []).map(fromBase64);
  if (document) {
    takeNewDocument(note, document);
  } else if (updates.length > 0) {
    applyRemoteUpdates(note, updates, entry.full === true);
  } else {
    // Only the fields changed: tags that changed elsewhere must become searchable.
    note.preview = { ...note.preview, search: searchTextOf(note) };
  }
  if (save) saveNote(note);
  notifyChange({ note: note.id });
  return true;
}

/**
 * Takes in a note entry as `applyNoteEntry` does; an entry that cannot be taken in is held as it
 * came (see heldEntries) while the note stays here as it was, a note new to this device not
 * made at all, and answers true: one note that this client cannot read must not stop the
 * others. `prepare` runs first and is undone with the rest, as fetching a note whole needs.
 */
export function takeInNoteEntry(
  entry: NoteEntry,
  save = true,
  read?: ReadDocuments,
  prepare?: (note: NoteRecord) => void,
): { held?: Promise<void>; applied: boolean } {
  const note = noteMap.get(entry.id);
  // Its own values, the state as it reads now included: any step may have replaced them.
  const before = note && { ...note };
  try {
    if (note) prepare?.(note);
    return { applied: applyNoteEntry(entry, save, read) };
  } catch (error) {
    if (note && before) {
      Object.assign(note, before);
      noteMap.set(note.id, note);
    } else noteMap.delete(entry.id);
    return { held: holdEntry(entry, error), applied: true };
  }
}

function newNoteFrom(entry: NoteEntry): NoteRecord {
  const created = Date.parse(entry.created);
  return {
    id: entry.id,
    owner: entry.owner,
    role: entry.role,
    created: Number.isFinite(created) ? created : Date.now(),
    edited: Date.now(),
    f: {},
    u: {},
    pf: {},
    pu: {},
    state: emptyState(),
    acked: emptyStateVector(),
    dirty: 0,
    preview: emptyPreview(),
    people: [],
    bytes: 0,
    known: true,
  };
}

function searchTextOf(note: NoteRecord): string {
  const doc = new Y.Doc();
  try {
    Y.applyUpdate(doc, note.state, REMOTE_ORIGIN);
    return computePreview(doc, note).search;
  } finally {
    doc.destroy();
  }
}

/**
 * Merges a notebook entry into the notebook, adding it when new. Answers the write, which the
 * caller may wait for; its failure is ignored.
 */
export function applyNotebookEntry(entry: NotebookEntry): Promise<void> {
  let notebook = notebookMap.get(entry.id);
  if (!notebook) {
    notebook = {
      id: entry.id,
      owner: entry.owner,
      role: entry.role,
      f: {},
      pf: {},
      people: [],
      known: true,
    } satisfies NotebookRecord;
    notebookMap.set(notebook.id, notebook);
  }
  notebook.owner = entry.owner;
  notebook.role = entry.role;
  notebook.people = entry.people ?? [];
  notebook.known = true;
  notebook.f = mergeRegisters(mergeRegisters(notebook.f, entry.f ?? {}), notebook.pf);
  notifyChange({ notebook: notebook.id });
  return putNotebook(notebook).catch(() => undefined);
}

/**
 * Replaces the note by the service's copy: its stored state, acknowledged vector and local
 * count start afresh, then the whole entry is applied (fields still merge by stamp). A failed
 * request changes nothing and fails with its error.
 */
export async function fetchNoteWhole(id: string): Promise<void> {
  const entry = await apiRequest<NoteEntry>('GET', `/api/notes/${encodeURIComponent(id)}`);
  const { held } = takeInNoteEntry({ ...entry, full: true }, true, undefined, (note) => {
    if (isNoteDocOpen(id)) {
      // The open document still holds the local content, and later edits in it build on that
      // content: replacing the state under it would leave those edits without their origins.
      // The service's copy is merged in now and the note fetched afresh after the editor closes.
      refetchWhenClosed.add(id);
    } else {
      refetchWhenClosed.delete(id);
      note.state = emptyState();
      note.acked = emptyStateVector();
    }
    note.dirty = 0;
  });
  await held;
}

/** Fetches again the notes whose whole fetch had to wait for their editor to close. */
export async function refetchClosedNotes(): Promise<void> {
  for (const id of [...refetchWhenClosed]) {
    if (isNoteDocOpen(id)) continue;
    if (!noteMap.has(id)) {
      refetchWhenClosed.delete(id);
      continue;
    }
    await fetchNoteWhole(id).catch(() => undefined);
  }
}
