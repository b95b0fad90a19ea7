import { describe, expect, it } from 'vitest';
import { BLOCK_ROWS, BLOCK_ROWS_MOST, longestRising, rowBlocks } from './rowBlocks';

describe('longestRising', () => {
  it.each<[string, number[], boolean[]]>([
    ['nothing', [], []],
    ['all in order', [0, 0, 1, 2], [true, true, true, true]],
    ['one out of place at the front', [3, 0, 0, 1, 2], [false, true, true, true, true]],
    ['one out of place at the end', [1, 1, 2, 0], [true, true, true, false]],
    ['entries in no block never stay', [-1, 0, -1, 1], [false, true, false, true]],
    ['only entries in no block', [-1, -1], [false, false]],
  ])('%s', (_, values, kept) => {
    expect(longestRising(values)).toEqual(kept);
  });
});

describe('rowBlocks', () => {
  const rowsNamed = (count: number, prefix = 'r'): HTMLElement[] =>
    Array.from({ length: count }, (_, index) =>
      Object.assign(document.createElement('div'), { id: `${prefix}${index}` }),
    );
  const list = document.createElement('div');
  const shown = (blocks: readonly HTMLElement[]) => {
    list.replaceChildren(...blocks);
    return [...list.querySelectorAll('div > div > div')].map((row) => row.id);
  };
  const sizes = (blocks: readonly HTMLElement[]) => blocks.map((block) => block.children.length);

  it('cuts a first drawing into blocks, in order', () => {
    const rows = rowsNamed(BLOCK_ROWS * 2 + 3);
    const blocks = rowBlocks('rows').place(rows);
    expect(sizes(blocks)).toEqual([BLOCK_ROWS, BLOCK_ROWS, 3]);
    expect(shown(blocks)).toEqual(rows.map((row) => row.id));
    expect(blocks.every((block) => block.className === 'rows')).toBe(true);
  });

  // Each change gives the rows wanted and the one row, if any, that had to move.
  it.each<[string, (rows: HTMLElement[]) => [HTMLElement[], HTMLElement?]]>([
    ['one removed', (rows) => [rows.filter((_, index) => index !== 1)]],
    ['one moved to the front', (rows) => [[rows.at(-1)!, ...rows.slice(0, -1)], rows.at(-1)]],
    ['one moved to the end', (rows) => [[...rows.slice(1), rows[0]!], rows[0]]],
    [
      'one added in the middle',
      (rows) => [[...rows.slice(0, 20), ...rowsNamed(1, 'new'), ...rows.slice(20)]],
    ],
    [
      'one moved up to just before a new one',
      (rows) => {
        const last = rows.at(-1)!;
        const wanted = [...rows.slice(0, BLOCK_ROWS), last, ...rowsNamed(1, 'new')];
        return [[...wanted, ...rows.slice(BLOCK_ROWS, -1)], last];
      },
    ],
  ])('%s: every other row stays in its block', (_, change) => {
    const rows = rowsNamed(BLOCK_ROWS * 3);
    const blocks = rowBlocks('rows');
    const first = blocks.place(rows);
    const parents = new Map(rows.map((row) => [row, row.parentElement]));
    const [wanted, moved] = change(rows);
    const placed = blocks.place(wanted);
    expect(shown(placed)).toEqual(wanted.map((row) => row.id));
    expect(placed).toEqual(first);
    for (const row of wanted) {
      if (row !== moved && parents.has(row)) expect(row.parentElement).toBe(parents.get(row));
    }
  });

  it('drops a block whose rows are all gone and leaves the others alone', () => {
    const rows = rowsNamed(BLOCK_ROWS * 2);
    const blocks = rowBlocks('rows');
    const [, second] = blocks.place(rows);
    const placed = blocks.place(rows.slice(BLOCK_ROWS));
    expect(placed).toEqual([second]);
    expect(shown(placed)).toEqual(rows.slice(BLOCK_ROWS).map((row) => row.id));
  });

  it('cuts a block that grew too long, keeping its first rows where they are', () => {
    const rows = rowsNamed(BLOCK_ROWS);
    const blocks = rowBlocks('rows');
    const [block] = blocks.place(rows);
    const added = rowsNamed(BLOCK_ROWS_MOST, 'new');
    const wanted = [...rows, ...added];
    const placed = blocks.place(wanted);
    expect(placed[0]).toBe(block);
    expect(sizes(placed)).toEqual([BLOCK_ROWS, BLOCK_ROWS, BLOCK_ROWS]);
    expect(shown(placed)).toEqual(wanted.map((row) => row.id));
    for (const row of rows) expect(row.parentElement).toBe(block);
  });

  it('answers no blocks for no rows, and starts again from there', () => {
    const blocks = rowBlocks('rows');
    blocks.place(rowsNamed(3));
    expect(blocks.place([])).toEqual([]);
    const again = rowsNamed(2, 'again');
    expect(shown(blocks.place(again))).toEqual(['again0', 'again1']);
  });
});
