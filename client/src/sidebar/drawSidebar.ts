import { isApp, platformName } from '../bridge/platform';
import { routeOf } from '../frame/routing/addresses';
import { currentView, frameElements } from '../frame/state/frameState';
import { listNotebooks, type ViewSpec } from '../model/query';
import { noteTallies } from '../model/tallies';
import type { NotebookRecord } from '../model/records';
import { currentUser } from '../model/user';
import { clear, el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { dropOnNotebook, dropOnNotes } from './drops';
import { newNotebook } from './newNotebook';
import { notebookName } from './notebookName';
import { sideLink } from './sideLink';
import { sidebarSignature } from './signature';
import { tagEditor } from './tagEditor';

/** The signature of what the sidebar shows now; a drawing with the same one changes nothing. */
let drawn: string | null = null;

const count = (value: number): HTMLElement => el('span', { class: 'count' }, String(value));

const head = (text: string, button?: HTMLElement | false): HTMLElement =>
  el('div', { class: 'side-head' }, el('span', null, text), button);

const hint = (text: string): HTMLElement => el('p', { class: 'side-empty muted small' }, text);

function notebookLink(view: ViewSpec, notebook: NotebookRecord, notes: number): HTMLElement {
  return sideLink(
    routeOf({ kind: 'notebook', id: notebook.id }),
    notebook.people.length > 0 ? 'people' : 'book',
    notebookName(notebook),
    view.kind === 'notebook' && view.id === notebook.id,
    count(notes),
    notebook.role === 'viewer' ? undefined : (noteId) => dropOnNotebook(notebook, noteId),
  );
}

/** Redraws the sidebar, unless what it shows is unchanged since the last drawing. */
export function drawSidebar(): void {
  const sidebar = frameElements()?.sidebar;
  if (!sidebar) return;
  const view = currentView();
  const notebooks = listNotebooks();
  const { tags, reminders, perNotebook } = noteTallies();
  const signature = sidebarSignature(view, notebooks, tags, reminders, perNotebook);
  if (signature === drawn && sidebar.childElementCount > 0) return;
  drawn = signature;

  const own = notebooks.filter((notebook) => notebook.owner === currentUser.sub);
  const others = notebooks.filter((notebook) => notebook.owner !== currentUser.sub);
  const link = (kind: 'notes' | 'reminders' | 'untagged' | 'shared' | 'archive' | 'bin') =>
    routeOf({ kind });
  const linkOf = (notebook: NotebookRecord) =>
    notebookLink(view, notebook, perNotebook.get(notebook.id) ?? 0);

  clear(
    sidebar,
    sideLink(link('notes'), 'bulb', 'Notes', view.kind === 'notes', undefined, dropOnNotes),
    sideLink(
      link('reminders'),
      'bell',
      'Reminders',
      view.kind === 'reminders',
      reminders !== 0 && count(reminders),
    ),
    head(
      'Notebooks',
      iconBtn('plus', 'New notebook', () => void newNotebook(), { class: 'sm' }),
    ),
    own.map(linkOf),
    own.length === 0 && hint('Group notes into notebooks, like Evernote.'),
    others.length > 0 && [head('Shared with me'), others.map(linkOf)],
    head('Tags', tags.length > 0 && iconBtn('edit', 'Edit tags', tagEditor, { class: 'sm' })),
    tags.map((tag) =>
      sideLink(
        routeOf({ kind: 'tag', id: tag }),
        'tag',
        tag,
        view.kind === 'tag' && view.id === tag,
      ),
    ),
    tags.length > 0
      ? sideLink(link('untagged'), 'tag', 'Without tags', view.kind === 'untagged')
      : hint("Tag notes from a note's tag button."),
    el('hr', { class: 'sep' }),
    sideLink(link('shared'), 'people', 'Shared notes', view.kind === 'shared'),
    sideLink(link('archive'), 'archive', 'Archive', view.kind === 'archive'),
    sideLink(link('bin'), 'bin', 'Bin', view.kind === 'bin'),
    el(
      'div',
      { class: 'side-foot muted small' },
      isApp() ? `Marlix Notes · ${platformName()}` : 'Marlix Notes',
    ),
  );
}
