import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { checklistEditor, ITEM_DRAG_TYPE, newItem, type ChecklistHandle } from './checklist';
import { placeChildren } from '../ui/placeChildren';

interface Row {
  text: string;
  checked?: boolean;
  indent?: number;
}

let mounted: ChecklistHandle | undefined;
let container: HTMLElement;

afterEach(() => {
  mounted?.destroy();
  mounted = undefined;
  container?.remove();
});

function docWith(rows: readonly Row[]): Y.Doc {
  const doc = new Y.Doc();
  doc.getArray('items').push(
    rows.map((row) => {
      const item = newItem(row.text, row.indent ?? 0);
      item.set('checked', row.checked ?? false);
      return item;
    }),
  );
  return doc;
}

function mount(doc: Y.Doc, readOnly = false): ChecklistHandle {
  container = document.createElement('div');
  document.body.append(container);
  mounted = checklistEditor(container, doc, readOnly);
  return mounted;
}

const items = (doc: Y.Doc) =>
  (doc.getArray('items').toJSON() as { text: string; checked: boolean; indent: number }[]).map(
    ({ text, checked, indent }) => ({ text, checked, indent }),
  );
const texts = (doc: Y.Doc) => items(doc).map((item) => item.text);
const fields = () => [...container.querySelectorAll<HTMLTextAreaElement>('textarea.item-text')];
const field = (index: number) => fields()[index]!;

function caretAt(target: HTMLTextAreaElement, start: number, end = start): void {
  target.focus();
  target.setSelectionRange(start, end);
}

