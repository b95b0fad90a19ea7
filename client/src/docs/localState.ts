import * as Y from 'yjs';
import type { NoteRecord } from '../model/records';

/**
 * Local updates of an open note, kept beside its stored state until someone reads `state`.
 *
 * Merging every keystroke into the whole state costs time in proportion to the note, which makes
 * typing a long note quadratic. Instead the record's `state` becomes an accessor while updates
 * are outstanding: appending is cheap, and any read (save, flush, sync, clone into the store,
 * release) first folds the outstanding updates in, so every reader sees every local change.
 * The updates live on the record, not in the document, so destroying the document loses nothing.
 */

interface Run {
  update: Uint8Array;
  count: number;
}

interface Outstanding {
  base: Uint8Array;
  /** Runs of merged updates, sizes strictly falling: a binary counter over the updates. */
  runs: Run[];
}

const outstanding = new WeakMap<NoteRecord, Outstanding>();

/** Adds a local update to the note's state; the record reads as if it had been merged at once. */
export function appendLocalUpdate(note: NoteRecord, update: Uint8Array): void {
  let entry = outstanding.get(note);
  if (!entry) {
    entry = { base: note.state, runs: [] };
    outstanding.set(note, entry);
    defineLazyState(note, entry);
  }
  // Merging equal runs keeps their number logarithmic between reads without touching the base.
  let run: Run = { update, count: 1 };
  for (let last = entry.runs.at(-1); last && last.count === run.count; last = entry.runs.at(-1)) {
    entry.runs.pop();
    run = { update: Y.mergeUpdates([last.update, run.update]), count: last.count + run.count };
  }
  entry.runs.push(run);
}

/** Folds what is outstanding and turns `state` back into a plain property. */
export function settleState(note: NoteRecord): void {
  const entry = outstanding.get(note);
  if (!entry) return;
  const state = fold(entry);
  outstanding.delete(note);
  Object.defineProperty(note, 'state', {
    value: state,
    writable: true,
    enumerable: true,
    configurable: true,
  });
}

/** Number of local updates not yet merged into the state; for tests and benchmarks. */
export function outstandingUpdates(note: NoteRecord): number {
  return outstanding.get(note)?.runs.reduce((sum, run) => sum + run.count, 0) ?? 0;
}

function fold(entry: Outstanding): Uint8Array {
  if (entry.runs.length > 0) {
    entry.base = Y.mergeUpdates([entry.base, ...entry.runs.map((run) => run.update)]);
    entry.runs = [];
  }
  return entry.base;
}

function defineLazyState(note: NoteRecord, entry: Outstanding): void {
  // Enumerable, so that structured clones, spreads and copies see the folded bytes.
  Object.defineProperty(note, 'state', {
    enumerable: true,
    configurable: true,
    get: () => fold(entry),
    // Assigning a state replaces it whole, outstanding updates included, as with a plain field.
    set: (state: Uint8Array) => {
      entry.base = state;
      entry.runs = [];
    },
  });
}
