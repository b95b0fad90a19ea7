import { describe, expect, it } from 'vitest';
import type { NoteRecord } from '../../model/records';
import { isUnsynced, signOutQuestion } from './signOutQuestion';

describe('signOutQuestion', () => {
  it.each([
    [
      0,
      'Sign out? Your notes are removed from this device (they stay safe in your account).',
      false,
    ],
    [1, "1 note hasn't synced yet. If you sign out now, it will be lost. Sign out anyway?", true],
    [
      2,
      "2 notes haven't synced yet. If you sign out now, they will be lost. Sign out anyway?",
      true,
    ],
    [
      31,
      "31 notes haven't synced yet. If you sign out now, they will be lost. Sign out anyway?",
      true,
    ],
  ])('%i unsynced', (count, text, danger) => {
    expect(signOutQuestion(count)).toEqual({ text, danger });
  });
});

describe('isUnsynced', () => {
  const synced = { known: true, dirty: 0, pf: {}, pu: {} } as unknown as NoteRecord;
  const register = { v: true, t: 1 };
  it.each<[string, Partial<NoteRecord>, boolean]>([
    ['known, clean, nothing pending', {}, false],
    ['never sent', { known: false }, true],
    ['document changed', { dirty: 2 }, true],
    ['a shared field pending', { pf: { binned: register } }, true],
    ['a per-user field pending', { pu: { pinned: register } }, true],
  ])('%s: %j', (_case, change, expected) => {
    expect(isUnsynced({ ...synced, ...change })).toBe(expected);
  });
});
