import type { NotePreview, NoteRecord, Person, RegisterMap, Role } from '../model/records';
import { noteMap } from '../store/workingSet';
import { cardLayout, mainElement, searchText } from '../frame/state/frameState';
import { el } from '../ui/el';
import { placeChildren } from '../ui/placeChildren';
import { placeCards } from './cardGrid';
import { notebookName, onNotebookAddress } from './cardChips';
import { noteCard } from './noteCard';

/** What a card was built from. Records replace these values whole on every change. */
interface CardInputs {
  preview: NotePreview;
  f: RegisterMap;
  u: RegisterMap;
  people: readonly Person[];
  role: Role;
  search: string;
  onNotebook: boolean;
  notebook: string;
}

interface CachedCard {
  inputs: CardInputs;
  signature: string;
  element: HTMLElement;
}

const cards = new Map<string, CachedCard>();
/**
 * How many cards the cache holds per search: a search typed further has none yet, and then no
 * note past the first few is looked up at all.
 */
const cardsPerSearch = new Map<string, number>();

function countCard(search: string, by: number): void {
  const count = (cardsPerSearch.get(search) ?? 0) + by;
  if (count > 0) cardsPerSearch.set(search, count);
  else cardsPerSearch.delete(search);
}

function keepCard(id: string, card: CachedCard): void {
  const before = cards.get(id);
  if (before) countCard(before.inputs.search, -1);
  cards.set(id, card);
  countCard(card.inputs.search, 1);
}

function dropCard(id: string): void {
  const before = cards.get(id);
  if (!before) return;
  cards.delete(id);
  countCard(before.inputs.search, -1);
}

function inputsOf(note: NoteRecord, search: string, onNotebook: boolean): CardInputs {
  const { preview, f, u, people, role } = note;
  return { preview, f, u, people, role, search, onNotebook, notebook: notebookName(note) ?? '' };
}

const unchanged = (a: CardInputs, note: NoteRecord, search: string, onNotebook: boolean) =>
  a.preview === note.preview &&
  a.f === note.f &&
  a.u === note.u &&
  a.people === note.people &&
  a.role === note.role &&
  a.search === search &&
  a.onNotebook === onNotebook &&
  a.notebook === (notebookName(note) ?? '');

/** Everything a card shows, as one text: an equal text means an equal card. */
export function cardSignature(inputs: CardInputs): string {
  const { title, text, items, files } = inputs.preview;
  return JSON.stringify([
    { title, text, items, files },
    inputs.f,
    inputs.u,
    inputs.people.map((person) => [person.sub, person.role]),
    inputs.role,
    inputs.search,
    inputs.onNotebook,
    inputs.notebook,
  ]);
}

/**
 * The note's card, reused while its signature stays the same. The records replace their
 * preview, field maps and members whole on every change, so when all of them are the very
 * values the card was built from, the signature cannot have changed and is not recomputed.
 */
function cardOf(note: NoteRecord, search: string, onNotebook: boolean): HTMLElement {
  const cached = cards.get(note.id);
  if (cached && unchanged(cached.inputs, note, search, onNotebook)) return cached.element;
  const inputs = inputsOf(note, search, onNotebook);
  const signature = cardSignature(inputs);
  if (cached && cached.signature === signature) {
    cached.inputs = inputs;
    return cached.element;
  }
  const element = noteCard(note, search);
  keepCard(note.id, { inputs, signature, element });
  return element;
}

/** The note's card when the one built is still right for it, else null. */
function builtCard(note: NoteRecord, search: string, onNotebook: boolean): HTMLElement | null {
  const cached = cards.get(note.id);
  if (cached && unchanged(cached.inputs, note, search, onNotebook)) return cached.element;
  // A card built for another search or address differs for sure; only records replaced by
  // equal ones need their signature compared.
  if (cached && cached.inputs.search === search && cached.inputs.onNotebook === onNotebook) {
    const inputs = inputsOf(note, search, onNotebook);
    if (cached.signature === cardSignature(inputs)) {
      cached.inputs = inputs;
      return cached.element;
    }
  }
  return null;
}

