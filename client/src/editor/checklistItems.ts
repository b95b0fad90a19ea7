/**
 * The checklist's items as the rows read them: the document's "items" array of maps, each map's
 * values read once until a change to it, the key each shown item is told apart by, the items in
 * order with the copies that concurrent moves leave set apart, and the changes that must reach
 * every copy of an item or give an item without an id its key.
 */
import * as Y from 'yjs';
import { newItem as itemWith } from '../docs/itemValues';
import { previewItem } from '../model/preview';
import { nonEmptyText } from '../model/values';

export type Item = Y.Map<unknown>;

/** A new item's map. Its id is given, since a map not yet in a document cannot be read. */
export function newItem(text = '', indent = 0, id: string = crypto.randomUUID()): Item {
  return itemWith(id, { text, checked: false, indent });
}

/**
 * An item's values, read as the note's preview reads them: whatever another client wrote, a
 * value of another type reads as the empty text, unticked or no indent.
 */
export const ownId = (item: Item): string => nonEmptyText(item.get('id')) ?? '';
export const textOf = (item: Item): string => previewItem(item).text;
export const isTicked = (item: Item): boolean => previewItem(item).checked;
export const indentOf = (item: Item): number => (previewItem(item).indent !== 0 ? 1 : 0);

/** The items of the array; an entry that is not a map (another client's) shows nothing. */
const isItem = (entry: unknown): entry is Item => entry instanceof Y.Map;

/** What a row shows of its item. */
export interface Shown {
  /** The item's own id; empty when it has none that is a text. */
  id: string;
  text: string;
  ticked: boolean;
  indent: number;
}

const sameValues = (a: Shown, b: Shown): boolean =>
  a.text === b.text && a.ticked === b.ticked && a.indent === b.indent;

/** The items in order, unticked and ticked apart, each item once. */
export interface ShownItems {
  unticked: Item[];
  ticked: Item[];
  /** The indexes of the later copies of an item, last first, ready for deleting. */
  copies: number[];
}

export interface ChecklistItems {
  doc: Y.Doc;
  array: Y.Array<Item>;
  shownOf: (item: Item) => Shown;
  /** The key the item is shown under: its id, or one made for its place here. */
  keyOf: (item: Item) => string;
  itemOf: (key: string) => Item | undefined;
  indexOf: (key: string) => number;
  /** Where the map is in the array now, or -1 once it has gone. */
  placeOf: (item: Item | undefined) => number;
  shownItems: () => ShownItems;
  /** Drops the later copies of items; answers whether anything was dropped. */
  dropCopies: (copies: readonly number[]) => boolean;
  /** Gives an item shown under a key of its place that key as its id, in the transaction. */
  claim: (item: Item) => void;
  /** Sets one value of the item, which takes its key as its id if it had none. */
  setValue: (item: Item, name: 'checked' | 'indent', value: unknown) => void;
  /** Removes the item, and every copy of it, so a copy left by moves cannot bring it back. */
  removeItem: (item: Item) => void;
  deleteItem: (key: string) => void;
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
  const claim = (item: Item): void => {
    const key = keyOf(item);
    if (ownId(item) !== key) item.set('id', key);
  };

  const setValue = (item: Item, name: 'checked' | 'indent', value: unknown): void => {
    doc.transact(() => {
      claim(item);
      item.set(name, value);
    });
  };

  const itemOf = (key: string): Item | undefined => {
    const item = byKey.get(key);
    return item && item.parent === array ? item : undefined;
  };
  const placeOf = (item: Item | undefined): number =>
    item && item.parent === array ? array.toArray().indexOf(item) : -1;
  const indexOf = (key: string): number => placeOf(itemOf(key));

  /**
   * Two devices that move one item at the same time each insert a new map with its id and
   * values, and both survive the merge: the later copies are left out here, and their indexes
   * given.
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
   * left. Every device drops the later copies, which are the same ones everywhere once the
   * devices agree.
   */
  const dropCopies = (copies: readonly number[]): boolean => {
    if (readOnly || copies.length === 0) return false;
    doc.transact(() => {
      for (const index of copies) array.delete(index, 1);
    });
    return true;
  };

  const removeItem = (item: Item): void => {
    const id = ownId(item);
    const shown = shownOf(item);
    doc.transact(() => {
      for (let index = array.length - 1; index >= 0; index -= 1) {
        const other = array.get(index);
        const copy =
          other === item ||
          (id !== '' && isItem(other) && ownId(other) === id && sameValues(shownOf(other), shown));
        if (copy) array.delete(index, 1);
      }
    });
  };
  const deleteItem = (key: string): void => {
    const item = itemOf(key);
    if (item) removeItem(item);
  };

  const forget = (events: readonly Y.YEvent<Y.AbstractType<unknown>>[]): void => {
    for (const event of events) {
      if (event.target === array) order = undefined;
      else if (event.target instanceof Y.Map) {
        known.delete(event.target);
        // Keys follow ids: the items are told apart afresh.
        if (event instanceof Y.YMapEvent && event.keysChanged.has('id')) order = undefined;
      }
    }
  };

  return {
    doc,
    array,
    shownOf,
    keyOf,
    itemOf,
    indexOf,
    placeOf,
    shownItems,
    dropCopies,
    claim,
    setValue,
    removeItem,
    deleteItem,
    forget,
  };
}
