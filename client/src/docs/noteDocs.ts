import * as Y from 'yjs';
import { notifyChange } from '../model/changes';
import { announceLocalChange } from '../model/localChange';
import { computePreview } from '../model/preview';
import type { NoteRecord } from '../model/records';
import { saveNote, saveNoteSoon } from '../model/saving';
import { noteMap } from '../store/workingSet';
import { appendLocalUpdate, settleState } from './localState';
import { applyChanges, readNewDocument, type NewDocument } from './newDocument';
import { REMOTE_ORIGIN } from './origin';
import { mergeStateVectors } from './stateVector';

/** Quiet time before an open note's preview follows a local edit. */
export const LOCAL_PREVIEW_DELAY_MS = 300;
/** Quiet time before an open note's preview follows an update from elsewhere. */
export const REMOTE_PREVIEW_DELAY_MS = 50;
/**
 * Longest an open note's preview lags behind its edits while they keep coming: the list behind
 * the editor follows, and what is saved, and survives a kill, is named and shown by it.
 */
export const PREVIEW_MAX_WAIT_MS = 1000;

interface OpenDoc {
  doc: Y.Doc;
  users: number;
  previewTimer: ReturnType<typeof setTimeout> | undefined;
  /** Set with the first update not yet in the preview; the preview follows by then at the latest. */
  previewDeadline: ReturnType<typeof setTimeout> | undefined;
  /** Records that took local updates from this document, settled when it closes. */
  touched: Set<NoteRecord>;
}

const openDocs = new Map<string, OpenDoc>();

/**
 * The note's live document, shared by every opener (editor, presence, `changeNote`). Each call
 * must be matched by one `releaseNoteDoc`.
 */
export function openNoteDoc(note: NoteRecord): Y.Doc {
  const open = openDocs.get(note.id);
  if (open) {
    open.users += 1;
    return open.doc;
  }
  const doc = new Y.Doc();
  Y.applyUpdate(doc, note.state, REMOTE_ORIGIN);
  const entry: OpenDoc = {
    doc,
    users: 1,
    previewTimer: undefined,
    previewDeadline: undefined,
    touched: new Set(),
  };
  doc.on('update', (update: Uint8Array, origin: unknown) => {
    onUpdate(note.id, entry, update, origin);
  });
  openDocs.set(note.id, entry);
  return doc;
}

/** True while some opener holds the note's document. */
export function isNoteDocOpen(id: string): boolean {
  return openDocs.has(id);
}

function onUpdate(id: string, entry: OpenDoc, update: Uint8Array, origin: unknown): void {
  const note = noteMap.get(id);
  // Deleted meanwhile: nothing to keep up to date.
  if (!note) return;
  const remote = origin === REMOTE_ORIGIN;
  if (!remote) {
    // Whoever applies remote updates folds them into the state itself.
    appendLocalUpdate(note, update);
    entry.touched.add(note);
    note.dirty += 1;
    note.edited = Date.now();
    saveNote(note);
    announceLocalChange();
  }
  const refresh = (): void => {
    stopPreviewTimers(entry);
    const current = noteMap.get(id);
    if (!current || openDocs.get(id) !== entry) return;
    refreshPreview(current, entry.doc);
  };
  clearTimeout(entry.previewTimer);
  entry.previewTimer = setTimeout(
    refresh,
    remote ? REMOTE_PREVIEW_DELAY_MS : LOCAL_PREVIEW_DELAY_MS,
  );
  entry.previewDeadline ??= setTimeout(refresh, PREVIEW_MAX_WAIT_MS);
}

function stopPreviewTimers(entry: OpenDoc): void {
  clearTimeout(entry.previewTimer);
  clearTimeout(entry.previewDeadline);
  entry.previewTimer = undefined;
  entry.previewDeadline = undefined;
}

/**
 * The preview follows the document, and the record is written at once with it: the edits it
 * follows may have been written already, and a kill before a later write would leave a note
 * whose title and text its card did not show.
 */
