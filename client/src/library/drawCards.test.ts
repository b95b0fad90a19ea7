import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { queryNotes } from '../model/query';
import { setUserField } from '../model/setters';
import { noteMap } from '../store/workingSet';
import { setSearchText, setView } from '../frame/state/frameState';
import { BUILT_AT_ONCE, MADE_AT_ONCE } from './drawCards';
import { drawList } from './drawList';
import { listMain, useListFrame } from './testing/listFrame';
import { sketchNote } from './testing/notes';

/** Stands in for the web view's IntersectionObserver: the test says what came into view. */
class FakeObserver {
  static all: FakeObserver[] = [];
  observed = new Set<Element>();
  constructor(private readonly callback: IntersectionObserverCallback) {
    FakeObserver.all.push(this);
  }
  observe(target: Element): void {
    this.observed.add(target);
  }
  unobserve(target: Element): void {
    this.observed.delete(target);
  }
  disconnect(): void {
    this.observed.clear();
  }
  static show(target: Element): void {
    for (const observer of FakeObserver.all) {
      if (!observer.observed.has(target)) continue;
      const entry = { target, isIntersecting: true } as unknown as IntersectionObserverEntry;
      observer.callback([entry], observer as unknown as IntersectionObserver);
    }
  }
}

const main = listMain;
const block = () => main().querySelector<HTMLElement>('.cards')!;

/** The block as its children show it: "id" per built card, "…n" per slot waiting for n notes. */
function shown(): string[] {
  return [...block().children].map((child) =>
    child.classList.contains('card-slot')
      ? `…${(child as HTMLElement).style.getPropertyValue('--waiting')}`
      : (child as HTMLElement).dataset['id']!,
  );
}
const slots = () => [...block().querySelectorAll('.card-slot')];
/** How many notes each slot waits for, in order. */
const waiting = () =>
  shown().flatMap((part) => (part.startsWith('…') ? [Number(part.slice(1))] : []));
const sum = (counts: number[]) => counts.reduce((a, b) => a + b, 0);

let lists = 0;
/** New notes, each test's own, in the order the list shows them (the first edited last). */
function notes(count: number): string[] {
  lists += 1;
  const ids: string[] = [];
  for (let i = 0; i < count; i++) {
    const id = `l${lists}-${String(i).padStart(2, '0')}`;
    sketchNote({ id, edited: 1000 - i, preview: { title: `note ${id}` } });
    ids.push(id);
  }
  return ids;
}

beforeAll(() => vi.stubGlobal('IntersectionObserver', FakeObserver));
useListFrame();

beforeEach(() => {
  setView({ kind: 'notes' });
  setSearchText('');
});

describe('a long list', () => {
  it('builds its first cards at once and keeps the rest waiting, in order', () => {
    const ids = notes(BUILT_AT_ONCE + 100);
    drawList();
    expect(shown().slice(0, BUILT_AT_ONCE)).toEqual(ids.slice(0, BUILT_AT_ONCE));
    const counts = waiting();
    expect(counts).toHaveLength(shown().length - BUILT_AT_ONCE);
    expect(sum(counts)).toBe(100);
    // Slots of a screenful or two each: several of them, none very long.
    expect(counts.length).toBeGreaterThan(2);
    expect(Math.max(...counts)).toBeLessThanOrEqual(32);
  });

  it('builds the cards of a slot in its place when it comes near the view', () => {
    const ids = notes(BUILT_AT_ONCE + 60);
    drawList();
    const before = shown();
    const lastCount = waiting().at(-1)!;
    FakeObserver.show(slots().at(-1)!);
    expect(shown()).toEqual([...before.slice(0, -1), ...ids.slice(-lastCount)]);
    for (const slot of slots()) FakeObserver.show(slot);
    expect(shown()).toEqual(ids);
    expect(block().querySelector('.card-slot')).toBeNull();
  });

  it('redraws unchanged without moving anything, filled or waiting', () => {
    const ids = notes(BUILT_AT_ONCE + 40);
    drawList();
    FakeObserver.show(slots()[1]!);
    const before = [...block().children];
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(main(), { childList: true, subtree: true, attributes: true });
    drawList();
    // Another note changing redraws the list, and the waiting slots stay as they were.
    setUserField(noteMap.get(ids[0]!)!, 'archived', false);
    drawList();
    changes.push(...observer.takeRecords());
    observer.disconnect();
    expect(changes).toEqual([]);
    expect([...block().children]).toEqual(before);
  });

  it('never shows a card built for another search, nor fills a slot of an older drawing', () => {
    const ids = notes(BUILT_AT_ONCE + 10);
    drawList();
    for (const slot of slots()) FakeObserver.show(slot);
    setSearchText('note');
    drawList();
    // The cards built earlier show no marks, so each note waits for a card with them.
    expect(shown().slice(0, BUILT_AT_ONCE)).toEqual(ids.slice(0, BUILT_AT_ONCE));
    expect(sum(waiting())).toBe(10);
    for (const slot of slots()) FakeObserver.show(slot);
    expect(block().querySelectorAll('.card mark')).toHaveLength(ids.length);
    setSearchText('');
    drawList();
    const stale = slots().at(-1)!;
    // Archived, a note leaves the list and the notes of its slot wait in a slot of their own.
    setUserField(noteMap.get(ids.at(-1)!)!, 'archived', true);
    drawList();
    FakeObserver.show(stale);
    expect(stale.isConnected).toBe(false);
    expect(shown().slice(0, BUILT_AT_ONCE)).toEqual(ids.slice(0, BUILT_AT_ONCE));
    expect(sum(waiting())).toBe(9);
  });

  it('keeps the block and the slots further down when notes come in at the top', () => {
    const ids = notes(BUILT_AT_ONCE + 200);
    drawList();
    const firstBlock = block();
    const waitingSlots = slots();
    // Newer notes, as a pull brings them: they go first.
    for (let i = 0; i < 5; i++) {
      sketchNote({ id: `${ids[0]}-new-${i}`, edited: 2000 + i, preview: { title: `new ${i}` } });
    }
    drawList();
    expect(block()).toBe(firstBlock);
    expect(slots()).toEqual(waitingSlots);
    expect(shown().slice(0, 5)).toEqual([4, 3, 2, 1, 0].map((i) => `${ids[0]}-new-${i}`));
    // The cards that were built stay built; every note is still there once, in order.
    for (const slot of slots()) FakeObserver.show(slot);
    expect(shown()).toEqual([...[4, 3, 2, 1, 0].map((i) => `${ids[0]}-new-${i}`), ...ids]);
  });

  it('leaves out notes that went while their slot waited', () => {
    const ids = notes(BUILT_AT_ONCE + 3);
    drawList();
    noteMap.delete(ids.at(-1)!);
    FakeObserver.show(slots()[0]!);
    expect(shown()).toEqual(ids.slice(0, -1));
  });

  it('fills every slot in short slices where nothing tells what is in view', async () => {
    vi.stubGlobal('IntersectionObserver', undefined);
    try {
      const ids = notes(BUILT_AT_ONCE + 40);
      drawList();
      expect(slots().length).toBeGreaterThan(0);
      await vi.waitFor(() => expect(shown()).toEqual(ids));
    } finally {
      vi.stubGlobal('IntersectionObserver', FakeObserver);
    }
  });
});