/**
 * Cards a block builds at once, from its top: a few screenfuls of the first column, or of the
 * rows. Further down, each run of notes without a built card waits in a slot as high as the
 * layout guesses those cards, laid out (see `.card`), and their cards are built when the slot
 * comes near the view. A long list is thus drawn, and redrawn on every keystroke of a search,
 * in the time of its first cards; the layout places a few hundred slots instead of thousands
 * of cards; and memory holds the cards that were seen rather than all of them.
 */
export const BUILT_AT_ONCE = 12;
/**
 * Notes one slot waits for, on average: a screenful or two of cards, built together. A slot
 * ends after a note whose id says so (see `endsSlot`), or at twice this many notes.
 */
const SLOT_NOTES = 16;
const SLOT_NOTES_MOST = 2 * SLOT_NOTES;
/**
 * Notes a block makes a card or a slot for at first: more than the tallest view and a screen
 * beyond it holds. The notes after them wait in the block's tail, one element however many
 * they are, which makes the next this many when it comes near the view. So a redraw over
 * thousands of matches costs what it shows, and a search keystroke is not a walk of them all.
 */
export const MADE_AT_ONCE = 256;
/** How far beyond the view a slot is filled, so that scrolling meets built cards. */
const FILL_MARGIN = '100% 0px';
/** Time one slice of filling may take when the web view cannot tell what is in view. */
const SLICE_MS = 8;

/** A block of the last drawing per place in the list, with the elements it was made with. */
interface DrawnBlock {
  block: HTMLElement;
  /** The layout's class names the block was made with (placing adds one of its own). */
  layout: string;
  elements: HTMLElement[];
  search: string;
  onNotebook: boolean;
  /** The slots placed in the block. */
  slots: Slot[];
  /** The notes the block shows, in order; the first `made` of them have a card or a slot. */
  notes: readonly NoteRecord[];
  made: number;
  /** The last element while some notes have neither (see `MADE_AT_ONCE`). */
  tail: HTMLElement | null;
}

/** What a slot waits for, and where it was placed. */
interface Slot {
  element: HTMLElement;
  ids: readonly string[];
  drawn: DrawnBlock | null;
}

/** Slots by their first note, used again while they wait for the same notes. */
const slots = new Map<string, Slot>();
const slotOfElement = new WeakMap<Element, Slot>();

/**
 * Whether a slot ends after this note. The note's own id decides, not its place, so that notes
 * coming in or going at one place (a pull putting new notes first, an edited note moving to the
 * top) leave the slots elsewhere waiting for the same notes, which are then kept as they are.
 * Ids are UUIDs; any other id works too, with slots of other sizes.
 */
function endsSlot(id: string): boolean {
  let hash = 0;
  for (let i = Math.max(0, id.length - 4); i < id.length; i++) {
    hash = Math.imul(hash ^ id.charCodeAt(i), 0x9e3779b1);
  }
  // The top four bits: one note in sixteen.
  return hash >>> 28 === 0;
}

const sameIds = (a: readonly string[], b: readonly NoteRecord[]): boolean =>
  a.length === b.length && b.every((note, index) => a[index] === note.id);

function slotFor(run: readonly NoteRecord[]): Slot {
  const first = run[0]!.id;
  const kept = slots.get(first);
  if (kept && sameIds(kept.ids, run)) return kept;
  if (kept) forget(kept);
  const element = document.createElement('div');
  element.className = 'card-slot';
  element.style.setProperty('--waiting', String(run.length));
  const slot: Slot = { element, ids: run.map((note) => note.id), drawn: null };
  slots.set(first, slot);
  slotOfElement.set(element, slot);
  return slot;
}

function forget(slot: Slot): void {
  if (slots.get(slot.ids[0]!) === slot) slots.delete(slot.ids[0]!);
  filler?.unobserve(slot.element);
}

