import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sketchNote, sketchNotebook } from '../library/testing/notes';
import { queryNotes } from '../model/query';
import type { NoteRecord, Role } from '../model/records';
import { fieldValue } from '../model/registers';
import { setCurrentUser } from '../model/user';
import { noteMap, notebookMap } from '../store/workingSet';
import { closeMenu } from '../ui/menu';
import { moreEntries } from './moreMenu';
import { notebookPicker } from './notebookPicker';
import { requestNotificationsOnce } from './notifications';
import { reminderPicker } from './reminderPicker';
import { localInputValue, readLocalInput, reminderPresets } from './reminderTimes';
import { installActionSeams } from './seams';
import { cutTag, renamedTags } from './tagLists';
import { tagPicker } from './tagPicker';
import { colourMenu } from './colourMenu';
import { deleteForGoodQuestion, leaveNoteQuestion } from './noteTexts';

beforeEach(() => {
  setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.org', email_verified: true });
  noteMap.clear();
  notebookMap.clear();
});
afterEach(() => {
  closeMenu();
  // The toasts' container outlives a test; its toasts must not.
  for (const toast of document.querySelectorAll('.toast')) toast.remove();
  document.body.replaceChildren();
});

const anchor = (): HTMLElement => document.body.appendChild(document.createElement('button'));
const openMenu = (): HTMLElement => document.querySelector<HTMLElement>('.menu')!;
const toasts = (): string[] =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent ?? '');
const tagsOf = (note: NoteRecord) => fieldValue(note.u, 'tags');

describe('texts of the note questions', () => {
  it.each([
    [deleteForGoodQuestion('Plans'), 'Delete "Plans" for good? This can\'t be undone.'],
    [leaveNoteQuestion('Plans'), 'Leave "Plans"? It goes from your notes; the owner keeps it.'],
  ])('%s', (text, expected) => expect(text).toBe(expected));
});

describe('cutTag', () => {
  const emoji = '😀';
  it.each([
    ['trims white space', '  work  ', 'work'],
    ['keeps case and accents', 'Café', 'Café'],
    ['cuts 70 characters to 60', 'x'.repeat(70), 'x'.repeat(60)],
    ['never splits a pair at the cut', 'x'.repeat(59) + emoji + 'yy', 'x'.repeat(59)],
    ['keeps a pair that ends at the cut', 'x'.repeat(58) + emoji + 'yy', 'x'.repeat(58) + emoji],
    ['drops a space left at the cut', 'x'.repeat(59) + ' tail', 'x'.repeat(59)],
  ])('%s', (_, typed, tag) => expect(cutTag(typed)).toBe(tag));
});

describe('renamedTags', () => {
  it.each<[string[], string, string, string[]]>([
    [['a', 'b', 'c'], 'b', 'x', ['a', 'x', 'c']],
    // Onto a tag the note already has: one copy, at the place of its first appearance.
    [['a', 'b', 'c'], 'c', 'a', ['a', 'b']],
    [['b', 'a'], 'b', 'a', ['a']],
    [['a', 'b', 'a'], 'b', 'c', ['a', 'c']],
  ])('%j with %s renamed %s is %j', (tags, from, to, expected) => {
    expect(renamedTags(tags, from, to)).toEqual(expected);
  });
});

describe('reminder times', () => {
  // Local times; 1 March 2026 is a Sunday.
  const local = (day: number, hour: number, minute = 0) => new Date(2026, 2, day, hour, minute);
  it.each<[string, Date, [string, Date][]]>([
    [
      'a Monday morning',
      local(2, 9),
      [
        ['Later today', local(2, 20)],
        ['Tomorrow', local(3, 8)],
        ['Next week', local(9, 8)],
      ],
    ],
    [
      'a Sunday at 20:00',
      local(1, 20),
      [
        ['Tomorrow', local(2, 8)],
        ['Next week', local(2, 8)],
      ],
    ],
    [
      'a Wednesday at 19:59',
      local(4, 19, 59),
      [
        ['Later today', local(4, 20)],
        ['Tomorrow', local(5, 8)],
        ['Next week', local(9, 8)],
      ],
    ],
    [
      'the last day of the month',
      new Date(2026, 2, 31, 21),
      [
        ['Tomorrow', new Date(2026, 3, 1, 8)],
        ['Next week', new Date(2026, 3, 6, 8)],
      ],
    ],
  ])('on %s', (_, now, expected) => {
    expect(reminderPresets(now).map((preset) => [preset.label, preset.at])).toEqual(expected);
  });

  it.each<[string, Date | null]>([
    ['2026-03-01T08:05', new Date(2026, 2, 1, 8, 5)],
    ['2026-03-01T08:05:30', new Date(2026, 2, 1, 8, 5, 30)],
    ['', null],
    ['2026-02-31T08:00', null],
    ['tomorrow', null],
  ])('reads the field %j', (value, time) => expect(readLocalInput(value)).toEqual(time));

  it('writes the field to the minute', () => {
    expect(localInputValue(new Date(2026, 0, 5, 7, 3, 59))).toBe('2026-01-05T07:03');
  });
});

