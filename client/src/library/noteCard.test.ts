import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { setCurrentUser } from '../model/user';
import { noteMap, notebookMap } from '../store/workingSet';
import { icon } from '../ui/icons';
import { installLibraryActions, libraryActions } from './actions';
import { noteCard } from './noteCard';
import { items, person, sketchNote, sketchNotebook } from './testing/notes';

vi.mock('../files', async (original) => ({
  ...(await original<typeof import('../files')>()),
  isImage: (mime: string) => /^image\/(png|jpeg|gif|webp)$/.test(mime),
  fileUrl: async (id: string) => (id === 'missing' ? undefined : `blob:${id}`),
}));

/** The pointer comes to the card, which then has its pin and actions. */
function reveal(card: HTMLElement): HTMLElement {
  card.dispatchEvent(new PointerEvent('pointerenter'));
  return card;
}

const texts = (card: Element, selector: string) =>
  [...card.querySelectorAll(selector)].map((node) => node.textContent);
const labels = (card: Element, selector: string) =>
  [...card.querySelectorAll(selector)].map((node) => node.getAttribute('aria-label'));

const anHourAgo = () => new Date(Date.now() - 3_600_000).toISOString();
const inADay = () => new Date(Date.now() + 86_400_000).toISOString();

function installAllActions() {
  installLibraryActions({
    reminderPicker: vi.fn(),
    colourMenu: vi.fn(),
    noteMoreMenu: vi.fn(),
  });
}

beforeEach(() => {
  setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.org', email_verified: true });
  history.replaceState(null, '', '#/notes');
});

afterEach(() => {
  noteMap.clear();
  notebookMap.clear();
  for (const key of Object.keys(libraryActions)) delete libraryActions[key as 'emptyBin'];
});

describe('the content of a card', () => {
  it.each([
    { open: 10, ticked: 3, shown: 8, lines: ['+ 2 more', '3 ticked items'] },
    { open: 10, ticked: 1, shown: 8, lines: ['+ 2 more', '1 ticked item'] },
    { open: 8, ticked: 0, shown: 8, lines: [] },
    { open: 0, ticked: 2, shown: 0, lines: ['2 ticked items'] },
  ])('a checklist of $open open and $ticked ticked items', ({ open, ticked, shown, lines }) => {
    const openItems = Array.from({ length: open }, (_, i) => `open${i}`).join(' ');
    const tickedItems = Array.from({ length: ticked }, (_, i) => `done${i}`).join(' ');
    const card = noteCard(
      sketchNote({
        f: { kind: 'list' },
        preview: {
          items: [
            ...(tickedItems ? items(tickedItems, true) : []),
            ...(openItems ? items(openItems) : []),
          ],
        },
      }),
      '',
    );
    expect(card.querySelectorAll('.card-items li')).toHaveLength(shown);
    expect(texts(card, '.card-items li span')).toEqual(
      Array.from({ length: shown }, (_, i) => `open${i}`),
    );
    expect(texts(card, '.card-more')).toEqual(lines);
  });

  it('indents items of indent 1 and labels their boxes', () => {
    const card = noteCard(
      sketchNote({
        f: { kind: 'list' },
        preview: { items: [{ text: 'eggs', checked: false, indent: 1 }, ...items('milk')] },
      }),
      '',
    );
    expect([...card.querySelectorAll('.card-items li')].map((li) => li.className)).toEqual([
      'indented',
      '',
    ]);
    expect(labels(card, 'input[type=checkbox]')).toEqual(['Tick eggs', 'Tick milk']);
  });

  it('shows the first 700 code units of the text, never half a surrogate pair', () => {
    const long = noteCard(sketchNote({ preview: { text: 'x'.repeat(2000) } }), '');
    expect(long.querySelector('.card-text')?.textContent).toHaveLength(700);
    const emoji = noteCard(sketchNote({ preview: { text: `${'x'.repeat(699)}😀 more` } }), '');
    expect(emoji.querySelector('.card-text')?.textContent).toBe('x'.repeat(699));
  });

  it('says "Empty note" only when there is nothing at all', () => {
    expect(texts(noteCard(sketchNote(), ''), '.card-text.muted')).toEqual(['Empty note']);
    const spaces = noteCard(sketchNote({ preview: { title: '  ' } }), '');
    expect(spaces.querySelector('.card-text.muted')).toBeNull();
  });

  it('shows the first image whole and further files as chips', async () => {
    installAllActions();
    const card = noteCard(
      sketchNote({
        preview: {
          files: [
            { id: 'f1', name: 'scan.pdf', mime: 'application/pdf' },
            { id: 'i1', name: 'one.png', mime: 'image/png' },
            { id: 'i2', name: 'two.jpg', mime: 'image/jpeg' },
            // Drawn as stored, the override would show "photoexe.jpg".
            { id: 'f2', name: 'photo\u202egpj.exe', mime: 'application/octet-stream' },
          ],
        },
      }),
      '',
    );
    await vi.waitFor(() =>
      expect(card.querySelector('img.card-img')?.getAttribute('src')).toBe('blob:i1'),
    );
    expect(texts(card, '.card-files .chip')).toEqual(['scan.pdf', 'two.jpg', 'photogpj.exe']);
    // Each name is isolated from what stands beside it.
    expect(texts(card, '.card-files .chip bdi')).toEqual(['scan.pdf', 'two.jpg', 'photogpj.exe']);
    expect(card.querySelector('.card-text.muted')).toBeNull();
    const chipIcons = [...card.querySelectorAll('.card-files .chip svg')].map((svg) =>
      (['file', 'image'] as const).find((name) => icon(name, 14).outerHTML === svg.outerHTML),
    );
    expect(chipIcons).toEqual(['file', 'image', 'file']);
  });

  it('removes the image when the store has no contents for it', async () => {
    installAllActions();
    const card = noteCard(
      sketchNote({ preview: { files: [{ id: 'missing', name: 'a.png', mime: 'image/png' }] } }),
      '',
    );
    expect(card.querySelector('img.card-img')).not.toBeNull();
    await vi.waitFor(() => expect(card.querySelector('img.card-img')).toBeNull());
  });

  it('marks the search in the title, the text and the items', () => {
    const note = noteCard(sketchNote({ preview: { title: 'Café', text: 'a cafe' } }), 'CAFE');
    expect(texts(note, 'mark')).toEqual(['Café', 'cafe']);
    const list = noteCard(
      sketchNote({ f: { kind: 'list' }, preview: { items: items('tea café') } }),
      'tea',
    );
    expect(texts(list, '.card-items mark')).toEqual(['tea']);
  });
});

