import { describe, expect, it, vi } from 'vitest';
import { oddFields } from '../testing/oddNotes.mjs';
import { listMain, showList, useListFrame } from './testing/listFrame';
import { sketchNote } from './testing/notes';

vi.mock('../account', () => ({ apiRequest: vi.fn() }));
vi.mock('../sync', () => ({ runSync: vi.fn(async () => undefined) }));

useListFrame();

const cards = () => [...listMain().querySelectorAll<HTMLElement>('article.card')];
const ids = () => cards().map((card) => card.dataset['id']);

describe('a note whose fields another client wrote of the wrong type', () => {
  it.each(oddFields)('keeps the list drawn with %s', (_, { f, u, reads }) => {
    sketchNote({ id: 'plain', preview: { title: 'plain' }, edited: 3 });
    sketchNote({ id: 'odd', preview: { title: 'odd' }, f, u, edited: 2 });
    showList({ kind: 'notes' });
    expect(ids()).toEqual(['plain', 'odd']);
    const odd = cards()[1]!;
    expect(odd.dataset['colour']).toBe(reads.colour ?? 'default');
    const tags = [...odd.querySelectorAll('a.chip')].map((chip) => chip.textContent);
    expect(tags).toEqual(reads.tags ?? []);
    // A later note still comes into the list.
    sketchNote({ id: 'later', preview: { title: 'later' }, edited: 9 });
    showList({ kind: 'notes' });
    expect(ids()).toEqual(['later', 'plain', 'odd']);
    showList({ kind: 'reminders' });
    expect(ids()).toEqual(reads.reminder === undefined ? [] : ['odd']);
  });
});