describe('reminderPicker', () => {
  const enable = vi.fn(async () => true);
  installActionSeams({ enableNotifications: enable });

  it('sets presets and picked times, asks for notifications once, removes silently', () => {
    const note = sketchNote({
      f: { reminder: { at: '2026-03-01T08:00:00.000Z', repeat: 'weekly' } },
    });
    const monday = new Date(2026, 2, 2, 9);
    reminderPicker(anchor(), note, monday);
    expect(openMenu().querySelector<HTMLSelectElement>('select')!.value).toBe('weekly');
    [...openMenu().querySelectorAll<HTMLButtonElement>('.menu-item')]
      .find((button) => button.textContent?.startsWith('Tomorrow'))!
      .click();
    // A preset keeps the note's repeat.
    expect(fieldValue(note.f, 'reminder')).toEqual({
      at: new Date(2026, 2, 3, 8).toISOString(),
      repeat: 'weekly',
    });
    expect(document.querySelector('.menu')).toBeNull();
    expect(toasts()).toEqual([expect.stringMatching(/^Reminder set for /)]);

    reminderPicker(anchor(), note, monday);
    const input = openMenu().querySelector<HTMLInputElement>('input')!;
    expect(input.value).toBe(localInputValue(new Date(2026, 2, 3, 8)));
    input.value = '';
    const save = [...openMenu().querySelectorAll('button')].find((b) => b.textContent === 'Save')!;
    save.click();
    expect(toasts()).toContain('Pick a date and time.');
    expect(document.querySelector('.menu')).not.toBeNull();
    input.value = '2026-04-01T10:30';
    openMenu().querySelector<HTMLSelectElement>('select')!.value = 'yearly';
    save.click();
    expect(fieldValue(note.f, 'reminder')).toEqual({
      at: new Date(2026, 3, 1, 10, 30).toISOString(),
      repeat: 'yearly',
    });

    const shown = toasts().length;
    reminderPicker(anchor(), note, monday);
    [...openMenu().querySelectorAll('button')].find((b) => b.textContent === 'Remove')!.click();
    expect(fieldValue(note.f, 'reminder')).toBeNull();
    expect(toasts()).toHaveLength(shown);
    requestNotificationsOnce();
    expect(enable).toHaveBeenCalledTimes(1);
    expect(enable).toHaveBeenCalledWith(false);
  });
});

describe('removing a reminder the picker cannot read', () => {
  const removeButton = () =>
    [...openMenu().querySelectorAll<HTMLButtonElement>('button')].find(
      (button) => button.textContent === 'Remove',
    );

  it.each<[string, unknown]>([
    ['a time that does not parse', { at: 'next Tuesday', repeat: 'none' }],
    ['an empty time', { at: '', repeat: 'daily' }],
    ['a time as a number', { at: 1767254400000, repeat: 'none' }],
    ['no time', { repeat: 'weekly' }],
    ['a bare text', '2026-03-01T08:00:00.000Z'],
    ['an empty object', {}],
  ])('offers "Remove" for %s, as the Reminders view lists the note', (_case, reminder) => {
    const note = sketchNote({ f: { reminder } });
    expect(queryNotes({ kind: 'reminders' }, '')).toEqual([note]);
    reminderPicker(anchor(), note, new Date(2026, 2, 2, 9));
    removeButton()!.click();
    expect(fieldValue(note.f, 'reminder')).toBeNull();
    expect(queryNotes({ kind: 'reminders' }, '')).toEqual([]);
  });

  it('offers no "Remove" for a note without a reminder', () => {
    reminderPicker(anchor(), sketchNote({ f: { reminder: null } }), new Date(2026, 2, 2, 9));
    expect(removeButton()).toBeUndefined();
  });
});

describe('colourMenu', () => {
  it('marks the current colour and sets the chosen one', () => {
    const note = sketchNote({ f: { colour: 'teal' } });
    colourMenu(anchor(), note);
    const swatches = [...openMenu().querySelectorAll<HTMLButtonElement>('.swatch')];
    expect(swatches).toHaveLength(12);
    expect(
      swatches.filter((s) => s.getAttribute('aria-checked') === 'true').map((s) => s.title),
    ).toEqual(['Sage']);
    swatches.find((s) => s.dataset['colour'] === 'pink')!.click();
    expect(fieldValue(note.f, 'colour')).toBe('pink');
    expect(document.querySelector('.menu')).toBeNull();
  });
});