function press(target: HTMLElement, key: string, shiftKey = false): boolean {
  const event = new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

function focusedItem(): { text: string; caret: number | null } | undefined {
  const active = document.activeElement;
  if (!(active instanceof HTMLTextAreaElement)) return undefined;
  return { text: active.value, caret: active.selectionStart };
}

describe('checklist keys', () => {
  it.each<{
    name: string;
    rows: Row[];
    at: [field: number, start: number, end?: number];
    key: string;
    shift?: boolean;
    after: Row[];
    focus?: { text: string; caret: number };
  }>([
    {
      name: 'Enter at the end adds an empty item after it',
      rows: [{ text: 'Milk' }, { text: 'Eggs' }],
      at: [0, 4],
      key: 'Enter',
      after: [{ text: 'Milk' }, { text: '' }, { text: 'Eggs' }],
      focus: { text: '', caret: 0 },
    },
    {
      name: 'Enter at the start moves the whole text to the new item',
      rows: [{ text: 'Milk' }],
      at: [0, 0],
      key: 'Enter',
      after: [{ text: '' }, { text: 'Milk' }],
      focus: { text: 'Milk', caret: 0 },
    },
    {
      name: 'Enter with a selection: the selection goes with the new item',
      rows: [{ text: 'Milk' }],
      at: [0, 1, 3],
      key: 'Enter',
      after: [{ text: 'M' }, { text: 'ilk' }],
      focus: { text: 'ilk', caret: 0 },
    },
    {
      name: 'Enter keeps the indent',
      rows: [{ text: 'Fruit' }, { text: 'Apples', indent: 1 }],
      at: [1, 6],
      key: 'Enter',
      after: [{ text: 'Fruit' }, { text: 'Apples', indent: 1 }, { text: '', indent: 1 }],
    },
    {
      name: 'Backspace at the start of an indented item only removes the indent',
      rows: [{ text: 'Fruit' }, { text: 'Apples', indent: 1 }],
      at: [1, 0],
      key: 'Backspace',
      after: [{ text: 'Fruit' }, { text: 'Apples' }],
    },
    {
      name: 'Backspace at the start of the first item does nothing',
      rows: [{ text: 'Milk' }, { text: 'Eggs' }],
      at: [0, 0],
      key: 'Backspace',
      after: [{ text: 'Milk' }, { text: 'Eggs' }],
    },
    {
      name: 'Backspace at the start joins with the item above, caret at the seam',
      rows: [{ text: 'Milk' }, { text: 'Eggs' }],
      at: [1, 0],
      key: 'Backspace',
      after: [{ text: 'MilkEggs' }],
      focus: { text: 'MilkEggs', caret: 4 },
    },
    {
      name: 'Backspace joins past a ticked item with the unticked one above',
      rows: [{ text: 'Milk' }, { text: 'Bread', checked: true }, { text: 'Eggs' }],
      at: [1, 0],
      key: 'Backspace',
      after: [{ text: 'MilkEggs' }, { text: 'Bread', checked: true }],
    },
    {
      name: 'Tab indents',
      rows: [{ text: 'Fruit' }, { text: 'Apples' }],
      at: [1, 2],
      key: 'Tab',
      after: [{ text: 'Fruit' }, { text: 'Apples', indent: 1 }],
      focus: { text: 'Apples', caret: 2 },
    },
    {
      name: 'Shift+Tab removes the indent',
      rows: [{ text: 'Fruit' }, { text: 'Apples', indent: 1 }],
      at: [1, 0],
      key: 'Tab',
      shift: true,
      after: [{ text: 'Fruit' }, { text: 'Apples' }],
    },
  ])('$name', ({ rows, at, key, shift, after, focus }) => {
    const doc = docWith(rows);
    mount(doc);
    caretAt(field(at[0]), at[1], at[2]);
    expect(press(field(at[0]), key, shift)).toBe(true);
    expect(items(doc)).toEqual(
      after.map((row) => ({
        text: row.text,
        checked: row.checked ?? false,
        indent: row.indent ?? 0,
      })),
    );
    if (focus) expect(focusedItem()).toEqual(focus);
  });

  it('leaves Backspace in the middle of a text to the field', () => {
    const doc = docWith([{ text: 'Milk' }, { text: 'Eggs' }]);
    mount(doc);
    caretAt(field(1), 2);
    expect(press(field(1), 'Backspace')).toBe(false);
    caretAt(field(1), 0, 2);
    expect(press(field(1), 'Backspace')).toBe(false);
    expect(texts(doc)).toEqual(['Milk', 'Eggs']);
  });

  it('moves between unticked rows with the arrows only at the ends of the text', () => {
    mount(docWith([{ text: 'Milk' }, { text: 'Eggs' }, { text: 'Done', checked: true }]));
    caretAt(field(1), 0);
    expect(press(field(1), 'ArrowUp')).toBe(true);
    expect(document.activeElement).toBe(field(0));
    caretAt(field(0), 2);
    expect(press(field(0), 'ArrowDown')).toBe(false);
    caretAt(field(0), 4);
    expect(press(field(0), 'ArrowDown')).toBe(true);
    expect(document.activeElement).toBe(field(1));
    // The last unticked row has no unticked row after it.
    caretAt(field(1), 4);
    expect(press(field(1), 'ArrowDown')).toBe(false);
  });

  it('changes nothing in a read-only list, which has no handles, delete or add buttons', () => {
    const doc = docWith([
      { text: 'Milk' },
      { text: 'Eggs', indent: 1 },
      { text: 'Tea', checked: true },
    ]);
    mount(doc, true);
    for (const key of ['Enter', 'Backspace', 'Tab']) {
      caretAt(field(1), 0);
      expect(press(field(1), key)).toBe(false);
    }
    expect(items(doc)).toEqual([
      { text: 'Milk', checked: false, indent: 0 },
      { text: 'Eggs', checked: false, indent: 1 },
      { text: 'Tea', checked: true, indent: 0 },
    ]);
    expect(container.querySelectorAll('.drag, .item-del, .add-item')).toHaveLength(0);
    expect(fields().every((text) => text.readOnly)).toBe(true);
    const boxes = [...container.querySelectorAll<HTMLInputElement>('.item-check')];
    expect(boxes.every((box) => box.disabled)).toBe(true);
  });
});

describe('checklist editing', () => {
  it('adds one empty item to an empty editable list, and none to a read-only one', () => {
    const editable = new Y.Doc();
    mount(editable);
    expect(texts(editable)).toEqual(['']);
    // Nothing is focused by the list itself: the panel decides.
    expect(document.activeElement).not.toBeInstanceOf(HTMLTextAreaElement);
    mounted!.destroy();
    container.remove();
    const readOnly = new Y.Doc();
    mount(readOnly, true);
    expect(texts(readOnly)).toEqual([]);
    expect(fields()).toHaveLength(0);
  });

  it('keeps the first pasted line as it is and adds the other non-blank lines trimmed', () => {
    const doc = docWith([{ text: 'x', indent: 1 }]);
    mount(doc);
    const text = field(0);
    caretAt(text, 1);
    text.value = ' a \n \nc ';
    text.dispatchEvent(new Event('input'));
    expect(items(doc)).toEqual([
      { text: ' a ', checked: false, indent: 1 },
      { text: 'c', checked: false, indent: 1 },
    ]);
  });

  it('does not rebuild the rows while typing within an item', () => {
    const doc = docWith([{ text: 'Mil' }]);
    mount(doc);
    const text = field(0);
    caretAt(text, 3);
    text.value = 'Milk';
    // A composition shows the text it is replacing as a selection; a rebuild would collapse it.
    text.setSelectionRange(3, 4);
    text.dispatchEvent(new Event('input'));
    expect(texts(doc)).toEqual(['Milk']);
    expect(field(0)).toBe(text);
    expect([text.selectionStart, text.selectionEnd]).toEqual([3, 4]);
  });

  it('rebuilds on a change from elsewhere and keeps the focus and caret, clamped', () => {
    const doc = docWith([{ text: 'Milk' }, { text: 'Eggs and ham' }]);
    mount(doc);
    caretAt(field(1), 9);
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    other.getArray<Y.Map<unknown>>('items').get(0).set('text', 'Oat milk');
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other), REMOTE_ORIGIN);
    expect(field(0).value).toBe('Oat milk');
    expect(focusedItem()).toEqual({ text: 'Eggs and ham', caret: 9 });
    other.getArray<Y.Map<unknown>>('items').get(1).set('text', 'Eggs');
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other), REMOTE_ORIGIN);
    expect(focusedItem()).toEqual({ text: 'Eggs', caret: 4 });
  });

  it.each([
    [1, '1 ticked item'],
    [2, '2 ticked items'],
  ])('with %i ticked the toggle reads "%s"', (count, label) => {
    const doc = docWith([{ text: 'Milk' }, { text: 'Eggs' }]);
    mount(doc);
    for (let index = 0; index < count; index += 1) {
      const box = container.querySelector<HTMLInputElement>('.item:not(.done) .item-check')!;
      box.checked = true;
      box.dispatchEvent(new Event('change'));
    }
    const toggle = container.querySelector<HTMLButtonElement>('.ticked-toggle')!;
    expect(toggle.textContent).toBe(label);
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    expect(container.querySelectorAll('.item.done')).toHaveLength(0);
    toggle.click();
    expect(container.querySelectorAll('.item.done')).toHaveLength(count);
    // Ticked rows have no handle.
    expect(container.querySelectorAll('.item.done .drag')).toHaveLength(0);
  });

  it('puts an item dropped on a ticked row before that item in the array', () => {
    const doc = docWith([{ text: 'A' }, { text: 'T', checked: true }, { text: 'B' }]);
    mount(doc);
    container.querySelector<HTMLButtonElement>('.ticked-toggle')!.click();
    const ids = (doc.getArray('items').toJSON() as { id: string }[]).map((item) => item.id);
    const data = new Map<string, string>([[ITEM_DRAG_TYPE, ids[2]!]]);
    const drop = new Event('drop', { bubbles: true, cancelable: true }) as DragEvent;
    Object.defineProperty(drop, 'dataTransfer', {
      value: { types: [...data.keys()], getData: (type: string) => data.get(type) ?? '' },
    });
    container.querySelector(`.item[data-row="${ids[1]}"]`)!.dispatchEvent(drop);
    expect(texts(doc)).toEqual(['A', 'B', 'T']);
    expect((doc.getArray('items').toJSON() as { id: string }[])[1]!.id).toBe(ids[2]);
    // Still among the unticked rows, after A.
    expect(fields().map((text) => text.value)).toEqual(['A', 'B', 'T']);
  });
});

