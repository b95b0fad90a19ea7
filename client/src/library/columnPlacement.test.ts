import { describe, expect, it } from 'vitest';
import { Columns, columnLayout, type ColumnRules } from './columnPlacement';

const wide: ColumnRules = { columnMin: 240, columnsMost: Infinity, columnGap: 16, cardGap: 16 };
const narrow: ColumnRules = { columnMin: 150, columnsMost: 2, columnGap: 8, cardGap: 8 };
const rows: ColumnRules = { columnMin: 0, columnsMost: 1, columnGap: 0, cardGap: 12 };

describe('columnLayout', () => {
  it.each([
    ['one column below two minimum widths and a gap', wide, 495, 1, 495],
    ['two columns at exactly two widths and a gap', wide, 496, 2, 240],
    ['four columns sharing the rest', wide, 1100, 4, 263],
    ['one column when the width is below the minimum', wide, 200, 1, 200],
    ['two narrow columns at most', narrow, 700, 2, 346],
    ['one narrow column when two do not fit', narrow, 307, 1, 307],
    ['rows: always one column', rows, 640, 1, 640],
  ])('%s', (_name, rules, width, count, columnWidth) => {
    const layout = columnLayout(width, rules);
    expect([layout.count, layout.width]).toEqual([count, columnWidth]);
    expect(layout.lefts.at(-1)! + layout.width).toBeCloseTo(width);
  });
});

describe('Columns', () => {
  it('puts each card under the highest bottom, the leftmost among equals', () => {
    const columns = new Columns(3, 16);
    const spots = [100, 50, 80, 30, 40, 10].map((height) => columns.place(height));
    expect(spots).toEqual([
      { column: 0, top: 0 },
      { column: 1, top: 0 },
      { column: 2, top: 0 },
      { column: 1, top: 66 },
      { column: 2, top: 96 },
      { column: 1, top: 112 },
    ]);
    expect(columns.height).toBe(136);
    expect(columns.lowestTop).toBe(116);
  });

  it('places cards the same way again from the same heights', () => {
    const heights = Array.from({ length: 200 }, (_, i) => 60 + ((i * 7919) % 300));
    const once = new Columns(4, 16);
    const again = new Columns(4, 16);
    expect(heights.map((h) => again.place(h))).toEqual(heights.map((h) => once.place(h)));
  });
});
