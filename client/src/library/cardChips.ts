import { NAME_LENGTH, shownText, tagKey } from '../model/bounds';
import { noteNotebook, noteTags, reminderTime, storedNotebookName } from '../model/fields';
import type { NoteRecord, Person } from '../model/records';
import { currentUser } from '../model/user';
import { notebookMap } from '../store/workingSet';
import { el } from '../ui/el';
import { icon } from '../ui/icons';
import { initials } from '../ui/initials';
import { when } from '../ui/formatDate';
import { libraryActions } from './actions';
import { sharedWith } from './texts';

const CARD_TAGS = 4;
const CARD_AVATARS = 3;

const stop = (event: Event): void => event.stopPropagation();

/** The note's notebook's name, or null when the note has no notebook in memory. */
export function notebookName(note: NoteRecord): string | null {
  const id = noteNotebook(note);
  const notebook = id === null ? undefined : notebookMap.get(id);
  return notebook ? storedNotebookName(notebook) : null;
}

/** Whether the address is a notebook's, where cards leave their notebook out. */
export const onNotebookAddress = (): boolean => location.hash.startsWith('#/notebook/');

const isOther = (person: Person): boolean => !person.me && person.sub !== currentUser.sub;

function reminderChip(note: NoteRecord, time: number): HTMLElement {
  const past = time < Date.now();
  const content = [icon('clock', 14), when(time)];
  const picker = libraryActions.reminderPicker;
  if (!picker) return el('span', { class: past ? 'chip past' : 'chip' }, content);
  const chip: HTMLButtonElement = el(
    'button',
    {
      type: 'button',
      class: past ? 'chip past' : 'chip',
      onclick: (event: MouseEvent) => {
        stop(event);
        picker(note, chip);
      },
    },
    content,
  );
  return chip;
}

function members(others: readonly Person[]): HTMLElement {
  return el(
    'span',
    { class: 'avatars', title: sharedWith(others.map((person) => person.name || person.email)) },
    others
      .slice(0, CARD_AVATARS)
      .map((person) => el('span', { class: 'avatar xs' }, initials(person.name, person.email))),
  );
}

/** The card's chips ("card-chips"), or null when none applies. */
export function cardChips(note: NoteRecord): HTMLElement | null {
  const time = reminderTime(note);
  const book = onNotebookAddress() ? null : notebookName(note);
  const tags = noteTags(note);
  const others = (note.people ?? []).filter(isOther);
  const chips = [
    time !== null && reminderChip(note, time),
    book !== null && el('span', { class: 'chip' }, icon('book', 14), shownText(book, NAME_LENGTH)),
    tags
      .slice(0, CARD_TAGS)
      .map((tag) =>
        el(
          'a',
          { class: 'chip', href: `#/tag/${encodeURIComponent(tagKey(tag))}`, onclick: stop },
          shownText(tag, NAME_LENGTH),
        ),
      ),
    others.length > 0 && members(others),
    note.role === 'viewer' && el('span', { class: 'chip' }, icon('eye', 14), 'View only'),
  ]
    .flat()
    .filter(Boolean);
  if (chips.length === 0) return null;
  return el('div', { class: 'card-chips' }, chips);
}
