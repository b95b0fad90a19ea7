import { narrowAnswer, queryNotes, splitPinned, type ViewSpec } from '../model/query';
import { searchTerms } from '../model/search';
import type { NoteRecord } from '../model/records';
import { notebookMap } from '../store/workingSet';
import {
  cardLayout,
  currentView,
  pendingInvites,
  searchText,
  frameElements,
  type InviteEntry,
} from '../frame/state/frameState';
import { viewTitle } from '../frame/views/viewTitle';
import { el } from '../ui/el';
import { placeChildren } from '../ui/placeChildren';
import { theComposer } from './composer';
import { onNotebookAddress } from './cardChips';
import { drawCards, pruneCards } from './drawCards';
import { emptyNotice } from './emptyNotice';
import { inviteBanner } from './invites';
import { headSignature, listHead } from './listHead';
import { listInputsUnchanged, takeListInputs } from './listInputs';
import { foundHint } from './texts';

/** Views that split their notes into "Pinned" and "Others". */
const SECTIONED = new Set<ViewSpec['kind']>(['notes', 'notebook', 'tag', 'untagged']);
/** Views that offer the composer (while nobody searches). */
const COMPOSING = new Set<ViewSpec['kind']>(['notes', 'notebook', 'tag']);

const BIN_HINT = 'Notes in the bin are deleted for good after 7 days.';

let head: { signature: string; element: HTMLElement } | null = null;
const banners = new WeakMap<InviteEntry, HTMLElement>();

/**
 * Small parts of the list that depend on a few values only (hints, headings, the empty state),
 * kept by those values so that a redraw that changes nothing moves nothing. A handful of keys
 * occur in a session; the store is emptied now and then all the same.
 */
const pieces = new Map<string, HTMLElement>();
function piece(key: string, build: () => HTMLElement): HTMLElement {
  let found = pieces.get(key);
  if (!found) {
    if (pieces.size > 64) pieces.clear();
    found = build();
    pieces.set(key, found);
  }
  return found;
}

const hint = (text: string) =>
  piece(`hint ${text}`, () => el('p', { class: 'muted small hint' }, text));
const section = (text: string) =>
  piece(`section ${text}`, () => el('h2', { class: 'section' }, text));

function bannerOf(invite: InviteEntry): HTMLElement {
  let banner = banners.get(invite);
  if (!banner) {
    banner = inviteBanner(invite);
    banners.set(invite, banner);
  }
  return banner;
}

function headOf(view: ViewSpec, heading: HTMLElement, notes: readonly NoteRecord[]): HTMLElement {
  const title = viewTitle();
  const notebook = view.kind === 'notebook' ? notebookMap.get(view.id) : undefined;
  const signature = headSignature(view, title, notebook, notes);
  if (head?.signature !== signature) {
    heading.textContent = title;
    head = { signature, element: listHead(view, heading, notebook, notes) };
  }
  return head.element;
}

function composes(view: ViewSpec, search: string): boolean {
  if (!COMPOSING.has(view.kind) || search !== '') return false;
  return view.kind !== 'notebook' || notebookMap.get(view.id)?.role !== 'viewer';
}

/** The pinned and the other notes of an answer's list, kept with the list. */
const sectionsOf = new WeakMap<NoteRecord[], { pinned: NoteRecord[]; others: NoteRecord[] }>();
function sections(notes: NoteRecord[]): { pinned: NoteRecord[]; others: NoteRecord[] } {
  let found = sectionsOf.get(notes);
  if (!found) {
    found = splitPinned(notes);
    sectionsOf.set(notes, found);
  }
  return found;
}

function noteParts(view: ViewSpec, notes: NoteRecord[]): HTMLElement[] {
  // Cards of notes that are gone are dropped once per change of the records (see `notesOf`),
  // not on every keystroke: it is a look at every card and slot.
  const cardsOf = (some: NoteRecord[], place?: string) => drawCards(some, place, false);
  if (!SECTIONED.has(view.kind)) return [cardsOf(notes)];
  const { pinned, others } = sections(notes);
  if (pinned.length === 0) return [cardsOf(others, 'others')];
  return [
    section('Pinned'),
    cardsOf(pinned, 'pinned'),
    ...(others.length > 0 ? [section('Others'), cardsOf(others, 'others')] : []),
  ];
}