/** Brings every slot and the tail into view, those they make too, until every card is built. */
function showAll(): void {
  for (let left = slots(); left.length > 0; left = slots())
    for (const slot of left) FakeObserver.show(slot);
}
const tail = () => block().querySelector<HTMLElement>(':scope > .card-tail');

describe('a list longer than what a drawing makes', () => {
  it('makes its first notes and holds the rest in one tail, which makes them as it comes near', () => {
    const ids = notes(4 * MADE_AT_ONCE);
    drawList();
    const counts = waiting();
    // Every note is there once: built, waiting in a slot, or in the tail, the last child.
    expect(shown().length - counts.length + sum(counts)).toBe(ids.length);
    expect(block().lastElementChild).toBe(tail());
    expect(sum(counts.slice(0, -1)) + BUILT_AT_ONCE).toBeLessThan(MADE_AT_ONCE + 32);
    expect(block().children.length).toBeLessThan(MADE_AT_ONCE / 4);
    const first = tail()!;
    FakeObserver.show(first);
    // Still the last child, now waiting for fewer notes.
    expect(block().lastElementChild).toBe(first);
    expect(Number(first.style.getPropertyValue('--waiting'))).toBeLessThan(3 * MADE_AT_ONCE);
    showAll();
    expect(shown()).toEqual(ids);
    expect(tail()).toBeNull();
  });

  it('keeps what was reached when redrawn, and reaches every note once after changes', () => {
    const ids = notes(3 * MADE_AT_ONCE);
    drawList();
    FakeObserver.show(tail()!);
    FakeObserver.show(tail()!);
    const before = [...block().children];
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(block(), { childList: true });
    // A note further down changing redraws the list: what was made stays as it was.
    setUserField(noteMap.get(ids.at(-1)!)!, 'tags', ['later']);
    drawList();
    observer.disconnect();
    expect([...changes, ...observer.takeRecords()]).toEqual([]);
    expect([...block().children]).toEqual(before);
    // Newer notes at the top, as a pull brings them, and a note from the tail edited to the top.
    const added = [0, 1, 2].map((i) => {
      sketchNote({ id: `${ids[0]}-new-${i}`, edited: 5000 + i });
      return `${ids[0]}-new-${i}`;
    });
    const deep = noteMap.get(ids.at(-5)!)!;
    deep.edited = 6000;
    drawList();
    showAll();
    expect(shown()).toEqual([deep.id, ...added.reverse(), ...ids.filter((id) => id !== deep.id)]);
  });

  it('shows exactly the notes a search finds, however far it is scrolled', () => {
    notes(3 * MADE_AT_ONCE);
    drawList();
    showAll();
    setSearchText('3');
    drawList();
    expect(block().children.length).toBeLessThan(MADE_AT_ONCE / 4);
    showAll();
    expect(shown()).toEqual(queryNotes({ kind: 'notes' }, '3').map((note) => note.id));
    setSearchText('30');
    drawList();
    showAll();
    expect(shown()).toEqual(queryNotes({ kind: 'notes' }, '30').map((note) => note.id));
  });
});
