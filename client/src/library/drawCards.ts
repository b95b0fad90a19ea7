import type { NotePreview, NoteRecord, Person, RegisterMap, Role } from '../model/records';
import { noteMap } from '../store/workingSet';
import { cardLayout, searchText } from '../frame/state/frameState';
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
  return element;
}

/** Drops the cards of notes that are gone. */
export function pruneCards(): void {
  for (const id of cards.keys()) if (!noteMap.has(id)) cards.delete(id);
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
const blocks = new Map<string, { block: HTMLElement; elements: HTMLElement[] }>();

/**
 * A block of the notes' cards in the current layout ("cards grid" or "cards rows"), reusing
 * built cards. `place` names where in the list the block goes, so that a block showing the
 * same cards as last time is itself kept.
 */
export function drawCards(notes: readonly NoteRecord[], place = 'all'): HTMLElement {
  const search = searchText();
  const onNotebook = onNotebookAddress();
  const elements = notes.map((note) => cardOf(note, search, onNotebook));
  pruneCards();
  const className = cardLayout() === 'list' ? 'cards rows' : 'cards grid';
  const last = blocks.get(place);
  if (
    last &&
    last.block.className === className &&
    holdsCards(last.block, last.elements, elements)
  ) {
    return last.block;
  }
  const block = el('div', { class: className }, elements);
  blocks.set(place, { block, elements });
  return block;
}
