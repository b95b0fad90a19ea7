/**
 * The rows of a long list held in blocks of a few dozen. The style sheet lets the browser skip
 * a block out of view, so a change near the top of a list of thousands lays out, hit-tests and
 * paints a few dozen boxes where it would otherwise visit every row. A redraw keeps each row in
 * the block it is in wherever the order allows, so a row that stays is never moved.
 */
import { el } from '../ui/el';
import { placeChildren } from '../ui/placeChildren';

/** Rows a new block is filled with. */
export const BLOCK_ROWS = 16;
/** Past this many rows a block is cut into new ones of `BLOCK_ROWS`. */
export const BLOCK_ROWS_MOST = 2 * BLOCK_ROWS;

interface Block {
  element: HTMLElement;
  /** Its rows as last placed, in order. */
  rows: HTMLElement[];
}

/**
 * Which entries of the sequence belong to a longest run that never goes down (entries below 0
 * never do): the rows that can stay in their blocks while every other row moves.
 */
export function longestRising(values: readonly number[]): boolean[] {
  // tails[k]: index of the smallest last value of a run of length k + 1 found so far.
  const tails: number[] = [];
  const before = new Array<number>(values.length).fill(-1);
  values.forEach((value, index) => {
    if (value < 0) return;
    let low = 0;
    let high = tails.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (values[tails[middle]!]! <= value) low = middle + 1;
      else high = middle;
    }
    before[index] = low > 0 ? tails[low - 1]! : -1;
    tails[low] = index;
  });
  const kept = new Array<boolean>(values.length).fill(false);
  for (let at = tails.at(-1) ?? -1; at >= 0; at = before[at]!) kept[at] = true;
  return kept;
}

/** Whether the entries that are not below 0 never go down. */
function inBlockOrder(values: readonly number[]): boolean {
  let last = 0;
  for (const value of values) {
    if (value < 0) continue;
    if (value < last) return false;
    last = value;
  }
  return true;
}

/**
 * A sequence of rows held in blocks. `place` takes the rows wanted, in order, and answers the
 * blocks to show, in order; a block whose rows did not change is not touched.
 */
export function rowBlocks(className: string): {
  place: (rows: readonly HTMLElement[]) => HTMLElement[];
} {
  let blocks: Block[] = [];
  const blockOf = new Map<HTMLElement, Block>();

  const place = (wanted: readonly HTMLElement[]): HTMLElement[] => {
    const indexOf = new Map(blocks.map((block, index) => [block, index]));
    const at = wanted.map((row) => {
      const block = blockOf.get(row);
      return block ? indexOf.get(block)! : -1;
    });
    // Usually every row is where it was, or gone: then all of them stay without a search.
    const kept = inBlockOrder(at) ? at.map((block) => block >= 0) : longestRising(at);
    // A row that cannot stay joins the block of the nearest row before it that stays, or at
    // the start, the block of the first that stays.
    const firstKept = kept.indexOf(true);
    const contents = blocks.map((): HTMLElement[] => []);
    let into = firstKept < 0 ? -1 : at[firstKept]!;
    const loose: HTMLElement[] = [];
    wanted.forEach((row, index) => {
      if (kept[index]) into = at[index]!;
      if (into < 0) loose.push(row);
      else contents[into]!.push(row);
    });

    const next: Block[] = [];
    const cut = (rows: readonly HTMLElement[], first?: Block): void => {
      for (let start = 0; start < rows.length; start += BLOCK_ROWS) {
        const block =
          start === 0 && first ? first : { element: el('div', { class: className }), rows: [] };
        fill(block, rows.slice(start, start + BLOCK_ROWS));
        next.push(block);
      }
    };
    // Only when no row stays: a first drawing, or every row new.
    cut(loose);
    blocks.forEach((block, index) => {
      const rows = contents[index]!;
      if (rows.length > BLOCK_ROWS_MOST) cut(rows, block);
      else if (rows.length > 0) {
        fill(block, rows);
        next.push(block);
      }
    });
    for (const block of blocks) if (!next.includes(block)) forget(block);
    blocks = next;
    return blocks.map((block) => block.element);
  };

  const fill = (block: Block, rows: HTMLElement[]): void => {
    const same = rows.length === block.rows.length && rows.every((row, i) => row === block.rows[i]);
    if (same) return;
    for (const row of block.rows) if (blockOf.get(row) === block) blockOf.delete(row);
    placeChildren(block.element, rows);
    block.rows = rows;
    for (const row of rows) blockOf.set(row, block);
  };

  const forget = (block: Block): void => {
    for (const row of block.rows) if (blockOf.get(row) === block) blockOf.delete(row);
    block.rows = [];
  };

  return { place };
}
