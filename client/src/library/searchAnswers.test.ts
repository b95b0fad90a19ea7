import { beforeEach, describe, expect, it } from 'vitest';
import { queryNotes } from '../model/query';
import { normalise } from '../model/search';
import { setUserField } from '../model/setters';
import { noteMap } from '../store/workingSet';
import { currentView, setSearchText, setView } from '../frame/state/frameState';
import { drawList } from './drawList';
import { listMain, useListFrame } from './testing/listFrame';
import { sketchNote } from './testing/notes';

const main = listMain;
/** The ids the list shows, built or waiting: the found-count hint counts them all. */
const count = () => main().querySelector('.hint')?.textContent ?? '';
const firstIds = () =>
  [...main().querySelectorAll<HTMLElement>('.card')].map((card) => card.dataset['id']);

function typed(search: string): void {
  setSearchText(search);
  drawList();
}

/** What the list must show for the search: the query's own answer, asked afresh. */
function expectQueryAnswer(search: string): void {
  const notes = queryNotes(currentView(), search);
  expect(count()).toContain(`${notes.length} note`);
  expect(firstIds()).toEqual(notes.slice(0, firstIds().length).map((note) => note.id));
}

const words = ['meet', 'meeting', 'met', 'teem', 'mere', 'emit', 'time', 'item'];

useListFrame();

beforeEach(() => {
  setView({ kind: 'notes' });
  for (let i = 0; i < 60; i++) {
    const title = [words[i % 8], words[(i * 3) % 8], i % 7 === 0 ? 'Méeting' : ''].join(' ');
    sketchNote({
      id: `s${i}`,
      edited: (i * 7919) % 61,
      preview: { title },
      u: { archived: i % 5 === 0 },
    });
  }
});

describe('a search typed and corrected', () => {
  it('shows what the query answers at every keystroke, forwards and back', () => {
    const searches = [
      'm',
      'me',
      'mee',
      'meet',
      'meeti',
      'meet',
      'mee',
      'me e',
      'me em',
      'me',
      'm',
      '',
    ];
    for (const search of searches) {
      typed(search);
      if (search !== '') expectQueryAnswer(search);
    }
  });

  it('shows another search from the top of its answers, and keeps the place within one', () => {
    typed('');
    main().scrollTop = 900;
    typed('me');
    expect(main().scrollTop).toBe(0);
    main().scrollTop = 300;
    drawList();
    expect(main().scrollTop).toBe(300);
    typed('');
    expect(main().scrollTop).toBe(0);
  });

  it('follows notes changed between keystrokes', () => {
    typed('mee');
    typed('meet');
    const note = noteMap.get('s2')!;
    note.preview = { ...note.preview, search: normalise('nothing alike') };
    setUserField(noteMap.get('s3')!, 'archived', true);
    const added = sketchNote({ id: 'late', edited: 999, preview: { title: 'meeting later' } });
    typed('meeti');
    expectQueryAnswer('meeti');
    expect(firstIds()[0]).toBe(added.id);
    typed('meet');
    expectQueryAnswer('meet');
    expect(firstIds()).not.toContain('s2');
  });
});
