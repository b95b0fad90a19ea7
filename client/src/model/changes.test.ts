import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  changesNoticed,
  holdChanges,
  notesChangedSince,
  NOTICES_KEPT,
  notifyChange,
  onNotesChanged,
  type ChangeNotice,
} from './changes';

describe('change notices', () => {
  let received: ChangeNotice[];
  let unsubscribe: () => void;
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    received = [];
    unsubscribe = onNotesChanged((change) => received.push(change));
  });
  afterEach(() => {
    unsubscribe();
    vi.runOnlyPendingTimers();
    vi.useRealTimers();
  });

  it.each<[string, ChangeNotice[], ChangeNotice]>([
    ['three changes to one note', [{ note: 'a' }, { note: 'a' }, { note: 'a' }], { note: 'a' }],
    ['one notebook', [{ notebook: 'b' }], { notebook: 'b' }],
    ['two notes', [{ note: 'a' }, { note: 'b' }], { all: true }],
    ['a note and a notebook', [{ note: 'a' }, { notebook: 'b' }], { all: true }],
    ['a note and everything', [{ note: 'a' }, { all: true }], { all: true }],
  ])('%s within one task reach the listener as one notice', (_case, changes, expected) => {
    for (const change of changes) notifyChange(change);
    expect(received).toEqual([]);
    vi.runAllTimers();
    expect(received).toEqual([expected]);
  });

  it('delivers a change made by a listener in a later delivery', () => {
    const stop = onNotesChanged((change) => {
      if ('note' in change && change.note === 'a') notifyChange({ note: 'b' });
    });
    notifyChange({ note: 'a' });
    vi.runOnlyPendingTimers();
    expect(received).toEqual([{ note: 'a' }]);
    vi.runOnlyPendingTimers();
    expect(received).toEqual([{ note: 'a' }, { note: 'b' }]);
    stop();
  });

  it('calls listeners in subscription order, once each, and not after unsubscribing', () => {
    const calls: string[] = [];
    const first = (): void => void calls.push('first');
    const stopFirst = onNotesChanged(first);
    onNotesChanged(first);
    const stopSecond = onNotesChanged(() => calls.push('second'));
    notifyChange({ all: true });
    vi.runAllTimers();
    expect(calls).toEqual(['first', 'second']);
    stopFirst();
    notifyChange({ all: true });
    vi.runAllTimers();
    expect(calls).toEqual(['first', 'second', 'second']);
    stopSecond();
  });

  it('holds changes over many tasks and delivers them as one notice at the last release', () => {
    const outer = holdChanges();
    notifyChange({ note: 'a' });
    vi.runAllTimers();
    const inner = holdChanges();
    notifyChange({ note: 'a' });
    inner();
    inner();
    vi.runAllTimers();
    expect(received).toEqual([]);
    notifyChange({ notebook: 'b' });
    outer();
    expect(received).toEqual([{ all: true }]);
    // Released: the next change goes as before, once its task has ended.
    notifyChange({ note: 'c' });
    expect(received).toEqual([{ all: true }]);
    vi.runAllTimers();
    expect(received).toEqual([{ all: true }, { note: 'c' }]);
  });

  it('delivers nothing at a release when nothing changed meanwhile', () => {
    holdChanges()();
    vi.runAllTimers();
    expect(received).toEqual([]);
  });

  it('still tells the other listeners when one throws, and reports the error', () => {
    const reported: unknown[] = [];
    vi.stubGlobal('reportError', (error: unknown) => reported.push(error));
    const stop = onNotesChanged(() => {
      throw new Error('broken view');
    });
    const after: ChangeNotice[] = [];
    const stopAfter = onNotesChanged((change) => after.push(change));
    notifyChange({ note: 'a' });
    vi.runOnlyPendingTimers();
    expect(received).toEqual([{ note: 'a' }]);
    expect(after).toEqual([{ note: 'a' }]);
    expect(reported).toEqual([new Error('broken view')]);
    stop();
    stopAfter();
    vi.unstubAllGlobals();
  });
});

describe('the notes changed since a count', () => {
  const notes = (count: number) => Array.from({ length: count }, (_, i) => ({ note: `n${i % 5}` }));
  it.each<[string, ChangeNotice[], string[] | null]>([
    ['no notice', [], []],
    ['notes, one of them twice', [{ note: 'a' }, { note: 'b' }, { note: 'a' }], ['a', 'b']],
    ['as many notices as are kept', notes(NOTICES_KEPT), ['n0', 'n1', 'n2', 'n3', 'n4']],
    ['one more than are kept', notes(NOTICES_KEPT + 1), null],
    ['a notebook among notes', [{ note: 'a' }, { notebook: 'b' }], null],
    ['everything', [{ all: true }, { note: 'a' }], null],
  ])('after %s', (_, notices, expected) => {
    // Past the first round of the kept notices, so that they wrap around.
    for (let i = 0; i < NOTICES_KEPT + 3; i++) notifyChange({ note: 'earlier' });
    const since = changesNoticed();
    for (const notice of notices) notifyChange(notice);
    const changed = notesChangedSince(since);
    expect(changed && [...changed].sort()).toEqual(expected);
  });

  it('knows nothing of counts it never answered', () => {
    expect(notesChangedSince(-1)).toBeNull();
    expect(notesChangedSince(changesNoticed() + 1)).toBeNull();
  });
});