/** Builds the cards a slot waits for in its place, if the slot is still where it was put. */
function fill(element: Element): void {
  const tailOf = blockOfTail.get(element);
  if (tailOf) {
    growTail(tailOf, element);
    return;
  }
  const slot = slotOfElement.get(element);
  if (!slot) return;
  const { drawn } = slot;
  const index =
    drawn && element.parentNode === drawn.block ? drawn.elements.indexOf(slot.element) : -1;
  if (!drawn || index < 0 || slots.get(slot.ids[0]!) !== slot) {
    filler?.unobserve(element);
    return;
  }
  forget(slot);
  const built: HTMLElement[] = [];
  for (const id of slot.ids) {
    const note = noteMap.get(id);
    if (note) built.push(cardOf(note, drawn.search, drawn.onNotebook));
  }
  slot.element.replaceWith(...built);
  drawn.elements.splice(index, 1, ...built);
}

/** Fills slots as they come near the view of the main list (or the page's, before it exists). */
let filler: IntersectionObserver | null = null;
let fillerRoot: Element | null = null;
let waiting: Element[] = [];
let sliceTimer: ReturnType<typeof setTimeout> | null = null;

function watch(element: Element): void {
  if (typeof IntersectionObserver !== 'function') {
    // Without a way to see what is in view, slots are filled in order in short slices.
    waiting.push(element);
    sliceTimer ??= setTimeout(fillSlice, 0);
    return;
  }
  const root = mainElement();
  if (!filler || fillerRoot !== root) {
    filler?.disconnect();
    fillerRoot = root;
    filler = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) if (entry.isIntersecting) fill(entry.target);
      },
      { root, rootMargin: FILL_MARGIN },
    );
  }
  filler.observe(element);
}

function fillSlice(): void {
  sliceTimer = null;
  const end = performance.now() + SLICE_MS;
  while (waiting.length > 0 && performance.now() < end) fill(waiting.shift()!);
  waiting = waiting.filter((element) => element.isConnected);
  if (waiting.length > 0) sliceTimer = setTimeout(fillSlice, 0);
}

/** Drops the cards and slots of notes that are gone. */
export function pruneCards(): void {
  for (const id of [...cards.keys()]) if (!noteMap.has(id)) dropCard(id);
  for (const slot of slots.values()) if (slot.ids.some((id) => !noteMap.has(id))) forget(slot);
}

/** The elements made for some of a block's notes: built cards, and slots for the others. */
interface MadeParts {
  elements: HTMLElement[];
  slots: Slot[];
  /** Where the making stopped: at `to` or, so that a slot keeps its notes, where its run ends. */
  end: number;
}

/**
 * Cards and slots for `notes[from]` up to `notes[to]`, and on to the end of the run of notes
 * without a card there: the slots are those a drawing of every note would make.
 */
function makeParts(
  notes: readonly NoteRecord[],
  from: number,
  to: number,
  search: string,
  onNotebook: boolean,
): MadeParts {
  const elements: HTMLElement[] = [];
  const placed: Slot[] = [];
  let run: NoteRecord[] = [];
  const endRun = (): void => {
    if (run.length === 0) return;
    const slot = slotFor(run);
    placed.push(slot);
    elements.push(slot.element);
    run = [];
  };
  // Counted before this making builds any: each note comes once, so the cards built below for
  // the first notes are never the ones looked for further down.
  const anyBuilt = cardsPerSearch.has(search);
  let index = from;
  for (; index < notes.length && (index < to || run.length > 0); index++) {
    const note = notes[index]!;
    const card =
      index < BUILT_AT_ONCE
        ? cardOf(note, search, onNotebook)
        : anyBuilt
          ? builtCard(note, search, onNotebook)
          : null;
    if (card) {
      endRun();
      if (index >= to) break;
      elements.push(card);
    } else {
      run.push(note);
      if (run.length === SLOT_NOTES_MOST || endsSlot(note.id)) endRun();
    }
  }
  endRun();
  return { elements, slots: placed, end: index };
}

/** Tails by their element, with the block they end. */
const blockOfTail = new WeakMap<Element, DrawnBlock>();

/** The block's tail for this many notes without an element (kept from the last drawing). */
function tailFor(last: DrawnBlock | undefined, left: number): HTMLElement | null {
  if (left <= 0) return null;
  const tail = last?.tail ?? document.createElement('div');
  tail.className = 'card-slot card-tail';
  const count = String(left);
  if (tail.style.getPropertyValue('--waiting') !== count)
    tail.style.setProperty('--waiting', count);
  return tail;
}

