import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ViewSpec } from '../model/query';
import { setCurrentUser } from '../model/user';
import { noteMap, notebookMap } from '../store/workingSet';
import {
  setCardLayout,
  setFrameElements,
  setInvites,
  setSearchText,
  setView,
  frameElements,
} from '../frame/state/frameState';
import { oddFields } from '../testing/oddNotes.mjs';
import { el } from '../ui/el';
import { drawList } from './drawList';
import './libraryPart';
import { sketchNote } from './testing/notes';

vi.mock('../account', () => ({ apiRequest: vi.fn() }));
vi.mock('../sync', () => ({ runSync: vi.fn(async () => undefined) }));

const main = () => frameElements()!.main;
const cards = () => [...main().querySelectorAll<HTMLElement>('article.card')];

function show(view: ViewSpec): void {
  setView(view);
  setSearchText('');
  history.replaceState(null, '', '#/notes');
  drawList();
}

beforeAll(() => {
  setFrameElements({
    search: el('input'),
    syncButton: el('button'),
    title: el('h1', { class: 'view-title' }),
    sidebar: el('nav'),
    main: el('main', { class: 'main' }),
  });
  document.body.append(main());
});

beforeEach(() => {
  setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.org', email_verified: true });
  setCardLayout('grid');
  setInvites([]);
  main().replaceChildren();
});

afterEach(() => {
  noteMap.clear();
  notebookMap.clear();
});

describe('a note whose fields another client wrote of the wrong type', () => {
  it.each(oddFields)('keeps the list drawn with %s', (_, { f, u, reads }) => {
    sketchNote({ id: 'plain', preview: { title: 'plain' }, edited: 3 });
    sketchNote({ id: 'odd', preview: { title: 'odd', items: [] }, f, u, edited: 2 });
    show({ kind: 'notes' });
    expect(cards().map((card) => card.dataset['id'])).toEqual(['plain', 'odd']);
    const odd = cards()[1]!;
    expect(odd.dataset['colour']).toBe(reads.colour ?? 'default');
    const tags = [...odd.querySelectorAll('a.chip')].map((chip) => chip.textContent);
    expect(tags).toEqual(reads.tags ?? []);
    // A later note still comes into the list.
    sketchNote({ id: 'later', preview: { title: 'later' }, edited: 9 });
    show({ kind: 'notes' });
    expect(cards().map((card) => card.dataset['id'])).toEqual(['later', 'plain', 'odd']);
    show({ kind: 'reminders' });
    expect(cards().map((card) => card.dataset['id'])).toEqual(
      reads.reminder === undefined ? [] : ['odd'],
    );
  });
});
