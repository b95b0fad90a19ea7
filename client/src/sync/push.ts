/**
 * Sending what changed here: notebooks and notes with pending registers or content the service
 * has not acknowledged, in batches, keeping pending whatever changed while a batch was away.
 */
import * as Y from 'yjs';
import { ApiError } from '../account/apiError';
import { apiRequest } from '../account/apiRequest';
import { mergeStateVectors } from '../docs/stateVector';
import { deleteNoteLocally } from '../model/deleteNote';
import type { NoteRecord, NotebookRecord, RegisterMap } from '../model/records';
import { saveNote } from '../model/saving';
import { putNotebook } from '../store/notesStore';
import { noteMap, notebookMap } from '../store/workingSet';
import { toBase64 } from './base64';
import { takeBatch } from './batches';
import { syncHandlers } from './engine/handlers';
import { fetchNoteWhole } from './entries';
import { isEmptyMap, keepNewer } from './keepNewer';
import { markTooLarge, refusedAsTooLarge } from './noteLimit';
import type { PushBody, PushReply } from './wire';

/** A note as it was sent: the reply is judged against this, not against the note as it is now. */
interface NoteSnapshot {
  note: NoteRecord;
  dirty: number;
  state: Uint8Array;
  pf: RegisterMap;
  pu: RegisterMap;
}

interface NotebookSnapshot {
  notebook: NotebookRecord;
  pf: RegisterMap;
}

export function needsPush(note: NoteRecord): boolean {
  return !note.known || note.dirty !== 0 || !isEmptyMap(note.pf) || !isEmptyMap(note.pu);
}

function notebookNeedsPush(notebook: NotebookRecord): boolean {
  return !notebook.known || !isEmptyMap(notebook.pf);
}

/** Full maps for a record the service lacks, with the pending registers laid over them. */
function fieldsToSend(known: boolean, full: RegisterMap, pending: RegisterMap): RegisterMap {
  return known ? pending : { ...full, ...pending };
}

export async function push(): Promise<void> {
  const notebooks = [...notebookMap.values()].filter(notebookNeedsPush);
  const notes = [...noteMap.values()].filter((note) => needsPush(note) && !refusedAsTooLarge(note));
  if (notebooks.length === 0 && notes.length === 0) return;
  let withNotebooks = true;
  // After the service refused a batch as too large, its notes go one to a request.
  let alone = 0;
  // Notes are snapshotted batch by batch, so each batch sends them as they are when it leaves.
  while (withNotebooks || notes.length > 0) {
    // Notebooks sent again after a refused batch go on their own, before the notes one by one.
    const notebooksAlone = withNotebooks && alone > 0;
    const taken = notebooksAlone
      ? []
      : alone > 0
        ? notes.splice(0, 1)
        : takeBatch(notes, (note) => note.state.byteLength);
    if (!notebooksAlone && alone > 0) alone -= 1;
    const batch = taken.filter((note) => noteMap.get(note.id) === note);
    const sentNotebooks: NotebookSnapshot[] = withNotebooks
      ? notebooks.map((notebook) => ({ notebook, pf: notebook.pf }))
      : [];
    withNotebooks = false;
    const sentNotes: NoteSnapshot[] = batch.map((note) => ({
      note,
      dirty: note.dirty,
      state: note.state,
      pf: note.pf,
      pu: note.pu,
    }));
    if (sentNotebooks.length === 0 && sentNotes.length === 0) continue;
    let reply: PushReply;
    try {
      reply = await apiRequest<PushReply>('POST', '/api/sync', body(sentNotebooks, sentNotes));
    } catch (error) {
      if (!(error instanceof ApiError && error.status === 413) || sentNotes.length === 0)
        throw error;
      if (sentNotes.length === 1 && sentNotebooks.length === 0) {
        // This one note is more than the service takes: the others must not wait for it.
        markTooLarge(sentNotes[0]!.note, sentNotes[0]!);
        syncHandlers.tooLarge(sentNotes[0]!.note.id, error.message);
        continue;
      }
      // The batch as a whole was too large: the notebooks go again on their own, then each
      // note alone, so that only a note too large by itself is left behind.
      notes.unshift(...batch);
      alone += batch.length;
      withNotebooks = sentNotebooks.length > 0;
      continue;
    }
    checkReply(reply);
    await takeReply(reply, sentNotebooks, sentNotes);
  }
}

function body(notebooks: NotebookSnapshot[], notes: NoteSnapshot[]): PushBody {
  return {
    notebooks: notebooks.map(({ notebook, pf }) => ({
      id: notebook.id,
      f: fieldsToSend(notebook.known, notebook.f, pf),
    })),
    notes: notes.map(({ note, dirty, state, pf, pu }) => ({
      id: note.id,
      f: fieldsToSend(note.known, note.f, pf),
      u: fieldsToSend(note.known, note.u, pu),
      // Only what the service has not acknowledged; a note it lacks goes whole.
      updates: !note.known || dirty !== 0 ? [toBase64(Y.diffUpdate(state, note.acked))] : [],
    })),
  };
}

function checkReply(reply: PushReply): void {
  if (!Array.isArray(reply?.ok) || !Array.isArray(reply?.errors)) {
    throw new TypeError('The notes service answered the push without "ok" and "errors".');
  }
}

async function takeReply(
  reply: PushReply,
  notebooks: NotebookSnapshot[],
  notes: NoteSnapshot[],
): Promise<void> {
  const ok = new Set(reply.ok);
  for (const { notebook, pf } of notebooks) {
    if (!ok.has(notebook.id)) continue;
    notebook.known = true;
    notebook.pf = keepNewer(notebook.pf, pf);
    await putNotebook(notebook);
  }
  for (const sent of notes) {
    const { note } = sent;
    if (!ok.has(note.id) || noteMap.get(note.id) !== note) continue;
    note.known = true;
    note.acked = mergeStateVectors(note.acked, Y.encodeStateVectorFromUpdate(sent.state));
    // Edits made while the push was away keep the count above 0 and go in the next push.
    if (note.dirty === sent.dirty) note.dirty = 0;
    note.pf = keepNewer(note.pf, sent.pf);
    note.pu = keepNewer(note.pu, sent.pu);
    saveNote(note);
  }
  const sentIds = new Set(notes.map(({ note }) => note.id));
  for (const error of reply.errors) {
    if (!sentIds.has(error?.id)) continue;
    const note = noteMap.get(error.id);
    if (!note || (error.status !== 404 && error.status !== 403)) continue;
    // Refused for good: the service's copy, if it has one, takes the place of the changes.
    note.dirty = 0;
    note.pf = {};
    note.pu = {};
    saveNote(note);
    if (note.known) await fetchNoteWhole(note.id).catch(() => undefined);
    else await deleteNoteLocally(note.id);
  }
}
