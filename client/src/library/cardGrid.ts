/**
 * Cards placed in columns by the page itself, from heights that do not change once a card is
 * placed. A card block's children (cards, and slots for notes without a built card) are placed
 * in their order from the top: each card is measured once at its column's width, then put in
 * the column whose bottom is highest (`columnPlacement`). Placing stops where the view (and a
 * screen beyond it) ends; the rest of the block is empty room as high as the cards left are
 * likely to take, and is placed as the view comes near it, slots being filled on the way. Every
 * card above the view is thus placed for good, from its own measured height, and nothing that
 * comes into view or is measured later can move a card in view or take it to another column:
 * only other notes or another width place the block again.
 *
 * Where the web view cannot report sizes, the block keeps the style sheet's own layout.
 */
import { Columns, columnLayout, type ColumnLayout, type ColumnRules } from './columnPlacement';

/**
 * Time one frame may spend placing below the view. What the view shows is placed before the
 * frame whatever it takes, up to the longest a frame may take, so that a jump far down (a drag
 * of the scroll bar) fills over a few frames rather than holding the page.
 */
const FRAME_BUDGET_MS = 10;
const FRAME_MOST_MS = 100;
/** Cards measured together: one layout of the web view for all of them. */
const MEASURED_TOGETHER = 24;
/** What a card is taken to need before any is measured, its gap included. */
const GUESSED_HEIGHT = 176;

interface Grid {
  block: HTMLElement;
  scroller: HTMLElement | null;
  fillSlot: (slot: Element) => void;
  /** The width and rules the placement was made for; null before the first. */
  width: number;
  layout: ColumnLayout | null;
  rules: ColumnRules | null;
  columns: Columns | null;
  /** How many of the block's children are placed, from its first. */
  placed: number;
  /** Heights of the placed cards, for the guess of the rest. */
  placedHeights: number;
  placedCards: number;
  /** The first child not placed, which the style sheet hides with everything after it. */
  frontier: Element | null;
  /** Whether placing stopped before the reach it was asked for. */
  unfinished: boolean;
}

const grids = new Map<HTMLElement, Grid>();
/** A card's measured height and the width and generation it was measured for. */
const measured = new WeakMap<Element, { width: number; generation: number; height: number }>();
/** Bumped when something every card's height depends on changes (the fonts). */
let generation = 0;

const supported = () =>
  typeof ResizeObserver === 'function' && typeof requestAnimationFrame === 'function';

let sizes: ResizeObserver | null = null;
let frame = 0;
const scrollers = new WeakSet<HTMLElement>();

function schedule(): void {
  if (frame === 0) frame = requestAnimationFrame(placeAll);
}

function onSizes(entries: ResizeObserverEntry[]): void {
  let changed = false;
  for (const entry of entries) {
    const target = entry.target as HTMLElement;
    const grid = grids.get(target);
    if (grid) {
      if (grid.layout && grid.block.clientWidth !== grid.width) {
        restart(grid);
        changed = true;
      }
    } else {
      // A card whose image went: the cards under it take its new height.
      const block = target.parentElement;
      const owner = block && grids.get(block);
      if (owner && measured.get(target)?.height !== target.offsetHeight) {
        measured.delete(target);
        restart(owner);
        changed = true;
      }
    }
  }
  // Placed now, before this frame is painted: a new width never shows cards where they were.
  if (changed) placeAll();
}

function watchFonts(): void {
  const fonts = (document as Document & { fonts?: FontFaceSet }).fonts;
  fonts?.addEventListener?.('loadingdone', () => {
    generation += 1;
    for (const grid of grids.values()) restart(grid);
    schedule();
  });
}

function restart(grid: Grid): void {
  grid.unfinished = true;
  grid.layout = null;
  grid.columns = null;
  grid.placed = 0;
  grid.placedHeights = 0;
  grid.placedCards = 0;
}

/**
 * Places the block's cards before the next frame is painted: from its top again when `changed`
 * (the list changed what the block holds; the cards measured before keep their heights, so
 * placing them again costs little), else only where placing has not reached yet. Called by the
 * list at every drawing of the block.
 */