function refreshPreview(note: NoteRecord, doc: Y.Doc): void {
  note.preview = computePreview(doc, note);
  saveNoteSoon(note);
  notifyChange({ note: note.id });
}

/** Gives up one opening; the last one recomputes the preview and destroys the document. */
export function releaseNoteDoc(id: string): void {
  const entry = openDocs.get(id);
  if (!entry) return;
  entry.users -= 1;
  if (entry.users > 0) return;
  stopPreviewTimers(entry);
  const note = noteMap.get(id);
  if (note) refreshPreview(note, entry.doc);
  openDocs.delete(id);
  entry.doc.destroy();
  for (const record of entry.touched) settleState(record);
}

/**
 * Runs the change as one local transaction on the note's document, open or not. A change that
 * alters nothing leaves the note untouched.
 */
export function changeNote(note: NoteRecord, change: (doc: Y.Doc) => void): void {
  const open = openDocs.get(note.id);
  if (open) {
    // The update listener does the rest, as for any edit in the editor.
    open.doc.transact(() => change(open.doc));
    return;
  }
  const doc = new Y.Doc();
  try {
    Y.applyUpdate(doc, note.state, REMOTE_ORIGIN);
    const before = Y.encodeStateVector(doc);
    let changed = false;
    doc.on('update', () => {
      changed = true;
    });
    doc.transact(() => change(doc));
    if (!changed) return;
    // Only what the change added goes into the state.
    note.state = Y.mergeUpdates([note.state, Y.encodeStateAsUpdate(doc, before)]);
    note.dirty += 1;
    note.edited = Date.now();
    note.preview = computePreview(doc, note);
    saveNote(note);
    notifyChange({ note: note.id });
    announceLocalChange();
  } finally {
    doc.destroy();
  }
}

/** The update of a document that holds nothing: no structs, no deletions. */
const isEmptyDocument = (state: Uint8Array): boolean =>
  state.length === 2 && state[0] === 0 && state[1] === 0;

/**
 * Merges updates from the notes service into the note. The state keeps everything it held, so
 * local changes the service has not acknowledged survive. The caller saves and notifies.
 */
export function applyRemoteUpdates(note: NoteRecord, updates: Uint8Array[], full: boolean): void {
  if (updates.length === 0) return;
  const open = openDocs.get(note.id);
  const state = note.state;
  // A note new to this device: the service's copy is the whole of it, merged with nothing.
  if (isEmptyDocument(state) && !open) {
    takeNewDocument(note, readNewDocument(note.id, updates, note));
    return;
  }
  const merged = updates.length === 1 ? updates[0]! : Y.mergeUpdates(updates);
  let changed = false;
  if (open) changed = applyChanges(open.doc, merged);
  note.state =
    full && note.dirty === 0 ? Y.mergeUpdates([merged, state]) : Y.mergeUpdates([state, merged]);
  if (!open) {
    const doc = new Y.Doc({ guid: note.id });
    try {
      // In two steps, so that the second tells whether the service sent anything new.
      Y.applyUpdate(doc, state, REMOTE_ORIGIN);
      changed = applyChanges(doc, merged, () => {
        note.preview = computePreview(doc, note);
      });
    } finally {
      doc.destroy();
    }
  }
  // What the service sent counts as acknowledged.
  note.acked = mergeStateVectors(note.acked, Y.encodeStateVectorFromUpdate(merged));
  // Changed elsewhere, as for a new note.
  if (changed) note.edited = Date.now();
}

/**
 * Gives a note that holds nothing, and whose document is not open, the document read from the
 * service's copy of it.
 */
export function takeNewDocument(note: NoteRecord, read: NewDocument): void {
  note.state = read.state;
  note.preview = read.preview;
  // What the service sent counts as acknowledged.
  note.acked = mergeStateVectors(note.acked, read.vector);
  // Changed elsewhere: the note moves to the top of lists ordered by edited. The service also
  // hands back what this device sent itself; that moves nothing, or every push would stamp its
  // notes anew (an imported note would lose the time of its last change in the other program).
  if (read.changed) note.edited = Date.now();
}
