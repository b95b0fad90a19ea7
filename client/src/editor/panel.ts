/**
 * The editor panel: the modal editor over the list with the note's title, the people in it, the
 * body (rich text or checklist), its files and chips, and the tools. At most one is open. The
 * panel puts its parts together (panelHead, panelBody, the regions) and follows the note: its
 * record at each change, its role and kind, and closes by the rules of panelClosing.
 */
import { releaseNoteDoc, openNoteDoc } from '../docs/noteDocs';
import type { EditorOptions } from '../frame/parts/parts';
import { onNotesChanged } from '../model/changes';
import { noteColour, noteKind } from '../model/fields';
import type { NoteRecord } from '../model/records';
import { canEdit } from '../model/user';
import { noteMap } from '../store/workingSet';
import { el } from '../ui/el';
import { closeMenu } from '../ui/menu';
import { toast } from '../ui/toast';
import { panelBody } from './panelBody';
import { closeOnEscape, dropIfLeftEmpty, toggleArchived } from './panelClosing';
import { panelDetails } from './panelDetails';
import { panelHead } from './panelHead';
import { panelPresence } from './panelPresence';
import { titleField } from './titleField';

export { presenceStates } from './panelPresence';

export const NOT_ON_DEVICE = "That note isn't on this device.";

interface OpenPanel {
  id: string;
  close: () => void;
}

let openPanel: OpenPanel | undefined;

/** The open panel's note id, or nothing. */
export function openEditorId(): string | undefined {
  return openPanel?.id;
}

/** Closes the open panel, if any, and opens one on the note. */
export function openEditor(id: string, options: EditorOptions = {}): void {
  openPanel?.close();
  const note = noteMap.get(id);
  if (!note) {
    toast(NOT_ON_DEVICE);
    options.onClosed?.();
    return;
  }
  openPanel = editorPanel(note, options);
}

function editorPanel(note: NoteRecord, options: EditorOptions): OpenPanel {
  const id = note.id;
  const doc = openNoteDoc(note);
  const readOnly = !canEdit(note);
  const presence = panelPresence(id, doc);
  const { awareness } = presence;

  let closed = false;
  let handingOver = false;
  const handle: OpenPanel = { id, close: () => close() };

  const body = panelBody({
    note,
    doc,
    readOnly,
    awareness,
    user: presence.user,
    isOpen: () => !closed,
  });
  const title = titleField(doc, readOnly, () => body.focus());
  const head = panelHead(id, title, awareness);
  const details = panelDetails(readOnly, {
    pickFiles: body.pickFiles,
    toggleArchived: () => toggleArchived(id, () => close()),
    close: () => close(),
    remount: () => body.mount(),
  });
  const card = el(
    'div',
    { class: 'editor-card' },
    head.dom,
    body.toolbar,
    body.dom,
    details.filesRow,
    details.chips,
    el(
      'div',
      { class: 'ed-foot' },
      details.tools,
      el('button', { type: 'button', class: 'btn ghost', onclick: () => close() }, 'Close'),
    ),
  );
  const panel = el(
    'div',
    { class: 'editor-panel', role: 'dialog', 'aria-modal': 'true', 'aria-label': 'Note' },
    el('div', { class: 'editor-backdrop', onclick: () => close() }),
    card,
  );

  function refresh(): void {
    if (closed) return;
    const current = noteMap.get(id);
    if (!current) {
      close();
      return;
    }
    card.dataset['colour'] = noteColour(current);
    head.update(current);
    details.update(current);
  }

  body.mount();
  refresh();
  document.body.append(panel);
  document.body.classList.add('editing');

  const stopRefresh = onNotesChanged((notice) => {
    if ('all' in notice || ('note' in notice && notice.note === id)) refresh();
  });
  const stopKindWatch = onNotesChanged(() => {
    if (closed) return;
    const current = noteMap.get(id);
    if (!current) return;
    // A role changed by the owner while the note is open (made a viewer, or an editor again)
    // reaches every part of the panel at once: it is built again on the same note, so no part
    // keeps offering an edit the service would refuse.
    if (canEdit(current) === readOnly) handOver();
    else if (noteKind(current) !== body.kind()) body.mount();
  });
  awareness.on('change', refresh);

  requestAnimationFrame(() => {
    if (closed) return;
    title.fit();
    if (readOnly) return;
    if (options.isNew && doc.getText('title').length === 0) title.dom.focus();
    else body.focus();
  });

  const stopEscape = closeOnEscape(() => close());

  /** Closes this panel and opens a new one on the same note, in the same place in the route. */
  function handOver(): void {
    handingOver = true;
    close();
    openEditor(id, { ...options, isNew: false });
  }

  function close(): void {
    if (closed) return;
    closed = true;
    closeMenu();
    stopEscape();
    stopRefresh();
    stopKindWatch();
    awareness.off('change', refresh);
    presence.leave();
    title.destroy();
    body.destroy();
    awareness.destroy();
    releaseNoteDoc(id);
    panel.remove();
    document.body.classList.remove('editing');
    if (openPanel === handle) openPanel = undefined;
    if (handingOver) return;
    dropIfLeftEmpty(id, options);
    options.onClosed?.();
  }

  return handle;
}
