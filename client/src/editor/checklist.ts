/**
 * The checklist of a note of kind "list": one row per item of the document's "items" array,
 * unticked first in their stored order, then (behind a toggle) the ticked ones. Keys, paste,
 * ticks and drags become document changes; the rows follow the document and keep the focus
 * and caret when they are rebuilt.
 */
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { previewItem } from '../model/preview';
import { nonEmptyText } from '../model/values';
import { el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { icon } from '../ui/icons';
import { placeChildren } from '../ui/placeChildren';
import { rowBlocks } from './rowBlocks';

/** The drag data type that carries an item's id. */
export const ITEM_DRAG_TYPE = 'text/x-item';

export interface ChecklistHandle {
  destroy: () => void;
  /** Focuses the text of the first unticked item, if any. */
  focus: () => void;
}

type Item = Y.Map<unknown>;

/** A new item's map. Its id is given, since a map not yet in a document cannot be read. */
export function newItem(text = '', indent = 0, id: string = crypto.randomUUID()): Item {
  const item = new Y.Map<unknown>();
  item.set('id', id);
  item.set('text', text);
  item.set('checked', false);
  item.set('indent', indent);
  return item;
}

/**
 * An item's values, read as the note's preview reads them: whatever another client wrote, a
 * value of another type reads as the empty text, unticked or no indent.
 */
const ownId = (item: Item): string => nonEmptyText(item.get('id')) ?? '';
const textOf = (item: Item): string => previewItem(item).text;
const isTicked = (item: Item): boolean => previewItem(item).checked;
const indentOf = (item: Item): number => (previewItem(item).indent !== 0 ? 1 : 0);

/** The items of the array; an entry that is not a map (another client's) shows nothing. */
const isItem = (entry: unknown): entry is Item => entry instanceof Y.Map;

function sizeField(field: HTMLTextAreaElement): void {
  sizeFields([field]);
}

/**
 * Fits each field's height to its text. All are reset, then all measured, then all set: one
 * layout for the whole list, where measuring each in turn would lay the page out once per row.
 * A field whose text fits its one row keeps the height it has at auto, which is the same: the
 * common case then changes nothing that the page would have to lay out again.
 */
function sizeFields(fields: readonly HTMLTextAreaElement[]): void {
  for (const field of fields) if (field.style.height !== '') field.style.height = '';
  const heights = fields.map((field) => [field.scrollHeight, field.clientHeight] as const);
  fields.forEach((field, index) => {
    const [needed, shown] = heights[index]!;
    if (needed > shown) field.style.height = `${needed}px`;
  });
}

/** Whether the browser tells when the content of a block kept off-screen starts being drawn. */
const toldWhenDrawn = (): boolean =>
  typeof window !== 'undefined' && 'ContentVisibilityAutoStateChangeEvent' in window;

/**
 * Fields whose rows are not drawn yet (the style sheet lets the browser skip blocks of rows out
 * of view). Measuring one of them lays the page out just for it, so a long list measured at once
 * would be laid out once per row: they are measured when their block comes into view instead.
 */
function notDrawnYet(fields: readonly HTMLTextAreaElement[]): Set<HTMLTextAreaElement> {
  const block = fields[0]?.closest(`.${ROW_BLOCK}`);
  if (!block || !toldWhenDrawn() || getComputedStyle(block).contentVisibility !== 'auto') {
    return new Set();
  }
  return new Set(fields.filter((field) => !field.checkVisibility({ contentVisibilityAuto: true })));
}

/** The class of the blocks that hold the rows (see rowBlocks). */
const ROW_BLOCK = 'item-rows';

/** What a row shows of its item. */
interface Shown {
  /** The item's own id; empty when it has none that is a text. */
  id: string;
  text: string;
  ticked: boolean;
  indent: number;
}

const sameValues = (a: Shown, b: Shown): boolean =>
  a.text === b.text && a.ticked === b.ticked && a.indent === b.indent;

/** A drawn row, with the values it was last found to show. */
interface DrawnRow {
  element: HTMLElement;
  field: HTMLTextAreaElement;
  shown: Shown;
  /** The drawing that last showed it; 0 until it is first shown. */
  drawnIn: number;
}

export function checklistEditor(
  container: HTMLElement,
  doc: Y.Doc,
  readOnly: boolean,
): ChecklistHandle {
  const items = doc.getArray<Item>('items');
  const list = el('div', { class: 'checklist' });
  let showTicked = false;
  let pending: { id: string; offset: number } | undefined;

  /**
   * Each item map's values as last read. The observer drops the entry of every map a
   * transaction changed, so a redraw reads only the items that changed since the last one: a
   * tick in a list of thousands reads one item, not every one.
   */
  const known = new WeakMap<Item, Shown>();
  /** The array's maps as last read, until the observer sees the array itself change. */
  let order: Item[] | undefined;
  const shownOf = (item: Item): Shown => {
    let shown = known.get(item);
    if (!shown) {
      const { text, checked, indent } = previewItem(item);
      shown = { id: ownId(item), text, ticked: checked, indent: indent !== 0 ? 1 : 0 };
      known.set(item, shown);
    }
    return shown;
  };

  /**
   * The key each shown item is told apart by: its id, or, for an item without an id of its own
   * (none, or the id of another item that shows other values), a key made for its place here,
   * the map itself. Such an item takes that key as its id the first time it is edited here.
   */
  const placeKeys = new WeakMap<Item, string>();
  const keys = new WeakMap<Item, string>();
  let byKey = new Map<string, Item>();
  const keyOf = (item: Item): string => keys.get(item) ?? ownId(item);
  const placeKey = (item: Item): string => {
    let key = placeKeys.get(item);
    if (key === undefined) {
      key = crypto.randomUUID();
      placeKeys.set(item, key);
    }
    return key;
  };
  /** Gives an item shown under a key of its place that key as its id, in the transaction. */
  const claim = (item: Item): void => {
    const key = keyOf(item);
    if (ownId(item) !== key) item.set('id', key);
  };

  /** Sets one value of the item, which takes its key as its id if it had none. */
  const setValue = (item: Item, name: 'checked' | 'indent', value: unknown): void => {
    doc.transact(() => {
      claim(item);
      item.set(name, value);
    });
  };

  const itemOf = (key: string): Item | undefined => {
    const item = byKey.get(key);
    return item && item.parent === items ? item : undefined;
  };
  const indexOf = (key: string): number => {
    const item = itemOf(key);
    return item ? items.toArray().indexOf(item) : -1;
  };

  /** The item texts in the list, by the order of the rows. */
  const fields = (): HTMLTextAreaElement[] => [
    ...list.querySelectorAll<HTMLTextAreaElement>('textarea.item-text'),
  ];
  const fieldOf = (id: string): HTMLTextAreaElement | undefined => rows.get(id)?.field;

  const focusedField = (): HTMLTextAreaElement | undefined => {
    const active = document.activeElement;
    return active instanceof HTMLTextAreaElement &&
      active.classList.contains('item-text') &&
      list.contains(active)
      ? active
      : undefined;
  };

  /**
   * The items in order, unticked and ticked apart, each id once. Two devices that move one item
   * at the same time each insert a new map with its id, and both survive the merge: the later
   * copies are left out here, and their indexes given (last first, ready for deleting).
   */
  const shownItems = (): { unticked: Item[]; ticked: Item[]; copies: number[] } => {
    const unticked: Item[] = [];
    const ticked: Item[] = [];
    const copies: number[] = [];
    if (order) {
      // The same maps in the same order as last time, each id once: only ticks can differ.
      for (const item of order) (shownOf(item).ticked ? ticked : unticked).push(item);
      return { unticked, ticked, copies };
    }
    const all = items.toArray();
    const first = new Map<string, Shown>();
    const maps: Item[] = [];
    let shared = false;
    byKey = new Map();
    all.forEach((entry, index) => {
      if (!isItem(entry)) return;
      const shown = shownOf(entry);
      let key = shown.id;
      const earlier = key === '' ? undefined : first.get(key);
      if (earlier) {
        if (sameValues(earlier, shown)) {
          copies.unshift(index);
          return;
        }
        // Another item under the same id: told apart by its place, not dropped. Whether a
        // later edit makes it a copy is seen only by reading the items afresh.
        key = '';
        shared = true;
      } else if (key !== '') first.set(key, shown);
      if (key === '') key = placeKey(entry);
      keys.set(entry, key);
      byKey.set(key, entry);
      maps.push(entry);
      (shown.ticked ? ticked : unticked).push(entry);
    });
    if (copies.length === 0 && !shared) order = maps;
    return { unticked, ticked, copies };
  };

  /**
   * A later map with the id and the values of an earlier one is a copy that concurrent moves
   * left. Every device drops the later copies, which are the same ones everywhere once the devices
   * agree. Answers whether anything was dropped.
   */
  const dropCopies = (copies: readonly number[]): boolean => {
    if (readOnly || copies.length === 0) return false;
    doc.transact(() => {
      for (const index of copies) items.delete(index, 1);
    });
    return true;
  };

  const untickedBlocks = rowBlocks(ROW_BLOCK);
  const tickedBlocks = rowBlocks(ROW_BLOCK);
  const addButton =
    !readOnly &&
    el(
      'button',
      { type: 'button', class: 'add-item', onclick: () => addItem() },
      icon('plus', 18),
      'List item',
    );
  let toggle: { element: HTMLElement; count: number; open: boolean } | undefined;
  const toggleFor = (count: number): HTMLElement => {
    if (toggle?.count !== count || toggle.open !== showTicked) {
      const label = `${count} ticked item${count === 1 ? '' : 's'}`;
      const element = toggle?.element ?? el('button', { type: 'button', class: 'ticked-toggle' });
      if (!toggle) {
        element.addEventListener('click', () => {
          showTicked = !showTicked;
          render();
        });
      }
      // Changed in place: it stays where the pointer or the keyboard focus may be.
      element.setAttribute('aria-expanded', String(showTicked));
      if (toggle?.open === showTicked) element.lastChild!.textContent = label;
      else element.replaceChildren(icon(showTicked ? 'down' : 'next', 16), label);
      toggle = { element, count, open: showTicked };
    }
    return toggle.element;
  };

  const render = (): void => {
    const { unticked, ticked, copies } = shownItems();
    // The deletion renders again through the observer.
    if (dropCopies(copies)) return;
    const active = focusedField();
    const remembered = active && {
      id: active.dataset['item'] ?? '',
      offset: active.selectionStart ?? 0,
    };
    const built: HTMLTextAreaElement[] = [];
    drawing += 1;
    const shownRow = (item: Item): HTMLElement => {
      const drawn = rowFor(item);
      if (drawn.drawnIn === 0) built.push(drawn.field);
      drawn.drawnIn = drawing;
      return drawn.element;
    };
    const untickedRows = unticked.map(shownRow);
    const tickedRows = showTicked ? ticked.map(shownRow) : [];
    placeChildren(list, [
      ...untickedBlocks.place(untickedRows),
      ...(addButton ? [addButton] : []),
      ...(ticked.length > 0 ? [toggleFor(ticked.length)] : []),
      ...tickedBlocks.place(tickedRows),
    ]);
    for (const [id, drawn] of rows) if (drawn.drawnIn !== drawing) rows.delete(id);
    if (built.length > 0) {
      requestAnimationFrame(() => sizeBuilt(built.filter((field) => field.isConnected)));
    }
    const target = pending ?? remembered;
    pending = undefined;
    if (target) {
      const field = fieldOf(target.id);
      if (field) {
        const offset = Math.min(target.offset, field.value.length);
        // A row that stayed keeps its focus: focusing again would only cost the page a
        // redraw of the caret.
        if (document.activeElement !== field) field.focus();
        if (field.selectionStart !== offset || field.selectionEnd !== offset) {
          field.setSelectionRange(offset, offset);
        }
      }
    }
  };

  /** Fields built while their block was out of view, measured when it comes into view. */
  const unsized = new WeakSet<HTMLTextAreaElement>();
  const sizeBuilt = (built: HTMLTextAreaElement[]): void => {
    const later = notDrawnYet(built);
    for (const field of later) unsized.add(field);
    sizeFields(later.size === 0 ? built : built.filter((field) => !later.has(field)));
  };
  // The event does not bubble: it is caught on its way down.
  list.addEventListener(
    'contentvisibilityautostatechange',
    (event) => {
      if ((event as ContentVisibilityAutoStateChangeEvent).skipped) return;
      const inBlock = (event.target as Element).querySelectorAll<HTMLTextAreaElement>('.item-text');
      const waiting = [...inBlock].filter((field) => unsized.delete(field));
      if (waiting.length > 0) sizeFields(waiting);
    },
    true,
  );

  const addItem = (): void => {
    const id = crypto.randomUUID();
    pending = { id, offset: 0 };
    items.push([newItem('', 0, id)]);
  };

  /** Removes the item, and every copy of it, so a copy left by moves cannot bring it back. */
  const removeItem = (item: Item): void => {
    const id = ownId(item);
    const shown = shownOf(item);
    doc.transact(() => {
      for (let index = items.length - 1; index >= 0; index -= 1) {
        const other = items.get(index);
        const copy =
          other === item ||
          (id !== '' && isItem(other) && ownId(other) === id && sameValues(shownOf(other), shown));
        if (copy) items.delete(index, 1);
      }
    });
  };
  const deleteItem = (key: string): void => {
    const item = itemOf(key);
    if (item) removeItem(item);
  };

  const moveBefore = (draggedId: string, targetId: string): void => {
    if (draggedId === targetId) return;
    const dragged = itemOf(draggedId);
    if (!dragged) return;
    const target = itemOf(targetId);
    doc.transact(() => {
      // The moved map takes the key as its id: an item without one gets it here.
      const moved = newItem(textOf(dragged), indentOf(dragged), draggedId);
      moved.set('checked', isTicked(dragged));
      removeItem(dragged);
      const at = target && target.parent === items ? items.toArray().indexOf(target) : -1;
      items.insert(at < 0 ? items.length : at, [moved]);
    });
  };

  const onInput = (id: string, field: HTMLTextAreaElement): void => {
    const item = itemOf(id);
    if (!item) return;
    const value = field.value;
    if (!value.includes('\n')) {
      doc.transact(() => {
        claim(item);
        item.set('text', value);
      });
      sizeField(field);
      return;
    }
    const [first = '', ...rest] = value.split('\n');
    const added = rest
      .filter((piece) => piece.trim() !== '')
      .map((piece) => newItem(piece.trim(), indentOf(item)));
    doc.transact(() => {
      claim(item);
      item.set('text', first);
      if (added.length > 0) items.insert(indexOf(id) + 1, added);
    });
    // A paste of lines that were all blank leaves no new item and so no rebuild: the field
    // would keep showing the line feeds the item does not hold.
    if (field.value !== first && fieldOf(id) === field) {
      const caret = Math.min(field.selectionStart ?? first.length, first.length);
      field.value = first;
      field.setSelectionRange(caret, caret);
    }
  };

  /** The unticked rows' fields next to this one, for the arrow keys. */
  const neighbour = (field: HTMLTextAreaElement, step: -1 | 1): HTMLTextAreaElement | undefined => {
    const unticked = fields().filter(
      (other) => !other.closest('.item')?.classList.contains('done'),
    );
    const at = unticked.indexOf(field);
    return at < 0 ? undefined : unticked[at + step];
  };

  const onKey = (id: string, field: HTMLTextAreaElement, event: KeyboardEvent): void => {
    if (event.isComposing) return;
    const start = field.selectionStart ?? 0;
    const end = field.selectionEnd ?? start;
    const item = itemOf(id);
    if (!item) return;
    switch (event.key) {
      case 'Enter': {
        if (readOnly || event.shiftKey) return;
        event.preventDefault();
        const value = field.value;
        const nextId = crypto.randomUUID();
        const next = newItem(value.slice(start), indentOf(item), nextId);
        pending = { id: nextId, offset: 0 };
        doc.transact(() => {
          claim(item);
          item.set('text', value.slice(0, start));
          items.insert(indexOf(id) + 1, [next]);
        });
        return;
      }
      case 'Backspace': {
        if (readOnly || start !== 0 || end !== 0) return;
        event.preventDefault();
        if (indentOf(item) !== 0) {
          setValue(item, 'indent', 0);
          return;
        }
        const { unticked, ticked } = shownItems();
        const shown = [...unticked, ...(showTicked ? ticked : [])];
        const at = shown.indexOf(item);
        const previous = shown
          .slice(0, Math.max(at, 0))
          .reverse()
          .find((other) => !isTicked(other));
        if (!previous) return;
        const joinAt = textOf(previous).length;
        pending = { id: keyOf(previous), offset: joinAt };
        doc.transact(() => {
          claim(previous);
          previous.set('text', textOf(previous) + field.value);
          removeItem(item);
        });
        return;
      }
      case 'Tab':
        if (readOnly) return;
        event.preventDefault();
        setValue(item, 'indent', event.shiftKey ? 0 : 1);
        return;
      case 'ArrowUp': {
        if (start !== 0 || isTicked(item)) return;
        const above = neighbour(field, -1);
        if (!above) return;
        event.preventDefault();
        above.focus();
        return;
      }
      case 'ArrowDown': {
        if (end !== field.value.length || isTicked(item)) return;
        const below = neighbour(field, 1);
        if (!below) return;
        event.preventDefault();
        below.focus();
      }
    }
  };

  /** The rows drawn last, by item id. */
  const rows = new Map<string, DrawnRow>();
  let drawing = 0;

  /**
   * The item's row: the one drawn before when it still shows the same values (its field the
   * item's text, as after typing in it), so a rebuild leaves the other rows, their layout and
   * an ongoing input alone; else a new one. An item unchanged since its row was last found
   * current is not looked at again.
   */
  const rowFor = (item: Item): DrawnRow => {
    const shown = shownOf(item);
    const key = keyOf(item);
    const cached = rows.get(key);
    if (cached && cached.shown === shown) return cached;
    if (
      cached &&
      cached.shown.ticked === shown.ticked &&
      cached.shown.indent === shown.indent &&
      cached.field.value === shown.text
    ) {
      cached.shown = shown;
      return cached;
    }
    const element = row(item);
    const drawn = { element, field: element.querySelector('textarea')!, shown, drawnIn: 0 };
    rows.set(key, drawn);
    return drawn;
  };

  const row = (item: Item): HTMLElement => {
    const id = keyOf(item);
    const ticked = isTicked(item);
    const text = el('textarea', {
      class: 'item-text',
      rows: 1,
      value: textOf(item),
      readOnly,
      'data-item': id,
      'aria-label': 'List item',
      placeholder: 'List item',
      spellcheck: 'true',
    });
    text.addEventListener('input', () => onInput(id, text));
    text.addEventListener('keydown', (event) => onKey(id, text, event));
    const box = el('input', {
      type: 'checkbox',
      class: 'item-check',
      checked: ticked,
      disabled: readOnly,
      'aria-label': 'Done',
      onchange: () => {
        const current = itemOf(id);
        if (current) setValue(current, 'checked', box.checked);
      },
    });
    const element = el(
      'div',
      {
        class: ['item', ticked && 'done', indentOf(item) !== 0 && 'indented']
          .filter(Boolean)
          .join(' '),
        'data-row': id,
      },
      !ticked && !readOnly && dragHandle(id),
      box,
      text,
      !readOnly && iconBtn('close', 'Delete item', () => deleteItem(id), { class: 'item-del sm' }),
    );
    acceptDrops(element, id);
    return element;
  };

  const dragHandle = (id: string): HTMLElement => {
    const handle = el(
      'span',
      { class: 'drag', title: 'Drag to move', draggable: 'true' },
      icon('drag', 16),
    );
    handle.addEventListener('dragstart', (event) => {
      if (!event.dataTransfer) return;
      event.dataTransfer.setData(ITEM_DRAG_TYPE, id);
      event.dataTransfer.effectAllowed = 'move';
      handle.closest('.item')?.classList.add('dragging');
    });
    handle.addEventListener('dragend', () => handle.closest('.item')?.classList.remove('dragging'));
    return handle;
  };

  const carriesItem = (event: DragEvent): boolean =>
    [...(event.dataTransfer?.types ?? [])].includes(ITEM_DRAG_TYPE);

  const acceptDrops = (element: HTMLElement, id: string): void => {
    element.addEventListener('dragover', (event) => {
      if (!carriesItem(event)) return;
      event.preventDefault();
      element.classList.add('drop');
    });
    element.addEventListener('dragleave', () => element.classList.remove('drop'));
    element.addEventListener('drop', (event) => {
      element.classList.remove('drop');
      if (!carriesItem(event)) return;
      event.preventDefault();
      moveBefore(event.dataTransfer?.getData(ITEM_DRAG_TYPE) ?? '', id);
    });
  };

  /**
   * Typing within an item changes only its text: rebuilding then would lose the caret and an
   * ongoing composition. Anything else, and every change from elsewhere, rebuilds the rows.
   */
  const needsRender = (
    events: Y.YEvent<Y.AbstractType<unknown>>[],
    transaction: Y.Transaction,
  ): boolean => {
    if (!transaction.local || transaction.origin === REMOTE_ORIGIN) return true;
    if (!focusedField()) return true;
    return events.some(
      (event) =>
        event.target === items ||
        (event instanceof Y.YMapEvent &&
          (event.keysChanged.has('checked') || event.keysChanged.has('indent'))),
    );
  };

  const observer = (
    events: Y.YEvent<Y.AbstractType<unknown>>[],
    transaction: Y.Transaction,
  ): void => {
    for (const event of events) {
      if (event.target === items) order = undefined;
      else if (event.target instanceof Y.Map) {
        known.delete(event.target);
        // Keys follow ids: the items are told apart afresh.
        if (event instanceof Y.YMapEvent && event.keysChanged.has('id')) order = undefined;
      }
    }
    if (needsRender(events, transaction)) render();
  };

  container.append(list);
  // Observed from the start: the first render may repair duplicates, which renders again.
  items.observeDeep(observer);
  if (items.length === 0 && !readOnly) items.push([newItem()]);
  else render();

  return {
    destroy: () => items.unobserveDeep(observer),
    focus: () => {
      const first = fields().find((field) => !field.closest('.item')?.classList.contains('done'));
      first?.focus();
    },
  };
}
