/**
 * The checklist of a note of kind "list": one row per item of the document's "items" array,
 * unticked first in their stored order, then (behind a toggle) the ticked ones. Keys, paste,
 * ticks and drags become document changes; the rows follow the document and keep the focus
 * and caret when they are rebuilt.
 */
import * as Y from 'yjs';
import { REMOTE_ORIGIN } from '../docs/origin';
import { el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { icon } from '../ui/icons';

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

const idOf = (item: Item): string => String(item.get('id') ?? '');
const textOf = (item: Item): string => String(item.get('text') ?? '');
const isTicked = (item: Item): boolean => item.get('checked') === true;
const indentOf = (item: Item): number => (Number(item.get('indent')) ? 1 : 0);

/**
 * Makes the parent's children exactly the wanted nodes, in order, moving as few as it can: a
 * node that stays where it was is not touched (it keeps its focus and its laid-out size).
 */
export function placeChildren(parent: Element, wanted: readonly Element[]): void {
  const keep = new Set<Element>(wanted);
  for (const child of [...parent.children]) if (!keep.has(child)) child.remove();
  // Walked by siblings: indexing the live child list after each move costs a walk of its own.
  let current = parent.firstElementChild;
  for (const node of wanted) {
    if (current === node) {
      current = node.nextElementSibling;
    } else if (current && current.nextElementSibling === node) {
      // One node moved away from here: send it to the end, where its turn will fetch it.
      parent.append(current);
      current = node.nextElementSibling;
    } else {
      parent.insertBefore(node, current);
    }
  }
}

/** Indexes of items whose id an earlier item already has, last first (ready for deleting). */
export function duplicateIndexes(items: readonly Item[]): number[] {
  const seen = new Set<string>();
  const later: number[] = [];
  items.forEach((item, index) => {
    const id = idOf(item);
    if (id === '') return;
    if (seen.has(id)) later.push(index);
    else seen.add(id);
  });
  return later.reverse();
}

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

/** Whether the browser tells when the content of a row kept off-screen starts being drawn. */
const toldWhenDrawn = (): boolean =>
  typeof window !== 'undefined' && 'ContentVisibilityAutoStateChangeEvent' in window;

/**
 * Fields whose rows are not drawn yet (the style sheet lets the browser skip rows out of view).
 * Measuring one of them lays the page out just for it, so a long list measured at once would be
 * laid out once per row: they are measured when their row comes into view instead.
 */
function notDrawnYet(fields: readonly HTMLTextAreaElement[]): Set<HTMLTextAreaElement> {
  const row = fields[0]?.closest('.item');
  if (!row || !toldWhenDrawn() || getComputedStyle(row).contentVisibility !== 'auto') {
    return new Set();
  }
  return new Set(fields.filter((field) => !field.checkVisibility({ contentVisibilityAuto: true })));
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

  const indexOf = (id: string): number => items.toArray().findIndex((item) => idOf(item) === id);
  const itemOf = (id: string): Item | undefined =>
    items.toArray().find((item) => idOf(item) === id);

  /** The item texts in the list, by the order of the rows. */
  const fields = (): HTMLTextAreaElement[] => [
    ...list.querySelectorAll<HTMLTextAreaElement>('textarea.item-text'),
  ];
  const fieldOf = (id: string): HTMLTextAreaElement | undefined =>
    fields().find((field) => field.dataset['item'] === id);

  const focusedField = (): HTMLTextAreaElement | undefined => {
    const active = document.activeElement;
    return active instanceof HTMLTextAreaElement &&
      active.classList.contains('item-text') &&
      list.contains(active)
      ? active
      : undefined;
  };

  /**
   * Two devices that move one item at the same time each insert a new map with its id, and both
   * survive the merge. Every device drops the later copies, which are the same ones everywhere
   * once the devices agree. Answers whether anything was dropped.
   */
  const dropDuplicates = (): boolean => {
    if (readOnly) return false;
    const later = duplicateIndexes(items.toArray());
    if (later.length === 0) return false;
    doc.transact(() => {
      for (const index of later) items.delete(index, 1);
    });
    return true;
  };

  const shownItems = (): { unticked: Item[]; ticked: Item[] } => {
    const seen = new Set<string>();
    const unticked: Item[] = [];
    const ticked: Item[] = [];
    for (const item of items.toArray()) {
      const id = idOf(item);
      if (id !== '' && seen.has(id)) continue;
      seen.add(id);
      (isTicked(item) ? ticked : unticked).push(item);
    }
    return { unticked, ticked };
  };

  const render = (): void => {
    // The deletion renders again through the observer.
    if (dropDuplicates()) return;
    const active = focusedField();
    const remembered = active && {
      id: active.dataset['item'] ?? '',
      offset: active.selectionStart ?? 0,
    };
    const { unticked, ticked } = shownItems();
    const built: HTMLTextAreaElement[] = [];
    const shownRow = (item: Item): HTMLElement => {
      const { element, fresh } = rowFor(item);
      if (fresh) built.push(element.querySelector('textarea')!);
      return element;
    };
    const wanted: HTMLElement[] = [
      ...unticked.map(shownRow),
      ...(readOnly
        ? []
        : [
            el(
              'button',
              { type: 'button', class: 'add-item', onclick: addItem },
              icon('plus', 18),
              'List item',
            ),
          ]),
      ...(ticked.length > 0
        ? [
            el(
              'button',
              {
                type: 'button',
                class: 'ticked-toggle',
                'aria-expanded': String(showTicked),
                onclick: () => {
                  showTicked = !showTicked;
                  render();
                },
              },
              icon(showTicked ? 'down' : 'next', 16),
              `${ticked.length} ticked item${ticked.length === 1 ? '' : 's'}`,
            ),
          ]
        : []),
      ...(showTicked ? ticked.map(shownRow) : []),
    ];
    placeChildren(list, wanted);
    for (const [id, cached] of rows) if (!cached.element.isConnected) rows.delete(id);
    requestAnimationFrame(() => sizeBuilt(built.filter((field) => field.isConnected)));
    const target = pending ?? remembered;
    pending = undefined;
    if (target) {
      const field = fieldOf(target.id);
      if (field) {
        const offset = Math.min(target.offset, field.value.length);
        field.focus();
        field.setSelectionRange(offset, offset);
      }
    }
  };

  /** Fields built while their row was out of view, measured when it comes into view. */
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
      const field = (event.target as Element).querySelector<HTMLTextAreaElement>('.item-text');
      if (field && unsized.delete(field)) sizeField(field);
    },
    true,
  );

  const addItem = (): void => {
    const id = crypto.randomUUID();
    pending = { id, offset: 0 };
    items.push([newItem('', 0, id)]);
  };

  const deleteItem = (id: string): void => {
    // Every copy goes, so a duplicate left by concurrent moves cannot bring the item back.
    doc.transact(() => {
      for (let index = items.length - 1; index >= 0; index -= 1) {
        if (idOf(items.get(index)) === id) items.delete(index, 1);
      }
    });
  };

  const moveBefore = (draggedId: string, targetId: string): void => {
    if (draggedId === targetId) return;
    const dragged = itemOf(draggedId);
    if (!dragged) return;
    doc.transact(() => {
      const moved = new Y.Map<unknown>();
      moved.set('id', draggedId);
      moved.set('text', textOf(dragged));
      moved.set('checked', isTicked(dragged));
      moved.set('indent', indentOf(dragged));
      for (let index = items.length - 1; index >= 0; index -= 1) {
        if (idOf(items.get(index)) === draggedId) items.delete(index, 1);
      }
      const at = indexOf(targetId);
      items.insert(at < 0 ? items.length : at, [moved]);
    });
  };

  const onInput = (id: string, field: HTMLTextAreaElement): void => {
    const item = itemOf(id);
    if (!item) return;
    const value = field.value;
    if (!value.includes('\n')) {
      item.set('text', value);
      sizeField(field);
      return;
    }
    const [first = '', ...rest] = value.split('\n');
    const added = rest
      .filter((piece) => piece.trim() !== '')
      .map((piece) => newItem(piece.trim(), indentOf(item)));
    doc.transact(() => {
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
          item.set('text', value.slice(0, start));
          items.insert(indexOf(id) + 1, [next]);
        });
        return;
      }
      case 'Backspace': {
        if (readOnly || start !== 0 || end !== 0) return;
        event.preventDefault();
        if (indentOf(item) !== 0) {
          item.set('indent', 0);
          return;
        }
        const { unticked, ticked } = shownItems();
        const shown = [...unticked, ...(showTicked ? ticked : [])];
        const at = shown.findIndex((other) => idOf(other) === id);
        const previous = shown
          .slice(0, Math.max(at, 0))
          .reverse()
          .find((other) => !isTicked(other));
        if (!previous) return;
        const joinAt = textOf(previous).length;
        pending = { id: idOf(previous), offset: joinAt };
        doc.transact(() => {
          previous.set('text', textOf(previous) + field.value);
          deleteItem(id);
        });
        return;
      }
      case 'Tab':
        if (readOnly) return;
        event.preventDefault();
        item.set('indent', event.shiftKey ? 0 : 1);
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

  /** The rows drawn last, by item id, with the values each shows. */
  const rows = new Map<
    string,
    {
      element: HTMLElement;
      field: HTMLTextAreaElement;
      text: string;
      ticked: boolean;
      indent: number;
    }
  >();

  /**
   * The item's row: the one drawn before when it still shows the same values (and its field
   * the same text), so a rebuild leaves the other rows, their layout and an ongoing input
   * alone; else a new one.
   */
  const rowFor = (item: Item): { element: HTMLElement; fresh: boolean } => {
    const id = idOf(item);
    const text = textOf(item);
    const ticked = isTicked(item);
    const indent = indentOf(item);
    const cached = rows.get(id);
    if (
      cached &&
      cached.text === text &&
      cached.ticked === ticked &&
      cached.indent === indent &&
      cached.field.value === text
    ) {
      return { element: cached.element, fresh: false };
    }
    const element = row(item);
    rows.set(id, { element, field: element.querySelector('textarea')!, text, ticked, indent });
    return { element, fresh: true };
  };

  const row = (item: Item): HTMLElement => {
    const id = idOf(item);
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
      onchange: () => itemOf(id)?.set('checked', box.checked),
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