describe('the chips of a card', () => {
  it('links the first 4 of 6 tags, encoded', () => {
    const card = noteCard(
      sketchNote({ u: { tags: ['a/b', 'two', 'three', 'four', 'five', 'six'] } }),
      '',
    );
    expect(texts(card, 'a.chip')).toEqual(['a/b', 'two', 'three', 'four']);
    expect(card.querySelector('a.chip')?.getAttribute('href')).toBe('#/tag/a%2Fb');
  });

  it('shows the notebook except on a notebook address', () => {
    sketchNotebook('nb', 'Work');
    const note = sketchNote({ f: { notebook: 'nb' } });
    expect(texts(noteCard(note, ''), '.card-chips .chip')).toEqual(['Work']);
    history.replaceState(null, '', '#/notebook/nb');
    expect(noteCard(note, '').querySelector('.card-chips')).toBeNull();
  });

  it('names the other members and shows up to 3 of them', () => {
    const card = noteCard(
      sketchNote({
        people: [
          person('me', 'Me', 'owner', true),
          person('ann', 'Ann'),
          { ...person('bob', ''), email: 'bob@example.org' },
          person('cy', 'Cy Dee'),
          person('di', 'Di'),
        ],
      }),
      '',
    );
    expect(card.querySelector('.avatars')?.getAttribute('title')).toBe(
      'Shared with Ann, bob@example.org, Cy Dee, Di',
    );
    expect(texts(card, '.avatar.xs')).toEqual(['A', 'B', 'CD']);
  });

  it('marks a reminder already past when the card is built, and not a future one', () => {
    installAllActions();
    const past = noteCard(sketchNote({ f: { reminder: { at: anHourAgo(), repeat: 'none' } } }), '');
    const future = noteCard(sketchNote({ f: { reminder: { at: inADay(), repeat: 'none' } } }), '');
    expect(past.querySelector('button.chip')?.className).toBe('chip past');
    expect(future.querySelector('button.chip')?.className).toBe('chip');
    expect(future.querySelector('button.chip')?.textContent).toMatch(/^Tomorrow, \d\d:\d\d$/);
  });

  it('shows an unreadable reminder time as no chip', () => {
    const card = noteCard(sketchNote({ f: { reminder: { at: 'soon', repeat: 'none' } } }), '');
    expect(card.querySelector('.card-chips')).toBeNull();
  });
});

const revealed = (note: NoteRecord, search: string) => reveal(noteCard(note, search));