/**
 * The notes and their parts of the last drawing, with what they were drawn for. While the
 * records are the same (`listInputsUnchanged`) and so is this key, they are drawn again as
 * they are: an unchanged redraw neither queries nor looks at a single card.
 */
let drawnNotes: { key: string; notes: NoteRecord[]; parts: HTMLElement[] } | null = null;

/** The search the list was last drawn for. */
let drawnSearch = '';

/**
 * Recent answers of the query by view and search, kept while the records stay the same: a
 * search corrected with backspace comes back to answers it had a moment ago, and a search
 * typed further is looked for among the notes its shorter form found.
 */
interface Answer {
  view: string;
  terms: readonly string[];
  notes: NoteRecord[];
}
const answers = new Map<string, Answer>();
const ANSWERS_KEPT = 32;

/**
 * Whether every note that has all of `terms` also has all of `earlier`: each earlier term is
 * part of one of the terms. Both must search, since the Notes view lists archived notes only
 * while searching.
 */
const narrows = (terms: readonly string[], earlier: readonly string[]): boolean =>
  earlier.length > 0 && earlier.every((old) => terms.some((term) => term.includes(old)));

function answerOf(view: ViewSpec, search: string): NoteRecord[] {
  const viewKey = JSON.stringify(view);
  const key = JSON.stringify([viewKey, search]);
  let answer = answers.get(key);
  if (!answer) {
    const terms = searchTerms(search);
    let narrowest: Answer | undefined;
    for (const earlier of answers.values()) {
      if (earlier.view !== viewKey || !narrows(terms, earlier.terms)) continue;
      if (!narrowest || earlier.notes.length < narrowest.notes.length) narrowest = earlier;
    }
    // Among the earlier answer's notes, in its order, those with every term are the query's
    // own answer: a note without an earlier term cannot have all of these.
    const narrowed = narrowest && narrowAnswer(narrowest.notes, search);
    // The same notes as the earlier answer are its very list, whose parts are known already.
    const notes =
      narrowed && narrowed.length === narrowest!.notes.length
        ? narrowest!.notes
        : (narrowed ?? queryNotes(view, search));
    if (answers.size >= ANSWERS_KEPT) answers.delete(answers.keys().next().value!);
    answer = { view: viewKey, terms, notes };
    answers.set(key, answer);
  }
  return answer.notes;
}

function notesOf(view: ViewSpec, search: string): { notes: NoteRecord[]; parts: HTMLElement[] } {
  const key = JSON.stringify([view, search, cardLayout(), onNotebookAddress()]);
  const same = listInputsUnchanged();
  if (drawnNotes?.key === key && same) return drawnNotes;
  if (!same) {
    answers.clear();
    takeListInputs();
    pruneCards();
  }
  const notes = answerOf(view, search);
  const parts = notes.length > 0 ? noteParts(view, notes) : [];
  drawnNotes = { key, notes, parts };
  return drawnNotes;
}

/**
 * Redraws the main list: head, invitations, composer, hints, and the view's notes as cards or
 * its empty state. Unchanged parts are the same elements as before, and when nothing changed
 * nothing is moved. The signed-out banner, once shown, stays first until the page reloads.
 */
export function drawList(): void {
  const elements = frameElements();
  if (!elements) return;
  const { main, title } = elements;
  const view = currentView();
  const search = searchText();
  // Another search's answers start at their top: the place scrolled to in the last ones means
  // nothing in these, and a grid kept as high as that place needed would show none of them.
  if (search !== drawnSearch) {
    drawnSearch = search;
    if (main.scrollTop > 0) main.scrollTop = 0;
  }
  const { notes, parts: cardParts } = notesOf(view, search);
  const searching = search !== '';

  const parts: HTMLElement[] = [
    ...main.querySelectorAll<HTMLElement>(':scope > .top-banner'),
    headOf(view, title, notes),
    ...pendingInvites().map(bannerOf),
  ];
  if (composes(view, search)) parts.push(theComposer());
  if (view.kind === 'bin') parts.push(hint(BIN_HINT));
  if (searching) parts.push(hint(foundHint(notes.length, view.kind, viewTitle())));
  if (notes.length === 0) {
    parts.push(piece(`empty ${view.kind} ${searching}`, () => emptyNotice(view.kind, searching)));
  } else {
    parts.push(...cardParts);
  }

  // In place: taking the card blocks out and back would lose the scroll offset, and reading it
  // first would make the web view lay out the cards changed above at once, inside the redraw.
  placeChildren(main, parts);
}
