/**
 * The parts of the editor panel drawn from the note's record and the presence of others: the
 * chips, the presence row, a checklist's files row and the tools. Each builder answers the
 * values it shows (its signature) and the elements, so the panel rebuilds a region only when
 * what it shows has changed.
 */
import type { Awareness } from 'y-protocols/awareness';
import { isImage } from '../files';
import type { NoteRecord, Person, ReminderValue } from '../model/records';
import {
  isBinned,
  noteNotebook,
  noteReminder,
  noteTags,
  storedNotebookName,
} from '../model/fields';
import { fieldValue } from '../model/registers';
import { noteMap, notebookMap } from '../store/workingSet';
import { el, type Child } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { icon } from '../ui/icons';
import { initials } from '../ui/initials';
import { when } from '../ui/formatDate';
import { noteActions } from './noteActions';
import type { PresenceUser } from './liveExtensions';

export interface Region {
  signature: unknown;
  build: () => Child;
}

/** At most this many people of the note show in the presence row. */
const PRESENCE_LIMIT = 5;

function validTime(at: unknown): number | undefined {
  const time = typeof at === 'string' ? Date.parse(at) : NaN;
  return Number.isNaN(time) ? undefined : time;
}

const MINUTE_MS = 60_000;

let lastEdited = { minute: NaN, nowMinute: NaN, text: '' };

/**
 * `when` of an edit time, worked out again only when the minute of the time or of the present
 * has changed: the label depends on nothing finer (time zones are whole minutes from UTC). The
 * panel asks at every move of the caret while one types, and WebKit takes about a millisecond
 * to format a date.
 */
function editedWhen(edited: number): string {
  const minute = Math.floor(edited / MINUTE_MS);
  const nowMinute = Math.floor(Date.now() / MINUTE_MS);
  if (lastEdited.minute !== minute || lastEdited.nowMinute !== nowMinute) {
    lastEdited = { minute, nowMinute, text: when(edited) };
  }
  return lastEdited.text;
}

export function chipsRegion(note: NoteRecord, readOnly: boolean): Region {
  const notebookId = noteNotebook(note);
  const notebook = notebookId !== null ? notebookMap.get(notebookId) : undefined;
  const notebookName = notebook ? storedNotebookName(notebook) : '';
  const reminder = noteReminder(note);
  const tagList = noteTags(note);
  const binned = isBinned(note);
  const edited = editedWhen(note.edited);
  return {
    signature: [notebook ? notebookName : '', reminder, tagList, binned, readOnly, edited],
    build: () => [
      notebook && el('span', { class: 'chip' }, icon('book', 14), notebookName),
      reminder && reminderChip(note, reminder),
      tagList.map((tag) => el('span', { class: 'chip' }, icon('tag', 14), tag)),
      binned && el('span', { class: 'chip warn' }, 'In the bin'),
      readOnly && el('span', { class: 'chip' }, icon('eye', 14), 'View only'),
      el('span', { class: 'edited muted small' }, `Edited ${edited}`),
    ],
  };
}

function reminderChip(note: NoteRecord, reminder: ReminderValue): Child {
  const time = validTime(reminder.at);
  // A reminder whose time cannot be read has nothing to show; the pickers can still replace it.
  if (time === undefined) return null;
  const text = `${when(time)}${reminder.repeat && reminder.repeat !== 'none' ? ` · ${reminder.repeat}` : ''}`;
  const className = time < Date.now() ? 'chip past' : 'chip';
  const pick = noteActions.reminderPicker;
  if (!pick) return el('span', { class: className }, icon('clock', 14), text);
  return el(
    'button',
    {
      type: 'button',
      class: className,
      onclick: (event: MouseEvent) =>
        pick(event.currentTarget as HTMLElement, noteMap.get(note.id) ?? note),
    },
    icon('clock', 14),
    text,
  );
}

/** The "user" entries of every presence state but this panel's own. */
function othersHere(awareness: Awareness): string[] {
  const names: string[] = [];
  for (const [client, state] of awareness.getStates()) {
    if (client === awareness.clientID) continue;
    const user = (state as { user?: Partial<PresenceUser> } | null)?.user;
    if (user && typeof user.name === 'string') names.push(user.name);
  }
  return names;
}

function roleText(person: Person): string {
  if (person.role === 'viewer') return 'can view';
  if (person.role === 'owner') return 'owner';
  return 'can edit';
}

export function presenceRegion(note: NoteRecord, awareness: Awareness): Region {
  const here = new Set(othersHere(awareness));
  const shown = note.people
    .filter((person) => !person.me)
    .slice(0, PRESENCE_LIMIT)
    .map((person) => ({ person, present: here.has(person.name || person.email) }));
  return {
    signature: shown.map(({ person, present }) => [person.sub, person.role, present]),
    build: () =>
      shown.map(({ person, present }) =>
        el(
          'span',
          {
            class: present ? 'avatar sm here' : 'avatar sm',
            title: `${person.name || person.email}${present ? ' (here now)' : ''} · ${roleText(person)}`,
          },
          initials(person.name, person.email),
        ),
      ),
  };
}

export function filesRegion(
  note: NoteRecord,
  isList: boolean,
  open: (file: { id: string; name: string; mime: string }) => void,
): Region {
  const files = isList ? note.preview.files : [];
  return {
    signature: files,
    build: () =>
      files.map((file) =>
        el(
          'button',
          { type: 'button', class: 'att-chip', onclick: () => open(file) },
          icon(isImage(file.mime) ? 'image' : 'file', 16),
          file.name,
        ),
      ),
  };
}

export interface ToolActions {
  pickFiles: () => void;
  toggleArchived: () => void;
  close: () => void;
  remount: () => void;
}

/**
 * The tools under the body. A viewer gets only those that change nothing of the note's content
 * (tags, archive, More); a tool whose module is not installed is left out.
 */
export function toolsRegion(note: NoteRecord, readOnly: boolean, actions: ToolActions): Region {
  const archived = fieldValue<unknown>(note.u, 'archived', false) === true;
  // Acts on the record the working set holds when pressed, which sync may have replaced.
  const current = (): NoteRecord => noteMap.get(note.id) ?? note;
  const at = (run: (anchor: HTMLElement, note: NoteRecord) => void) => (event: MouseEvent) =>
    run(event.currentTarget as HTMLElement, current());
  return {
    signature: [archived, readOnly],
    build: () => {
      const { reminderPicker, openShare, colourMenu, notebookPicker, tagPicker, noteMoreMenu } =
        noteActions;
      return [
        !readOnly && reminderPicker && iconBtn('bell', 'Remind me', at(reminderPicker)),
        !readOnly && openShare && iconBtn('people', 'Share', () => void openShare(current())),
        !readOnly && colourMenu && iconBtn('palette', 'Colour', at(colourMenu)),
        !readOnly && iconBtn('image', 'Add image or file', () => actions.pickFiles()),
        !readOnly && notebookPicker && iconBtn('book', 'Notebook', at(notebookPicker)),
        tagPicker && iconBtn('tag', 'Tags', at(tagPicker)),
        iconBtn(archived ? 'unarchive' : 'archive', archived ? 'Unarchive' : 'Archive', () =>
          actions.toggleArchived(),
        ),
        noteMoreMenu &&
          iconBtn(
            'more',
            'More',
            at((anchor, note) =>
              noteMoreMenu(anchor, note, {
                inEditor: true,
                close: actions.close,
                remount: actions.remount,
              }),
            ),
          ),
      ];
    },
  };
}