describe('what a card offers', () => {
  const cases = [
    {
      name: 'an own note',
      sketch: {},
      actions: ['Remind me', 'Colour', 'Archive', 'More'],
      pin: 'Pin',
      boxes: 1,
      draggable: true,
    },
    {
      name: 'a pinned archived note',
      sketch: { u: { pinned: true, archived: true } },
      actions: ['Remind me', 'Colour', 'Unarchive', 'More'],
      pin: 'Unpin',
      boxes: 1,
      draggable: true,
    },
    {
      name: 'a note in the bin',
      sketch: { f: { binned: true } },
      actions: ['More'],
      pin: null,
      boxes: 0,
      draggable: false,
    },
    {
      name: "a viewer's note",
      sketch: { role: 'viewer' as const },
      actions: ['Remind me', 'Archive', 'More'],
      pin: 'Pin',
      boxes: 0,
      draggable: false,
    },
  ];

  it.each(cases)('$name', ({ sketch, actions, pin, boxes, draggable }) => {
    installAllActions();
    const card = revealed(
      sketchNote({
        ...sketch,
        f: { kind: 'list', ...sketch.f },
        preview: { items: items('milk') },
      }),
      '',
    );
    expect(labels(card, '.card-actions button')).toEqual(actions);
    expect(card.querySelector('.card-pin')?.getAttribute('aria-label') ?? null).toBe(pin);
    expect(card.querySelectorAll('input[type=checkbox]')).toHaveLength(boxes);
    expect(card.querySelectorAll('.box')).toHaveLength(1 - boxes);
    expect(card.getAttribute('draggable')).toBe(draggable ? 'true' : null);
    expect(texts(card, '.chip').includes('View only')).toBe(sketch.role === 'viewer');
  });

  it('offers only what is installed: archive and the pin stand alone', () => {
    const card = reveal(
      noteCard(sketchNote({ f: { reminder: { at: inADay(), repeat: 'none' } } }), ''),
    );
    expect(labels(card, '.card-actions button')).toEqual(['Archive']);
    expect(card.querySelector('.card-pin')).not.toBeNull();
    expect(card.querySelector('.card-chips button')).toBeNull();
    expect(card.querySelector('.card-chips span.chip')).not.toBeNull();
  });

  it('opens the note on a click or Enter on the card, and not from its controls', () => {
    installAllActions();
    const note = sketchNote({
      f: { kind: 'list' },
      preview: { title: 'Plans', items: items('milk') },
    });
    const card = noteCard(note, '');
    document.body.append(card);
    try {
      card.querySelector<HTMLElement>('.card-title')!.focus();
      card.focus();
      const pin = card.querySelector<HTMLButtonElement>('.card-pin')!;
      pin.click();
      expect(fieldValue(note.u, 'pinned')).toBe(true);
      card.querySelector<HTMLButtonElement>('[aria-label="More"]')!.click();
      expect(libraryActions.noteMoreMenu).toHaveBeenCalledWith(note, expect.any(HTMLElement));
      card.querySelector<HTMLButtonElement>('[aria-label="Archive"]')!.click();
      expect(fieldValue(note.u, 'archived')).toBe(true);
      pin.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      expect(location.hash).toBe('#/notes');

      card.dispatchEvent(
        new KeyboardEvent('keydown', { key: ' ', bubbles: true, cancelable: true }),
      );
      expect(location.hash).toBe(`#/note/${note.id}`);
      history.replaceState(null, '', '#/notes');
      card.querySelector<HTMLElement>('.card-title')!.click();
      expect(location.hash).toBe(`#/note/${note.id}`);
    } finally {
      card.remove();
    }
  });

  it('makes its pin and actions when the pointer or the focus comes, at once when pinned', () => {
    const plain = noteCard(sketchNote(), '');
    expect(plain.querySelector('.card-pin, .card-actions')).toBeNull();
    plain.dispatchEvent(new FocusEvent('focusin'));
    plain.dispatchEvent(new PointerEvent('pointerenter'));
    expect([...plain.children].map((child) => child.className)).toEqual([
      'ibtn sm card-pin',
      'card-in',
      'card-actions',
    ]);
    const pinned = noteCard(sketchNote({ u: { pinned: true } }), '');
    expect(pinned.querySelector('.card-pin.on')).not.toBeNull();
    expect(pinned.querySelectorAll('.card-actions')).toHaveLength(1);
    pinned.dispatchEvent(new PointerEvent('pointerenter'));
    expect(pinned.querySelectorAll('.card-actions, .card-pin')).toHaveLength(2);
  });

  it('names itself by the display title and carries its colour and id', () => {
    const card = noteCard(
      sketchNote({ id: 'n1', f: { colour: 'yellow' }, preview: { text: 'first\nsecond' } }),
      '',
    );
    expect(card.getAttribute('aria-label')).toBe('first');
    expect(card.dataset['colour']).toBe('yellow');
    expect(card.dataset['id']).toBe('n1');
    expect(card.tabIndex).toBe(0);
  });
});