describe('checklist moves on two devices', () => {
  function moveFirstToEnd(doc: Y.Doc): void {
    const list = doc.getArray<Y.Map<unknown>>('items');
    doc.transact(() => {
      const first = list.get(0);
      const copy = new Y.Map<unknown>();
      for (const [key, value] of first.entries()) copy.set(key, value);
      list.delete(0, 1);
      list.push([copy]);
    });
  }

  it('leaves one item per id after the same item was moved on both', () => {
    const here = docWith([{ text: 'A' }, { text: 'B' }, { text: 'C' }]);
    const there = new Y.Doc();
    Y.applyUpdate(there, Y.encodeStateAsUpdate(here));
    moveFirstToEnd(here);
    moveFirstToEnd(there);
    Y.applyUpdate(here, Y.encodeStateAsUpdate(there), REMOTE_ORIGIN);
    Y.applyUpdate(there, Y.encodeStateAsUpdate(here), REMOTE_ORIGIN);
    expect(texts(here)).toEqual(['B', 'C', 'A', 'A']);
    mount(here);
    expect(texts(here)).toEqual(['B', 'C', 'A']);
    // The other device, dropping the same copy, agrees once the repairs meet.
    const repairOnThere = checklistEditor(document.createElement('div'), there, false);
    Y.applyUpdate(here, Y.encodeStateAsUpdate(there), REMOTE_ORIGIN);
    Y.applyUpdate(there, Y.encodeStateAsUpdate(here), REMOTE_ORIGIN);
    repairOnThere.destroy();
    expect(texts(there)).toEqual(['B', 'C', 'A']);
    expect(texts(here)).toEqual(['B', 'C', 'A']);
  });

  it('deletes every copy of an id', () => {
    const doc = docWith([{ text: 'A' }, { text: 'B' }]);
    const list = doc.getArray<Y.Map<unknown>>('items');
    const copy = new Y.Map<unknown>();
    for (const [key, value] of list.get(0).entries()) copy.set(key, value);
    // A read-only mount neither repairs nor deletes, so add the copy and mount editable.
    list.push([copy]);
    mount(doc, true);
    expect(fields()).toHaveLength(2);
    mounted!.destroy();
    container.remove();
    mount(doc);
    container.querySelector<HTMLButtonElement>('.item-del')!.click();
    expect(texts(doc)).toEqual(['B']);
  });
});