export function placeCards(
  block: HTMLElement,
  scroller: HTMLElement | null,
  fillSlot: (slot: Element) => void,
  changed: boolean,
): void {
  if (!supported()) return;
  let grid = grids.get(block);
  if (grid && !changed) {
    // Unchanged: nothing to do unless placing stopped short, or the block was away meanwhile.
    if (grid.unfinished) schedule();
    return;
  }
  if (!grid) {
    if (!sizes) {
      sizes = new ResizeObserver(onSizes);
      watchFonts();
    }
    grid = {
      block,
      scroller,
      fillSlot,
      width: -1,
      layout: null,
      rules: null,
      columns: null,
      placed: 0,
      placedHeights: 0,
      placedCards: 0,
      frontier: null,
      unfinished: true,
    };
    grids.set(block, grid);
    sizes.observe(block);
  }
  if (scroller && !scrollers.has(scroller)) {
    scrollers.add(scroller);
    scroller.addEventListener('scroll', schedule, { passive: true });
  }
  grid.scroller = scroller;
  restart(grid);
  schedule();
}

function markFrontier(grid: Grid, child: Element | null): void {
  if (grid.frontier === child) return;
  grid.frontier?.classList.remove('unplaced');
  child?.classList.add('unplaced');
  grid.frontier = child;
}

function readRules(block: HTMLElement): ColumnRules | null {
  const style = getComputedStyle(block);
  const number = (name: string) => parseFloat(style.getPropertyValue(name));
  const rules = {
    columnMin: number('--column-min'),
    columnsMost: number('--columns-most'),
    columnGap: number('--column-gap'),
    cardGap: number('--card-gap'),
  };
  return Object.values(rules).every(Number.isFinite) ? rules : null;
}

/** The block's own layout when the style sheet gives no rules for placing (or no sizes). */
function giveUp(grid: Grid): void {
  grids.delete(grid.block);
  sizes?.unobserve(grid.block);
  markFrontier(grid, null);
  grid.block.classList.remove('placing');
  grid.block.style.removeProperty('height');
}

function placeAll(): void {
  frame = 0;
  const start = performance.now();
  const deadline = { below: start + FRAME_BUDGET_MS, most: start + FRAME_MOST_MS };
  const inOrder = [...grids.values()].sort((a, b) =>
    a.block.compareDocumentPosition(b.block) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1,
  );
  for (const grid of inOrder) {
    if (!grid.block.isConnected) {
      // Gone from the page (another layout, a view without it): a later drawing that brings it
      // back places it again from its top.
      grids.delete(grid.block);
      sizes?.unobserve(grid.block);
      continue;
    }
    const done = advance(grid, deadline);
    // A block above another must be placed down to the view before the one below it is, or
    // its height could still change under cards in view.
    if (!done) {
      schedule();
      break;
    }
  }
}

/** Where placing has to reach in the block: the end of the view and a screen beyond it. */
function reach(grid: Grid): { reach: number; inView: number } {
  const { scroller, block } = grid;
  if (!scroller) return { reach: Infinity, inView: 0 };
  const view = scroller.getBoundingClientRect();
  const top = block.getBoundingClientRect().top;
  const viewEnd = view.top + scroller.clientHeight - top;
  return { reach: viewEnd + scroller.clientHeight, inView: Math.max(0, viewEnd) };
}

