import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { chipsRegion } from '../editor/panelRegions';
import { setFrameElements } from '../frame/state/frameState';
import { computePreview } from '../model/preview';
import { allTags, queryNotes } from '../model/query';
import { fieldValue } from '../model/registers';
import { setCurrentUser } from '../model/user';
import { drawSidebar } from '../sidebar/drawSidebar';
import { deleteTag } from '../sidebar/tagEditor';
import { noteMap, notebookMap } from '../store/workingSet';
import { el } from '../ui/el';
import { noteCard } from './noteCard';
import { sketchNote, sketchNotebook } from './testing/notes';

// Values another device may write (fifty times as long, these held the page for minutes).
const huge = (letter: string): string => letter.repeat(200_000);
const hugeTitle = huge('t');
const hugeTag = huge('g');
// A hundred thousand held it too; a few thousand show the bound as well in a test's time.
const manyTags = Array.from({ length: 3_000 }, (_, i) => `tag${i}`);

const lengths = (root: Element, selector: string): number[] =>
  [...root.querySelectorAll(selector)].map((node) => node.textContent!.length);

beforeEach(() => {
  setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.org', email_verified: true });
  history.replaceState(null, '', '#/notes');
});
afterEach(() => {
  noteMap.clear();
  notebookMap.clear();
  document.body.replaceChildren();
});

describe('a note of huge values', () => {
  it('draws a card of bounded texts and leaves the record as it came', () => {
    sketchNotebook('nb', huge('n'));
    const note = sketchNote({
      preview: {
        title: hugeTitle,
        files: [{ id: 'f', name: huge('f'), mime: 'application/pdf' }],
      },
      f: { notebook: 'nb' },
      u: { tags: [hugeTag, ...manyTags] },
    });
    const card = noteCard(note, '');
    const [title] = lengths(card, '.card-title');
    expect(title).toBeLessThanOrEqual(300);
    expect(card.querySelector('.card-title')!.textContent!.endsWith('…')).toBe(true);
    expect(card.getAttribute('aria-label')!.length).toBeLessThanOrEqual(300);
    const chips = lengths(card, '.chip');
    expect(chips).toHaveLength(1 + 1 + 4);
    for (const length of chips) expect(length).toBeLessThanOrEqual(200);
    for (const link of card.querySelectorAll('a.chip'))
      expect(link.getAttribute('href')!.length).toBeLessThan(5000);
    expect(note.preview.title).toBe(hugeTitle);
    expect(fieldValue<string[]>(note.u, 'tags')).toEqual([hugeTag, ...manyTags]);
  });

  it('opens in the editor with bounded chips', () => {
    sketchNotebook('nb', huge('n'));
    const note = sketchNote({ f: { notebook: 'nb' }, u: { tags: [hugeTag, ...manyTags] } });
    const chips = el('div', null, chipsRegion(note, false).build());
    const tagChips = lengths(chips, '.chip').slice(1);
    expect(tagChips).toHaveLength(200);
    for (const length of lengths(chips, '.chip')) expect(length).toBeLessThanOrEqual(200);
  });

  it('indexes a bounded search text, the preview keeping the title whole', () => {
    const doc = new Y.Doc();
    doc.getText('title').insert(0, `${'word '.repeat(10)}${hugeTitle}`);
    const u = { tags: { v: [hugeTag, ...manyTags], t: 1 } };
    const preview = computePreview(doc, { u });
    expect(preview.title).toHaveLength(50 + hugeTitle.length);
    expect(preview.search.length).toBeLessThan(60_000);
    // The title's start and the first tags are found; the rest is not indexed.
    expect(preview.search.startsWith('word word')).toBe(true);
    expect(preview.search).toContain(' tag150 ');
    expect(preview.search).not.toContain('tag2500');
    expect(u.tags.v).toHaveLength(3_001);
  });

  it('lists bounded tags in the sidebar, each leading to its notes, and deletes the huge one', () => {
    const note = sketchNote({ u: { tags: [hugeTag, ...manyTags] } });
    const sidebar = el('nav');
    setFrameElements({
      search: el('input'),
      syncButton: el('button'),
      title: el('h1'),
      sidebar,
      main: el('main'),
    });
    drawSidebar();
    const tagLinks = [...sidebar.querySelectorAll<HTMLAnchorElement>('a[href^="#/tag/"]')];
    expect(tagLinks).toHaveLength(200);
    for (const length of lengths(sidebar, '.side-label')) expect(length).toBeLessThanOrEqual(200);
    const keys = tagLinks.map((link) =>
      decodeURIComponent(link.getAttribute('href')!.slice('#/tag/'.length)),
    );
    expect(allTags()).toEqual(keys);
    const hugeKey = keys.find((key) => key.startsWith('g'))!;
    expect(hugeKey.length).toBeLessThan(5000);
    expect(queryNotes({ kind: 'tag', id: hugeKey }, '')).toEqual([note]);
    deleteTag(hugeKey);
    expect(fieldValue<string[]>(note.u, 'tags')).toEqual(manyTags);
  });
});