describe('redrawing', () => {
  it('keeps the rows that still show the same values, so a tick touches one row', () => {
    const doc = docWith([{ text: 'A' }, { text: 'B' }, { text: 'C' }]);
    mount(doc);
    const [, b, c] = [...container.querySelectorAll('.item')];
    const box = container.querySelector<HTMLInputElement>('.item-check')!;
    box.checked = true;
    box.dispatchEvent(new Event('change'));
    const [first, second] = [...container.querySelectorAll('.item')];
    expect(first).toBe(b);
    expect(second).toBe(c);
  });

  const tick = (id: string, checked = true) => {
    const box = container.querySelector<HTMLInputElement>(`.item[data-row="${id}"] .item-check`)!;
    box.checked = checked;
    box.dispatchEvent(new Event('change'));
  };
  const rowsById = () =>
    new Map(
      [...container.querySelectorAll<HTMLElement>('.item')].map((row) => [row.dataset['row'], row]),
    );
  const ids = (doc: Y.Doc) =>
    (doc.getArray('items').toJSON() as { id: string }[]).map((item) => item.id);

  it('ticks in a long list move one row and leave the others, the focus and the caret', () => {
    const doc = docWith(Array.from({ length: 100 }, (_, index) => ({ text: `Item ${index}` })));
    mount(doc);
    const before = rowsById();
    // Typed into first, so its row shows a text the item has only since the last drawing.
    const typed = field(50);
    caretAt(typed, 6);
    typed.value = 'Item 5x0';
    typed.setSelectionRange(7, 7);
    typed.dispatchEvent(new Event('input'));
    const [first, , third] = ids(doc);
    tick(first!);
    tick(third!);
    const after = rowsById();
    expect(after.size).toBe(98);
    for (const [id, row] of after) expect(row).toBe(before.get(id));
    expect(document.activeElement).toBe(typed);
    expect([typed.value, typed.selectionStart]).toEqual(['Item 5x0', 7]);
    expect(container.querySelector('.ticked-toggle')!.textContent).toBe('2 ticked items');
    // Unticked again, the item comes back at its place in the array.
    container.querySelector<HTMLButtonElement>('.ticked-toggle')!.click();
    tick(third!, false);
    expect(
      fields()
        .slice(0, 3)
        .map((text) => text.value),
    ).toEqual(['Item 1', 'Item 2', 'Item 3']);
    expect(fields().at(-1)!.value).toBe('Item 0');
  });

  it('draws what another device changed after local ticks', () => {
    const doc = docWith(Array.from({ length: 60 }, (_, index) => ({ text: `Item ${index}` })));
    mount(doc);
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    const [first] = ids(doc);
    tick(first!);
    const theirs = other.getArray<Y.Map<unknown>>('items');
    other.transact(() => {
      theirs.get(40).set('text', 'Changed there');
      theirs.get(41).set('checked', true);
      theirs.get(42).set('indent', 1);
    });
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other), REMOTE_ORIGIN);
    const row = (index: number) => rowsById().get(ids(doc)[index]);
    expect(row(40)!.querySelector('textarea')!.value).toBe('Changed there');
    expect(row(41)).toBeUndefined();
    expect(row(42)!.classList.contains('indented')).toBe(true);
    expect(container.querySelector('.ticked-toggle')!.textContent).toBe('2 ticked items');
    expect(fields()).toHaveLength(58);
    // Then items added and removed there: the rows follow the array again.
    other.transact(() => {
      theirs.insert(10, [newItem('Added there')]);
      theirs.delete(21, 1);
    });
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other), REMOTE_ORIGIN);
    tick(ids(doc)[2]!);
    const shownTexts = fields().map((text) => text.value);
    expect(shownTexts).toHaveLength(57);
    expect(shownTexts.slice(7, 11)).toEqual(['Item 9', 'Added there', 'Item 10', 'Item 11']);
    expect(shownTexts).not.toContain('Item 20');
    expect(shownTexts).not.toContain('Item 2');
  });

  it.each([
    ['one moved to the end', 'abcd', 'bcda'],
    ['one moved to the front', 'abcd', 'dabc'],
    ['one removed and one added', 'abcd', 'abxd'],
    ['reversed', 'abcd', 'dcba'],
    ['from nothing', '', 'ab'],
  ])('places children: %s', (_, before, after) => {
    const made = new Map<string, HTMLElement>();
    const node = (name: string) => {
      if (!made.has(name)) made.set(name, Object.assign(document.createElement('i'), { id: name }));
      return made.get(name)!;
    };
    const parent = document.createElement('div');
    parent.append(...[...before].map(node));
    const kept = [...before].filter((name) => after.includes(name)).map(node);
    placeChildren(parent, [...after].map(node));
    expect([...parent.children].map((child) => child.id).join('')).toBe(after);
    // The nodes are the same ones, not copies.
    for (const child of kept) expect(parent.contains(child)).toBe(true);
  });
});