describe('tagPicker', () => {
  const typeInto = (input: HTMLInputElement, text: string) => {
    input.value = text;
    input.dispatchEvent(new Event('input'));
  };
  const listed = () => [...openMenu().querySelectorAll('.check-row')].map((row) => row.textContent);
  const createButton = () => openMenu().querySelector('.tags-box > div:last-child button');

  it('lists the tags in use and the note’s own, narrowed by the typed text', () => {
    sketchNote({ u: { tags: ['Work', 'home'] } });
    sketchNote({ u: { tags: ['old'] }, f: { binned: true } });
    const note = sketchNote({ u: { tags: ['binned only'] }, f: { binned: true } });
    tagPicker(anchor(), note);
    expect(listed()).toEqual(['home', 'Work', 'binned only']);
    const input = openMenu().querySelector<HTMLInputElement>('input')!;
    typeInto(input, ' wo ');
    expect(listed()).toEqual(['Work']);
    expect(createButton()?.textContent).toBe('Create "wo"');
    // Differs only in case: no "Create", but Enter still adds the typed form.
    typeInto(input, 'WORK');
    expect(createButton()).toBeNull();
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', cancelable: true }));
    expect(tagsOf(note)).toEqual(['binned only', 'WORK']);
    expect(input.value).toBe('');
    expect(document.querySelector('.menu')).not.toBeNull();
  });

  it('ticks and unticks, and stores a long tag as its first 60 characters', () => {
    sketchNote({ u: { tags: ['a'] } });
    const note = sketchNote({ u: { tags: ['b'] } });
    tagPicker(anchor(), note);
    const box = (name: string) =>
      [...openMenu().querySelectorAll('.check-row')]
        .find((row) => row.textContent === name)!
        .querySelector('input')!;
    box('a').click();
    expect(tagsOf(note)).toEqual(['b', 'a']);
    box('b').click();
    expect(tagsOf(note)).toEqual(['a']);
    const input = openMenu().querySelector<HTMLInputElement>('input')!;
    typeInto(input, 'y'.repeat(70));
    (createButton() as HTMLButtonElement).click();
    expect(tagsOf(note)).toEqual(['a', 'y'.repeat(60)]);
  });
});

describe('notebookPicker', () => {
  it('refuses a note of someone else', () => {
    notebookPicker(anchor(), sketchNote({ role: 'editor', owner: 'ann' }));
    expect(document.querySelector('.menu')).toBeNull();
    expect(toasts()).toEqual(["Only the note's owner can move it to another notebook."]);
  });

  it('lists the notebooks the user may add to, marking shared ones and the current one', () => {
    sketchNotebook('n1', 'Work');
    sketchNotebook('n2', 'Family', { owner: 'ann', role: 'editor' });
    sketchNotebook('n3', 'Read only', { owner: 'ann', role: 'viewer' });
    const note = sketchNote({ f: { notebook: 'n1' } });
    notebookPicker(anchor(), note);
    const entries = [...openMenu().querySelectorAll<HTMLButtonElement>('.menu-item')];
    expect(entries.map((e) => [e.textContent, e.querySelectorAll('svg').length])).toEqual([
      ['No notebook', 1],
      ['Family (shared)', 1],
      ['Work', 2],
      ['New notebook…', 1],
    ]);
    entries[1]!.click();
    expect(fieldValue(note.f, 'notebook')).toBe('n2');
  });
});

describe('moreEntries', () => {
  installActionSeams({
    exportNotes: vi.fn(async () => undefined),
    showHistory: vi.fn(async () => undefined),
  });

  const labels = (role: Role, owner: string, f: Record<string, unknown>, inEditor = false) =>
    moreEntries(sketchNote({ role, owner, f }), { inEditor }).map((entry) =>
      entry === '-' ? '-' : entry.danger ? `!${entry.label}` : entry.label,
    );
  const common = ['Make a copy', 'Earlier versions', 'Export this note'];

  it.each<[string, Role, string, Record<string, unknown>, boolean, string[]]>([
    ['binned, owned', 'owner', 'me', { binned: true }, false, ['Restore', '!Delete for good']],
    ['binned, an editor', 'editor', 'ann', { binned: true }, false, ['Restore']],
    ['binned, a viewer', 'viewer', 'ann', { binned: true }, false, []],
    [
      'a note, owned, on a card',
      'owner',
      'me',
      {},
      false,
      ['Turn into a checklist', ...common, 'Pin', '-', '!Move to the bin'],
    ],
    [
      'a checklist, owned, in the editor',
      'owner',
      'me',
      { kind: 'list' },
      true,
      ['Turn into a note', 'Untick all', 'Remove ticked items', ...common, '-', '!Move to the bin'],
    ],
    [
      'a note of someone else, as editor',
      'editor',
      'ann',
      {},
      false,
      ['Turn into a checklist', ...common, 'Pin', '-', '!Leave this note', '!Move to the bin'],
    ],
    [
      'a checklist of someone else, as viewer',
      'viewer',
      'ann',
      { kind: 'list' },
      false,
      [...common, 'Pin', '-', '!Leave this note'],
    ],
  ])('%s', (_, role, owner, f, inEditor, expected) => {
    expect(labels(role, owner, f, inEditor)).toEqual(expected);
  });
});
