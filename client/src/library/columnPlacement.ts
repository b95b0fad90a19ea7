/**
 * Where cards go in a masonry of columns: each card, in the list's order, goes to the column
 * whose bottom is highest (the leftmost among equals), under what that column holds. Only the
 * heights of the cards placed before it decide, so a card's place never changes while the cards
 * before it, their heights and the width stay the same.
 */

/** How a block lays out its columns, as the style sheet gives it. */
export interface ColumnRules {
  /** The narrowest a column may be. */
  columnMin: number;
  /** The most columns, whatever the width. */
  columnsMost: number;
  /** Space between two columns. */
  columnGap: number;
  /** Space between two cards of a column. */
  cardGap: number;
}

export interface ColumnLayout {
  count: number;
  width: number;
  /** The left edge of each column. */
  lefts: number[];
}

/** As many columns of at least `columnMin` as the width holds (one at least), sharing it. */
export function columnLayout(width: number, rules: ColumnRules): ColumnLayout {
  const fit = Math.floor((width + rules.columnGap) / (rules.columnMin + rules.columnGap));
  const count = Math.max(1, Math.min(rules.columnsMost, fit));
  const columnWidth = Math.max(0, (width - (count - 1) * rules.columnGap) / count);
  const lefts = Array.from({ length: count }, (_, i) => i * (columnWidth + rules.columnGap));
  return { count, width: columnWidth, lefts };
}

export interface Spot {
  column: number;
  top: number;
}

/** The columns' bottoms as cards are placed one after another. */
export class Columns {
  /** Where the next card of each column starts. */
  readonly tops: number[];

  constructor(
    count: number,
    private readonly cardGap: number,
  ) {
    this.tops = new Array<number>(count).fill(0);
  }

  /** The top a card placed now would get: the highest bottom. */
  get lowestTop(): number {
    return Math.min(...this.tops);
  }

  /** Places a card of this height and says where. */
  place(height: number): Spot {
    let column = 0;
    for (let i = 1; i < this.tops.length; i++) if (this.tops[i]! < this.tops[column]!) column = i;
    const top = this.tops[column]!;
    this.tops[column] = top + height + this.cardGap;
    return { column, top };
  }

  /** The height the placed cards take: the longest column, without the gap below its last. */
  get height(): number {
    const longest = Math.max(...this.tops);
    return longest > 0 ? longest - this.cardGap : 0;
  }
}