describe('items another client wrote', () => {
  /** Items as maps of the values given, without the ids the list would give them. */
  function docOf(...values: Record<string, unknown>[]): Y.Doc {
    const doc = new Y.Doc();
    doc.getArray('items').push(
      values.map((entry) => {
        const map = new Y.Map<unknown>();
        for (const [key, value] of Object.entries(entry)) map.set(key, value);
        return map;
      }),
    );
    return doc;
  }
  const ids = (doc: Y.Doc) =>
    doc
      .getArray('items')
      .toArray()
      .map((item) => (item instanceof Y.Map ? item.get('id') : 'not a map'));
  const boxes = () => [...container.querySelectorAll<HTMLInputElement>('.item-check')];
  const plain = (text: string) => ({ text, checked: false, indent: 0 });

  it.each<[string, () => void, Row[]]>([
    [
      'typing',
      () => {
        field(1).value = 'second!';
        field(1).dispatchEvent(new Event('input'));
      },
      [{ text: 'first' }, { text: 'second!' }],
    ],
    [
      'ticking',
      () => {
        boxes()[1]!.checked = true;
        boxes()[1]!.dispatchEvent(new Event('change'));
      },
      [{ text: 'first' }, { text: 'second', checked: true }],
    ],
    ['indenting', () => press(field(1), 'Tab'), [{ text: 'first' }, { text: 'second', indent: 1 }]],
    [
      'Enter at its end',
      () => {
        caretAt(field(1), 6);
        press(field(1), 'Enter');
      },
      [{ text: 'first' }, { text: 'second' }, { text: '' }],
    ],
  ])(
    'changes only the item without an id that is edited, by %s, and gives it an id',
    (_, edit, after) => {
      const doc = docOf(plain('first'), plain('second'));
      mount(doc);
      edit();
      expect(items(doc)).toEqual(after.map((row) => ({ checked: false, indent: 0, ...row })));
      const [first, second] = ids(doc);
      expect(first).toBeUndefined();
      expect(second).toEqual(expect.any(String));
      // The row shows what the item holds, under the id it now has.
      expect(fields().map((text) => text.value)).toEqual(
        after.filter((row) => !row.checked).map((row) => row.text),
      );
    },
  );

  it.each([
    [0, ['second']],
    [1, ['first']],
  ])('deletes only the item without an id whose button is pressed (%i)', (index, left) => {
    const doc = docOf(plain('first'), plain('second'));
    mount(doc);
    container.querySelectorAll<HTMLButtonElement>('.item-del')[index]!.click();
    expect(texts(doc)).toEqual(left);
  });

  it('joins an item without an id into the one above with Backspace', () => {
    const doc = docOf(plain('first'), plain('second'));
    mount(doc);
    caretAt(field(1), 0);
    press(field(1), 'Backspace');
    expect(texts(doc)).toEqual(['firstsecond']);
    expect(ids(doc)).toEqual([expect.any(String)]);
  });

  it('moves an item without an id, which keeps an id from then on', () => {
    const doc = docOf(plain('first'), plain('second'));
    mount(doc);
    const key = container.querySelectorAll<HTMLElement>('.item')[1]!.dataset['row']!;
    const data = { types: [ITEM_DRAG_TYPE], getData: () => key };
    const drop = new Event('drop', { cancelable: true }) as DragEvent;
    Object.defineProperty(drop, 'dataTransfer', { value: data });
    container.querySelector('.item')!.dispatchEvent(drop);
    expect(texts(doc)).toEqual(['second', 'first']);
    expect(ids(doc)).toEqual([key, undefined]);
  });

  it('keeps two items that share an id but hold other values, and tells them apart', () => {
    const doc = docOf({ id: 'x', ...plain('one') }, { id: 'x', ...plain('two') });
    mount(doc);
    expect(texts(doc)).toEqual(['one', 'two']);
    field(1).value = 'two!';
    field(1).dispatchEvent(new Event('input'));
    expect(texts(doc)).toEqual(['one', 'two!']);
    const [first, second] = ids(doc);
    expect(first).toBe('x');
    expect(second).not.toBe('x');
  });

  it('opens a list holding entries that are not maps, showing and changing only its items', () => {
    const doc = new Y.Doc();
    const list = doc.getArray<unknown>('items');
    list.push(['loose', 5, null]);
    list.push([newItem('kept')]);
    mount(doc);
    expect(fields().map((text) => text.value)).toEqual(['kept']);
    field(0).value = 'kept!';
    field(0).dispatchEvent(new Event('input'));
    caretAt(field(0), 5);
    press(field(0), 'Enter');
    expect(list.toArray().slice(0, 3)).toEqual(['loose', 5, null]);
    expect(fields().map((text) => text.value)).toEqual(['kept!', '']);
  });

  it('shows values of the wrong type as the empty text, no indent and unticked, and ticks them', () => {
    const bad = JSON.parse('{"toString":0,"valueOf":0}');
    const doc = docOf({ id: 'a', text: bad, checked: 'yes', indent: bad });
    mount(doc);
    expect(fields().map((text) => text.value)).toEqual(['']);
    expect(container.querySelector('.item')!.className).toBe('item');
    boxes()[0]!.checked = true;
    boxes()[0]!.dispatchEvent(new Event('change'));
    expect(doc.getArray<Y.Map<unknown>>('items').get(0).get('checked')).toBe(true);
  });
});

