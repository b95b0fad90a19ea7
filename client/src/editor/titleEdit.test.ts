import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { applyTitleEdit } from './titleEdit';

/** One change to the title: units deleted at a position, or text inserted there. */
type Step = ['delete', number, number] | ['insert', number, string];

function edited(old: string, next: string): { steps: Step[]; title: string } {
  const doc = new Y.Doc();
  const title = doc.getText('title');
  title.insert(0, old);
  const steps: Step[] = [];
  const transactions = vi.fn();
  doc.on('afterTransaction', transactions);
  const del = title.delete.bind(title);
  const ins = title.insert.bind(title);
  vi.spyOn(title, 'delete').mockImplementation((at, length) => {
    steps.push(['delete', at, length]);
    del(at, length);
  });
  vi.spyOn(title, 'insert').mockImplementation((at, text) => {
    steps.push(['insert', at, text]);
    ins(at, text);
  });
  applyTitleEdit(doc, title, next);
  expect(transactions).toHaveBeenCalledTimes(1);
  // Through an update, as another device sees it.
  const other = new Y.Doc();
  Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
  expect(other.getText('title').toString()).toBe(next);
  return { steps, title: title.toString() };
}

describe('applyTitleEdit', () => {
  it.each<[string, string, string, Step[]]>([
    ['typing between two characters', 'ac', 'abc', [['insert', 1, 'b']]],
    [
      'changing the middle of three',
      'abc',
      'axc',
      [
        ['delete', 1, 1],
        ['insert', 1, 'x'],
      ],
    ],
    ['a third equal character: the prefix wins', 'aa', 'aaa', [['insert', 2, 'a']]],
    ['typing at the end', 'Shop', 'Shopping', [['insert', 4, 'ping']]],
    ['clearing', 'abc', '', [['delete', 0, 3]]],
    // 😀 and 😃 share their high surrogate; cutting between the halves would store U+FFFD.
    [
      'one emoji for another',
      '😀',
      '😃',
      [
        ['delete', 0, 2],
        ['insert', 0, '😃'],
      ],
    ],
    [
      'an emoji inside text',
      'a😀b',
      'a😃b',
      [
        ['delete', 1, 2],
        ['insert', 1, '😃'],
      ],
    ],
    // 🙈 (D83D DE48) and 𝙈 (D835 DE48) share their low surrogate.
    [
      'same low surrogate',
      '\u{1F648}',
      '\u{1D648}',
      [
        ['delete', 0, 2],
        ['insert', 0, '\u{1D648}'],
      ],
    ],
    ['an emoji after an emoji', '😀', '😀😀', [['insert', 2, '😀']]],
    // Combining marks are characters of their own: adding one is one insertion.
    ['a combining mark', 'cafe', 'cafe\u0301', [['insert', 4, '\u0301']]],
    [
      'changing a combining mark',
      'e\u0301x',
      'e\u0300x',
      [
        ['delete', 1, 1],
        ['insert', 1, '\u0300'],
      ],
    ],
  ])('%s', (_, old, next, steps) => {
    const result = edited(old, next);
    expect(result.title).toBe(next);
    expect(result.title).not.toContain('\uFFFD');
    expect(result.steps).toEqual(steps);
  });

  it('changes nothing when the text is the same', () => {
    const doc = new Y.Doc();
    const title = doc.getText('title');
    title.insert(0, 'Same');
    let updates = 0;
    doc.on('update', () => (updates += 1));
    applyTitleEdit(doc, title, 'Same');
    expect(updates).toBe(0);
  });

  it('keeps what another device typed elsewhere in the title meanwhile', () => {
    const here = new Y.Doc();
    const there = new Y.Doc();
    here.getText('title').insert(0, 'Groceries');
    Y.applyUpdate(there, Y.encodeStateAsUpdate(here));
    applyTitleEdit(here, here.getText('title'), 'Groceries today');
    applyTitleEdit(there, there.getText('title'), 'My Groceries');
    Y.applyUpdate(here, Y.encodeStateAsUpdate(there));
    Y.applyUpdate(there, Y.encodeStateAsUpdate(here));
    expect(here.getText('title').toString()).toBe('My Groceries today');
    expect(there.getText('title').toString()).toBe('My Groceries today');
  });
});
