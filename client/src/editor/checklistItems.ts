/**
 * The checklist's items as the rows read them: the document's "items" array of maps, each map's
 * values read once until a change to it, the items in order with the copies that concurrent
 * moves leave set apart, and the changes that must reach every copy of an item.
 */
import * as Y from 'yjs';
import { newItem as itemWith } from '../docs/itemValues';

export type Item = Y.Map<unknown>;

/** A new item's map. Its id is given, since a map not yet in a document cannot be read. */
export function newItem(text = '', indent = 0, id: string = crypto.randomUUID()): Item {
  return itemWith(id, { text, checked: false, indent });
}

export const idOf = (item: Item): string => String(item.get('id') ?? '');
export const textOf = (item: Item): string => String(item.get('text') ?? '');
export const isTicked = (item: Item): boolean => item.get('checked') === true;
export const indentOf = (item: Item): number => (Number(item.get('indent')) ? 1 : 0);

/** What a row shows of its item. */
export interface Shown {
  id: string;
  text: string;
  ticked: boolean;
  indent: number;
}

/** The items in order, unticked and ticked apart, each id once. */
export interface ShownItems {
  unticked: Item[];
  ticked: Item[];
  /** The indexes of the later copies of an id, last first, ready for deleting. */
  copies: number[];
}

export interface ChecklistItems {
  doc: Y.Doc;
  array: Y.Array<Item>;
  shownOf: (item: Item) => Shown;
  itemOf: (id: string) => Item | undefined;
  indexOf: (id: string) => number;
  shownItems: () => ShownItems;
  /** Drops the later copies of ids; answers whether anything was dropped. */
  dropCopies: (copies: readonly number[]) => boolean;
  /** Deletes the item and every copy of it. */
  deleteItem: (id: string) => void;
  /** Forgets what the events changed, before the rows are drawn from the items again. */
  forget: (events: readonly Y.YEvent<Y.AbstractType<unknown>>[]) => void;
}

export function checklistItems(doc: Y.Doc, readOnly: boolean): ChecklistItems {
  const array = doc.getArray<Item>('items');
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
      shown = {
        id: idOf(item),
        text: textOf(item),
        ticked: isTicked(item),
        indent: indentOf(item),
      };
      known.set(item, shown);
    }
    return shown;
  };

  const indexOf = (id: string): number =>
    array.toArray().findIndex((item) => shownOf(item).id === id);
  const itemOf = (id: string): Item | undefined =>
    array.toArray().find((item) => shownOf(item).id === id);

  /**
   * Two devices that move one item at the same time each insert a new map with its id, and both
   * survive the merge: the later copies are left out here, and their indexes given.
   */
  const shownItems = (): ShownItems => {
    const unticked: Item[] = [];
    const ticked: Item[] = [];
    const copies: number[] = [];
    if (order) {
      // The same maps in the same order as last time, each id once: only ticks can differ.
      for (const item of order) (shownOf(item).ticked ? ticked : unticked).push(item);
      return { unticked, ticked, copies };
    }
    const all = array.toArray();
    const seen = new Set<string>();
    all.forEach((item, index) => {
      const { id, ticked: done } = shownOf(item);
      if (id !== '') {
        if (seen.has(id)) {
          copies.unshift(index);
          return;
        }
        seen.add(id);
      }
      (done ? ticked : unticked).push(item);
    });
    if (copies.length === 0) order = all;
    return { unticked, ticked, copies };
  };

  /**
   * Every device drops the later copies, which are the same ones everywhere once the devices
   * agree.
   */
  const dropCopies = (copies: readonly number[]): boolean => {
    if (readOnly || copies.length === 0) return false;
    doc.transact(() => {
      for (const index of copies) array.delete(index, 1);
    });
    return true;
  };

  const deleteItem = (id: string): void => {
    // Every copy goes, so a duplicate left by concurrent moves cannot bring the item back.
    doc.transact(() => {
      for (let index = array.length - 1; index >= 0; index -= 1) {
        if (idOf(array.get(index)) === id) array.delete(index, 1);
      }
    });
  };

  const forget = (events: readonly Y.YEvent<Y.AbstractType<unknown>>[]): void => {
    for (const event of events) {
      if (event.target === array) order = undefined;
      else if (event.target instanceof Y.Map) known.delete(event.target);
    }
  };

  return {
    doc,
    array,
    shownOf,
    itemOf,
    indexOf,
    shownItems,
    dropCopies,
    deleteItem,
    forget,
  };
}
