import * as Y from 'yjs';
import { afterEach, describe, expect, it } from 'vitest';
import { createNote } from '../model/create';
import type { NoteRecord } from '../model/records';
import { noteMap } from '../store/workingSet';
import { toggleItem } from './toggleItem';

function item(text: string, checked = false): Y.Map<unknown> {
  const map = new Y.Map<unknown>();
  map.set('id', crypto.randomUUID());
  map.set('text', text);
  map.set('checked', checked);
  map.set('indent', 0);
  return map;
}

function checklist(...texts: string[]): NoteRecord {
  return createNote({
    kind: 'list',
    init: (doc) => doc.getArray('items').push(texts.map((text) => item(text))),
  });
}

/** The document's items as "text" or "text ✓", read from the stored state. */
function itemsOf(note: NoteRecord): string[] {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, note.state);
  return doc
    .getArray<Y.Map<unknown>>('items')
    .toArray()
    .map((map) => `${String(map.get('text'))}${map.get('checked') ? ' ✓' : ''}`);
}

/** Changes the document behind the preview's back, as an edit elsewhere does before the preview follows. */
function changeBehindPreview(note: NoteRecord, change: (items: Y.Array<unknown>) => void) {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, note.state);
  change(doc.getArray('items'));
  note.state = Y.encodeStateAsUpdate(doc);
}

afterEach(() => noteMap.clear());

describe('ticking an item on a card', () => {
  it('ticks the item and the preview follows', () => {
    const note = checklist('milk', 'eggs');
    toggleItem(note, 1);
    expect(itemsOf(note)).toEqual(['milk', 'eggs ✓']);
    expect(note.preview.items.map((shown) => shown.checked)).toEqual([false, true]);
    toggleItem(note, 1);
    expect(itemsOf(note)).toEqual(['milk', 'eggs']);
  });

  it('finds the shown item when the document moved on under a lagging preview', () => {
    const note = checklist('milk', 'eggs');
    changeBehindPreview(note, (items) => items.insert(0, [item('bread')]));
    toggleItem(note, 0);
    expect(itemsOf(note)).toEqual(['bread', 'milk ✓', 'eggs']);
  });

  it('tells equal items apart by their order', () => {
    const note = checklist('tea', 'milk', 'tea');
    changeBehindPreview(note, (items) => items.insert(0, [item('bread')]));
    toggleItem(note, 2);
    expect(itemsOf(note)).toEqual(['bread', 'tea', 'milk', 'tea ✓']);
  });

  it.each([
    ['the item was deleted elsewhere', (items: Y.Array<unknown>) => items.delete(1, 1), 1],
    [
      'the item was ticked elsewhere',
      (items: Y.Array<unknown>) => (items.get(1) as Y.Map<unknown>).set('checked', true),
      1,
    ],
    ['the position is past the preview', () => undefined, 5],
  ])('does nothing when %s', (_, change, position) => {
    const note = checklist('milk', 'eggs');
    changeBehindPreview(note, change);
    const before = itemsOf(note);
    const edited = note.edited;
    toggleItem(note, position);
    expect(itemsOf(note)).toEqual(before);
    expect(note.edited).toBe(edited);
  });
});

describe('a tick another client wrote as another value', () => {
  /** The stored "checked" of the first item. */
  function checkedOf(note: NoteRecord): unknown {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, note.state);
    return doc.getArray<Y.Map<unknown>>('items').get(0).get('checked');
  }

  it.each<[string, unknown]>([
    ['"yes"', 'yes'],
    ['1', 1],
    ['"true"', 'true'],
    ['{}', {}],
    ['a bad object', JSON.parse('{"toString":0,"valueOf":0}')],
  ])('shows %s open, and ticking it ticks it', (_, checked) => {
    const note = createNote({
      kind: 'list',
      init: (doc) => {
        const odd = item('milk');
        doc.getArray('items').push([odd]);
        odd.set('checked', checked);
      },
    });
    expect(note.preview.items[0]!.checked).toBe(false);
    toggleItem(note, 0);
    expect(checkedOf(note)).toBe(true);
    expect(note.preview.items[0]!.checked).toBe(true);
    toggleItem(note, 0);
    expect(checkedOf(note)).toBe(false);
  });
});