/** Places the block's children down to the reach; false when time ran out before it. */
function advance(grid: Grid, deadline: { below: number; most: number }): boolean {
  const { block } = grid;
  if (!grid.layout || !grid.columns || !grid.rules) {
    const rules = readRules(block);
    const width = block.clientWidth;
    if (!rules) {
      giveUp(grid);
      return true;
    }
    // From here on the block is placed by this module (and hides what is not placed yet).
    block.classList.add('placing');
    grid.rules = rules;
    grid.width = width;
    grid.layout = columnLayout(width, rules);
    grid.columns = new Columns(grid.layout.count, rules.cardGap);
  }
  const { layout, columns } = grid;
  const { reach: needed, inView } = reach(grid);
  const children = block.children;
  let finished = true;
  while (grid.placed < children.length && columns.lowestTop < needed) {
    const now = performance.now();
    if (now > deadline.most || (now > deadline.below && columns.lowestTop >= inView)) {
      finished = false;
      break;
    }
    const child = children[grid.placed]!;
    if (child.classList.contains('card-slot')) {
      grid.fillSlot(child);
      // A slot that could not be filled (its notes went) takes no room.
      if (children[grid.placed] === child) grid.placed += 1;
      continue;
    }
    measureFrom(grid, grid.placed, layout.width);
    const card = child as HTMLElement;
    const height = measured.get(card)!.height;
    const spot = columns.place(height);
    putCard(card, layout.lefts[spot.column]!, spot.top, layout.width);
    grid.placed += 1;
    grid.placedHeights += height + grid.rules!.cardGap;
    grid.placedCards += 1;
  }
  markFrontier(grid, children[grid.placed] ?? null);
  setHeight(grid);
  grid.unfinished = !finished;
  return finished;
}

const heightOf = (card: Element, width: number) => {
  const known = measured.get(card);
  return known && known.width === width && known.generation === generation ? known : null;
};

/** Measures the cards from this child on that have no height for the width, a few at once. */
function measureFrom(grid: Grid, from: number, width: number): void {
  const children = grid.block.children;
  if (heightOf(children[from]!, width)) return;
  const batch: HTMLElement[] = [];
  for (let i = from; i < children.length && batch.length < MEASURED_TOGETHER; i++) {
    const child = children[i] as HTMLElement;
    if (child.classList.contains('card-slot')) break;
    if (heightOf(child, width)) continue;
    child.classList.add('measuring');
    child.style.width = `${width}px`;
    batch.push(child);
  }
  // One layout for the batch: the heights are all read before any card is changed again.
  const heights = batch.map((card) => card.getBoundingClientRect().height);
  batch.forEach((card, i) => {
    card.classList.remove('measuring');
    const height = heights[i]!;
    measured.set(card, { width, generation, height });
    // Laid out or skipped out of view, the card takes the same room.
    card.style.containIntrinsicSize = `${width}px ${height}px`;
    if (card.querySelector('.card-img')) sizes?.observe(card);
  });
}

function putCard(card: HTMLElement, left: number, top: number, width: number): void {
  const style = card.style;
  const to = (name: 'left' | 'top' | 'width', value: number) => {
    const text = `${value}px`;
    if (style[name] !== text) style[name] = text;
  };
  to('left', left);
  to('top', top);
  to('width', width);
  // A card that marked where another block's placing stopped is placed here.
  if (card.classList.contains('unplaced')) card.classList.remove('unplaced');
}

/** Room for what is placed and a guess for the rest. */
function setHeight(grid: Grid): void {
  const { block, columns, layout } = grid;
  if (!columns || !layout) return;
  let left = 0;
  const children = block.children;
  for (let i = grid.placed; i < children.length; i++) {
    const child = children[i] as HTMLElement;
    left += child.classList.contains('card-slot')
      ? Number(child.style.getPropertyValue('--waiting')) || 1
      : 1;
  }
  const each = grid.placedCards > 0 ? grid.placedHeights / grid.placedCards : GUESSED_HEIGHT;
  const tops = columns.tops.reduce((sum, top) => sum + top, 0);
  const guessed = left > 0 ? (tops + left * each) / layout.count : 0;
  // Never shorter by more than the room below the view: the web view would scroll what shows.
  const before = parseFloat(block.style.height) || 0;
  const { scroller } = grid;
  const slack =
    scroller && scroller.scrollTop > 0
      ? scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop
      : Infinity;
  const height = Math.max(columns.height, guessed, before - slack);
  const text = `${Math.ceil(height)}px`;
  if (block.style.height !== text) block.style.height = text;
}