describe('checklist add button and drags', () => {
  const idsOf = (doc: Y.Doc) =>
    (doc.getArray('items').toJSON() as { id: string }[]).map((item) => item.id);
  const row = (id: string) => container.querySelector<HTMLElement>(`.item[data-row="${id}"]`)!;

  /** A drag event carrying `data`, as the page's drag and drop hands it over. */
  function dragEvent(type: string, data: Map<string, string>): DragEvent & { effect: string } {
    const event = new Event(type, { bubbles: true, cancelable: true }) as DragEvent & {
      effect: string;
    };
    const transfer = {
      get types() {
        return [...data.keys()];
      },
      getData: (kind: string) => data.get(kind) ?? '',
      setData: (kind: string, value: string) => data.set(kind, value),
      set effectAllowed(value: string) {
        event.effect = value;
      },
    };
    Object.defineProperty(event, 'dataTransfer', { value: transfer });
    return event;
  }

  it('adds an empty item at the end with "List item" and puts the caret in it', () => {
    const doc = docWith([{ text: 'Milk' }, { text: 'Eggs', indent: 1 }]);
    mount(doc);
    const add = container.querySelector<HTMLButtonElement>('.add-item')!;
    expect(add.textContent).toBe('List item');
    add.click();
    expect(items(doc)).toEqual([
      { text: 'Milk', checked: false, indent: 0 },
      { text: 'Eggs', checked: false, indent: 1 },
      { text: '', checked: false, indent: 0 },
    ]);
    expect(document.activeElement).toBe(field(2));
    expect(focusedItem()).toEqual({ text: '', caret: 0 });
  });

  it('hands the dragged item’s id over at the drag start and marks its row while it moves', () => {
    const doc = docWith([{ text: 'A' }, { text: 'B' }]);
    mount(doc);
    const id = idsOf(doc)[1]!;
    const data = new Map<string, string>();
    const start = dragEvent('dragstart', data);
    row(id).querySelector('.drag')!.dispatchEvent(start);
    expect(Object.fromEntries(data)).toEqual({ [ITEM_DRAG_TYPE]: id });
    expect(start.effect).toBe('move');
    expect(row(id).classList.contains('dragging')).toBe(true);
    row(id).querySelector('.drag')!.dispatchEvent(dragEvent('dragend', data));
    expect(row(id).classList.contains('dragging')).toBe(false);
  });

  it('leaves a row dropped on itself where it is, changing nothing', () => {
    const doc = docWith([{ text: 'A' }, { text: 'B' }, { text: 'C' }]);
    mount(doc);
    const ids = idsOf(doc);
    const updates: Uint8Array[] = [];
    doc.on('update', (update: Uint8Array) => updates.push(update));
    const drop = dragEvent('drop', new Map([[ITEM_DRAG_TYPE, ids[1]!]]));
    row(ids[1]!).dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(true);
    expect(idsOf(doc)).toEqual(ids);
    expect(updates).toEqual([]);
    expect(fields().map((text) => text.value)).toEqual(['A', 'B', 'C']);
  });
});