/** Makes the next notes of the block whose tail came near the view, in the tail's place. */
function growTail(drawn: DrawnBlock, tail: Element): void {
  filler?.unobserve(tail);
  if (drawn.tail !== tail || tail.parentNode !== drawn.block) return;
  const { notes, search, onNotebook } = drawn;
  const made = makeParts(notes, drawn.made, drawn.made + MADE_AT_ONCE, search, onNotebook);
  drawn.made = made.end;
  // The tail stays the block's last element while notes are left for it, else it goes.
  tail.before(...made.elements);
  const left = notes.length - made.end;
  drawn.tail = tailFor(drawn, left);
  drawn.elements.splice(drawn.elements.length - 1, left > 0 ? 0 : 1, ...made.elements);
  if (left > 0) watch(tail);
  else tail.remove();
  drawn.slots.push(...made.slots);
  for (const slot of made.slots) {
    slot.drawn = drawn;
    watch(slot.element);
  }
}

/**
 * Whether the block holds these very elements as it did: a card is one element wherever it is
 * shown, so another view's block may have taken it since (the Reminders view takes the cards of
 * notes that the Notes view shows too), and the block must then be filled again.
 */
const holdsElements = (block: Element, held: readonly Element[], b: readonly Element[]): boolean =>
  held.length === b.length &&
  held.every((element, index) => element === b[index] && element.parentNode === block);

/** The block of the last drawing per place in the list, kept while it shows the same cards. */
const blocks = new Map<string, DrawnBlock>();

/**
 * A block of the notes' cards in the current layout ("cards grid" or "cards rows"), reusing
 * built cards. `place` names where in the list the block goes, so that a block showing the
 * same cards as last time is itself kept. Past the first `BUILT_AT_ONCE` notes, those without
 * a built card wait in slots (see there). Afterwards the cards and slots of notes that are gone
 * are dropped, unless the caller does that itself (`prune` false).
 */
export function drawCards(notes: readonly NoteRecord[], place = 'all', prune = true): HTMLElement {
  const search = searchText();
  const onNotebook = onNotebookAddress();
  const last = blocks.get(place);
  // A block redrawn for the same search keeps making as many notes as it had reached, so that
  // what was scrolled to stays made; another search starts again from the top.
  const reached = last && last.search === search && last.onNotebook === onNotebook ? last.made : 0;
  const made = makeParts(notes, 0, Math.max(MADE_AT_ONCE, reached), search, onNotebook);
  const { elements, slots: placed } = made;
  if (prune) pruneCards();
  const className = cardLayout() === 'list' ? 'cards rows' : 'cards grid';
  const tail = tailFor(last, notes.length - made.end);
  if (tail) elements.push(tail);
  let drawn: DrawnBlock;
  let changed = true;
  if (last && last.layout === className) {
    // The same block takes the new cards: only what changed moves, so a note coming in at
    // the top of a long list costs the web view the top of it, not every card and slot again.
    drawn = last;
    changed = !holdsElements(drawn.block, drawn.elements, elements);
    if (changed) placeChildren(drawn.block, elements);
    drawn.elements = elements;
    drawn.search = search;
    drawn.onNotebook = onNotebook;
  } else {
    drawn = {
      block: el('div', { class: className }, elements),
      layout: className,
      elements,
      search,
      onNotebook,
      slots: placed,
      notes,
      made: 0,
      tail: null,
    };
    blocks.set(place, drawn);
  }
  drawn.notes = notes;
  drawn.made = made.end;
  if (drawn.tail && drawn.tail !== tail) filler?.unobserve(drawn.tail);
  drawn.tail = tail;
  if (tail) {
    blockOfTail.set(tail, drawn);
    watch(tail);
  }
  if (last) {
    // Slots no longer placed are watched no longer, or the observer would go on looking at
    // every slot of every drawing.
    const kept = new Set(placed);
    for (const slot of last.slots) if (!kept.has(slot)) forget(slot);
  }
  drawn.slots = placed;
  for (const slot of placed) {
    slot.drawn = drawn;
    watch(slot.element);
  }
  placeCards(drawn.block, mainElement(), fill, changed);
  return drawn.block;
}
