// @vitest-environment node
import * as Y from 'yjs';
import { describe, expect, it } from 'vitest';
import { appendLocalUpdate, outstandingUpdates } from '../docs/localState';
import type { NoteRecord } from '../model/records';
import { COMPACT_BYTES_UP_TO, compactBytes } from './compactBytes';

function titled(title: string): Uint8Array {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, title);
  return Y.encodeStateAsUpdate(doc);
}

function noteWith(state: Uint8Array, acked = new Uint8Array([1, 7, 3])): NoteRecord {
  return { id: 'n', state, acked } as unknown as NoteRecord;
}

describe('compactBytes', () => {
  it.each([
    ['small', 40, true],
    ['at the limit', COMPACT_BYTES_UP_TO, true],
    ['over the limit', COMPACT_BYTES_UP_TO + 1, false],
  ])('copies a %s state, bytes and all, and a small acknowledged vector', (_case, size, copied) => {
    const state = Uint8Array.from({ length: size }, (_, i) => i % 251);
    const note = noteWith(state);
    const acked = note.acked;
    compactBytes(note);
    expect(note.state === state).toBe(!copied);
    expect(note.state).toEqual(Uint8Array.from({ length: size }, (_, i) => i % 251));
    expect(note.acked).not.toBe(acked);
    expect([...note.acked]).toEqual([1, 7, 3]);
  });

  it('leaves a state with local updates outstanding as it is, updates and all', () => {
    const base = titled('Plans');
    const note = noteWith(base);
    const doc = new Y.Doc();
    Y.applyUpdate(doc, base);
    const before = Y.encodeStateVector(doc);
    doc.getText('title').insert(5, ' for May');
    appendLocalUpdate(note, Y.encodeStateAsUpdate(doc, before));
    compactBytes(note);
    expect(outstandingUpdates(note)).toBe(1);
    const read = new Y.Doc();
    Y.applyUpdate(read, note.state);
    expect(read.getText('title').toString()).toBe('Plans for May');
  });
});
