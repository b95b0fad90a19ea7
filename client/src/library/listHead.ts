import type { ViewSpec } from '../model/query';
import type { NoteRecord, NotebookRecord, Person } from '../model/records';
import { currentUser } from '../model/user';
import { el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { icon } from '../ui/icons';
import { initials } from '../ui/initials';
import { libraryActions } from './actions';

const HEAD_AVATARS = 4;

const isOther = (person: Person): boolean => !person.me && person.sub !== currentUser.sub;

/** What the head shows, as one text: an equal text means an equal head. */
export function headSignature(
  view: ViewSpec,
  title: string,
  notebook: NotebookRecord | undefined,
  notes: readonly NoteRecord[],
): string {
  return JSON.stringify([
    view,
    title,
    notebook ? [notebook.role, notebook.people.map((person) => person.sub)] : null,
    view.kind === 'bin' && notes.some((note) => note.owner === currentUser.sub),
  ]);
}

function notebookActions(notebook: NotebookRecord): HTMLElement | null {
  const { shareNotebook, notebookMenu } = libraryActions;
  const others = notebook.people.filter(isOther);
  const parts = [
    others.length > 0 &&
      el(
        'span',
        { class: 'avatars' },
        others
          .slice(0, HEAD_AVATARS)
          .map((person) =>
            el(
              'span',
              { class: 'avatar xs', title: person.name || person.email },
              initials(person.name, person.email),
            ),
          ),
      ),
    notebook.owner === currentUser.sub &&
      shareNotebook &&
      el(
        'button',
        { type: 'button', class: 'btn ghost sm', onclick: () => shareNotebook(notebook) },
        icon('people', 18),
        'Share',
      ),
    notebookMenu &&
      iconBtn('more', 'Notebook options', (event) =>
        notebookMenu(notebook, event.currentTarget as HTMLElement),
      ),
  ].filter(Boolean);
  return parts.length > 0 ? el('div', { class: 'head-actions' }, parts) : null;
}

/** The list's head: the frame's title heading, and the view's own actions. */
export function listHead(
  view: ViewSpec,
  heading: HTMLElement,
  notebook: NotebookRecord | undefined,
  notes: readonly NoteRecord[],
): HTMLElement {
  const { emptyBin } = libraryActions;
  const ownInBin = view.kind === 'bin' && notes.some((note) => note.owner === currentUser.sub);
  return el(
    'div',
    { class: 'main-head' },
    heading,
    notebook && notebookActions(notebook),
    ownInBin &&
      emptyBin &&
      el(
        'button',
        { type: 'button', class: 'btn ghost sm', onclick: () => emptyBin() },
        'Empty the bin',
      ),
  );
}
