import type { NotePreview, NoteRecord, Person, RegisterMap, Role } from '../model/records';
import { noteMap } from '../store/workingSet';
import { cardLayout, mainElement, searchText } from '../frame/state/frameState';
import { el } from '../ui/el';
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
  cards.set(note.id, { inputs, signature, element });
  forgetSlot(note.id);
  return element;
}

/** The note's card when the one built is still right for it, else the note's slot. */
function builtCard(note: NoteRecord, search: string, onNotebook: boolean): HTMLElement {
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
  return slotOf(note.id);
}

/**
 * Cards a block builds at once, from its top: a few screenfuls of the first column, or of the
 * rows. A card further down waits in a slot of the height the layout guesses for a card it has
 * not laid out, and is built when the slot comes near the view; a long list is thus drawn, and
 * redrawn on every keystroke of a search, in the time of its first cards, and memory holds the
 * cards that were seen rather than all of them.
 */
export const BUILT_AT_ONCE = 12;
/** How far beyond the view a slot is filled, so that scrolling meets built cards. */
const FILL_MARGIN = '100% 0px';
/** Time one slice of filling may take when the web view cannot tell what is in view. */
const SLICE_MS = 8;

/** Where a slot was placed: the block record, its position there and the drawing's context. */
interface SlotPlace {
  id: string;
  drawn: DrawnBlock;
  index: number;
}

/** A block of the last drawing per place in the list, with the elements it was made with. */
interface DrawnBlock {
  block: HTMLElement;
  elements: HTMLElement[];
  search: string;
  onNotebook: boolean;
}

/** The waiting slot per note id; a slot is used again while its note still waits. */
const slots = new Map<string, HTMLElement>();
const slotPlaces = new WeakMap<HTMLElement, SlotPlace>();

function slotOf(id: string): HTMLElement {
  let slot = slots.get(id);
  if (!slot) {
    slot = document.createElement('div');
    slot.className = 'card-slot';
    slots.set(id, slot);
  }
  return slot;
}

function forgetSlot(id: string): void {
  const slot = slots.get(id);
  if (!slot) return;
  slots.delete(id);
  filler?.unobserve(slot);
}

/** Builds the card a slot waits for and puts it in the slot's place, if the slot is still shown. */
function fill(slot: HTMLElement): void {
  const place = slotPlaces.get(slot);
  const note = place && noteMap.get(place.id);
  if (!place || !note || slots.get(place.id) !== slot || !slot.isConnected) {
    filler?.unobserve(slot);
    return;
  }
  const { drawn, index } = place;
  if (drawn.elements[index] !== slot || slot.parentNode !== drawn.block) return;
  const card = cardOf(note, drawn.search, drawn.onNotebook);
  slot.replaceWith(card);
  drawn.elements[index] = card;
}

/** Fills slots as they come near the view of the main list (or the page's, before it exists). */
let filler: IntersectionObserver | null = null;
let fillerRoot: Element | null = null;
let waiting: HTMLElement[] = [];
let sliceTimer: ReturnType<typeof setTimeout> | null = null;

function watch(slot: HTMLElement): void {
  if (typeof IntersectionObserver !== 'function') {
    // Without a way to see what is in view, slots are filled in order in short slices.
    waiting.push(slot);
    sliceTimer ??= setTimeout(fillSlice, 0);
    return;
  }
  const root = mainElement();
  if (!filler || fillerRoot !== root) {
    filler?.disconnect();
    fillerRoot = root;
    filler = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) if (entry.isIntersecting) fill(entry.target as HTMLElement);
      },
      { root, rootMargin: FILL_MARGIN },
    );
  }
  filler.observe(slot);
}

function fillSlice(): void {
  sliceTimer = null;
  const end = performance.now() + SLICE_MS;
  while (waiting.length > 0 && performance.now() < end) fill(waiting.shift()!);
  waiting = waiting.filter((slot) => slot.isConnected);
  if (waiting.length > 0) sliceTimer = setTimeout(fillSlice, 0);
}

/** Drops the cards and slots of notes that are gone. */
export function pruneCards(): void {
  for (const id of cards.keys()) if (!noteMap.has(id)) cards.delete(id);
  for (const id of slots.keys()) if (!noteMap.has(id)) forgetSlot(id);
}

/**
 * Whether the block still holds exactly these cards. A card may have moved to another block
 * since (a note pinned, say), so the block's own children are what count.
 */
const holdsCards = (block: HTMLElement, was: readonly Element[], wanted: readonly Element[]) =>
  was.length === wanted.length &&
  block.childElementCount === wanted.length &&
  wanted.every((element, index) => was[index] === element && element.parentNode === block);

/** The block of the last drawing per place in the list, kept while it shows the same cards. */
const blocks = new Map<string, DrawnBlock>();

/**
 * A block of the notes' cards in the current layout ("cards grid" or "cards rows"), reusing
 * built cards. `place` names where in the list the block goes, so that a block showing the
 * same cards as last time is itself kept. Cards past the first `BUILT_AT_ONCE` that are not
 * built yet wait in slots (see there).
 */
export function drawCards(notes: readonly NoteRecord[], place = 'all'): HTMLElement {
  const search = searchText();
  const onNotebook = onNotebookAddress();
  const elements = notes.map((note, index) =>
    index < BUILT_AT_ONCE ? cardOf(note, search, onNotebook) : builtCard(note, search, onNotebook),
  );
  pruneCards();
  const className = cardLayout() === 'list' ? 'cards rows' : 'cards grid';
  const last = blocks.get(place);
  let drawn: DrawnBlock;
  if (
    last &&
    last.block.className === className &&
    holdsCards(last.block, last.elements, elements)
  ) {
    drawn = last;
  } else {
    drawn = { block: el('div', { class: className }, elements), elements, search, onNotebook };
    blocks.set(place, drawn);
  }
  drawn.search = search;
  drawn.onNotebook = onNotebook;
  for (let index = BUILT_AT_ONCE; index < elements.length; index++) {
    const element = elements[index]!;
    if (element.className !== 'card-slot') continue;
    slotPlaces.set(element, { id: notes[index]!.id, drawn, index });
    watch(element);
  }
  return drawn.block;
}
