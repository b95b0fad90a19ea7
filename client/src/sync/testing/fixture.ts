/** A fresh client for each sync test: its own local database, empty working set, no engine. */
import * as Y from 'yjs';
import { afterEach, beforeEach, vi } from 'vitest';
import { REMOTE_ORIGIN } from '../../docs/origin';
import { createNote, type NoteOptions } from '../../model/create';
import type { NoteRecord } from '../../model/records';
import { flushSaves } from '../../model/saving';
import { setCurrentUser } from '../../model/user';
import { openStore } from '../../store/notesStore';
import { noteMap, notebookMap } from '../../store/workingSet';
import { loadCursor } from '../cursor';
import { setSyncHandlers } from '../engine/handlers';
import { isSyncRunning } from '../engine/run';
import { stopSync } from '../engine/start';
import type { NoteEntry } from '../wire';

let accounts = 0;

export const ME = { sub: 'me', name: 'Me', email: 'me@example.test', email_verified: true };

export async function freshClient(): Promise<void> {
  accounts += 1;
  stopSync();
  noteMap.clear();
  notebookMap.clear();
  setCurrentUser(ME);
  setSyncHandlers({
    invites: () => undefined,
    awareness: () => undefined,
    reminder: () => undefined,
  });
  await openStore(`sync-test-${accounts}`);
  await loadCursor();
}

/** Each test of the file on a fresh client, with the engine's timers faked. */
export function useFreshClient(): void {
  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    await freshClient();
  });
  afterEach(async () => {
    await closeClient();
    vi.useRealTimers();
  });
}

/** Stops the engine and lets the model's own timers fire, so no change batch stays open. */
export async function closeClient(): Promise<void> {
  stopSync();
  if (vi.isFakeTimers()) await vi.runOnlyPendingTimersAsync();
  await flushSaves().catch(() => undefined);
  vi.unstubAllGlobals();
}

/** A note with a title, as if the service had acknowledged all of it. */
export function syncedNote(title = 'Plans', options: NoteOptions = {}): NoteRecord {
  const note = createNote({ ...options, init: (doc) => doc.getText('title').insert(0, title) });
  note.known = true;
  note.dirty = 0;
  note.pf = {};
  note.pu = {};
  note.acked = Y.encodeStateVectorFromUpdate(note.state);
  return note;
}

export function docOf(state: Uint8Array): Y.Doc {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, state, REMOTE_ORIGIN);
  return doc;
}

export function titleOf(state: Uint8Array): string {
  return docOf(state).getText('title').toString();
}

/** Lets pending promise chains (store writes included) and a run in progress end. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20 || isSyncRunning(); i++) {
    if (i > 10_000) throw new Error('The sync run did not end.');
    await new Promise<void>((done) => setImmediate(done));
  }
}

/** A pull entry of Alice's, a note tagged "trip", with no updates unless given. */
export function noteEntry(id: string, extra: Partial<NoteEntry> = {}): NoteEntry {
  return {
    id,
    owner: 'alice',
    role: 'editor',
    created: '2024-05-01T10:00:00.000Z',
    people: [],
    bytes: 42,
    f: { kind: { v: 'note', t: 5 } },
    u: { tags: { v: ['trip'], t: 5 } },
    updates: [],
    ...extra,
  };
}
