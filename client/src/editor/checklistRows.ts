/**
 * The checklist's rows: each item's row built with its handle, tick, text and delete button,
 * and kept from one drawing to the next while it still shows the item's values, so a rebuild
 * leaves the other rows, their layout and an ongoing input alone.
 */
import { el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { acceptDrops, dragHandle } from './checklistDrag';
import { indentOf, isTicked, textOf, type ChecklistItems, type Item } from './checklistItems';
import type { Shown } from './checklistItems';

/** What the rows do with what is done in them. */
export interface RowActions {
  input: (id: string, field: HTMLTextAreaElement) => void;
  key: (id: string, field: HTMLTextAreaElement, event: KeyboardEvent) => void;
  tick: (id: string, ticked: boolean) => void;
  remove: (id: string) => void;
  drop: (draggedId: string, targetId: string) => void;
}

export interface ChecklistRows {
  /** Starts a drawing: the rows shown in it are the ones kept after it. */
  begin: () => void;
  /** The item's row in this drawing. */
  show: (item: Item) => HTMLElement;
  /** Ends the drawing, forgetting the rows it did not show; answers the fields it built. */
  end: () => HTMLTextAreaElement[];
  /** The field drawn for the item, if any. */
  fieldOf: (id: string) => HTMLTextAreaElement | undefined;
}

/** A drawn row, with the values it was last found to show. */
interface DrawnRow {
  element: HTMLElement;
  field: HTMLTextAreaElement;
  shown: Shown;
  /** The drawing that last showed it; 0 until it is first shown. */
  drawnIn: number;
}

export function checklistRows(
  items: ChecklistItems,
  readOnly: boolean,
  actions: RowActions,
): ChecklistRows {
  /** The rows drawn last, by item key. */
  const rows = new Map<string, DrawnRow>();
  let drawing = 0;
  let built: HTMLTextAreaElement[] = [];

  /**
   * The item's row: the one drawn before when it still shows the same values (its field the
   * item's text, as after typing in it), else a new one. An item unchanged since its row was
   * last found current is not looked at again.
   */
  const rowFor = (item: Item): DrawnRow => {
    const shown = items.shownOf(item);
    const key = items.keyOf(item);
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
    const element = row(item, key);
    const drawn = { element, field: element.querySelector('textarea')!, shown, drawnIn: 0 };
    rows.set(key, drawn);
    return drawn;
  };

  const row = (item: Item, id: string): HTMLElement => {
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
    text.addEventListener('input', () => actions.input(id, text));
    text.addEventListener('keydown', (event) => actions.key(id, text, event));
    const box = el('input', {
      type: 'checkbox',
      class: 'item-check',
      checked: ticked,
      disabled: readOnly,
      'aria-label': 'Done',
      onchange: () => actions.tick(id, box.checked),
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
      !readOnly &&
        iconBtn('close', 'Delete item', () => actions.remove(id), { class: 'item-del sm' }),
    );
    acceptDrops(element, id, actions.drop);
    return element;
  };

  return {
    begin: () => {
      drawing += 1;
      built = [];
    },
    show: (item) => {
      const drawn = rowFor(item);
      if (drawn.drawnIn === 0) built.push(drawn.field);
      drawn.drawnIn = drawing;
      return drawn.element;
    },
    end: () => {
      for (const [id, drawn] of rows) if (drawn.drawnIn !== drawing) rows.delete(id);
      return built;
    },
    fieldOf: (id) => rows.get(id)?.field,
  };
}
