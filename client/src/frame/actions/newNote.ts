import { createNote } from '../../model/create';
import type { NoteRecord } from '../../model/records';
import { fieldValue } from '../../model/registers';
import { notebookMap } from '../../store/workingSet';
import { leave } from '../routing/leave';
import { parts } from '../parts/installed';
import { currentView, mainElement } from '../state/frameState';

/** The notebook new notes go into outside a notebook view (set from the notebook menu). */
export const DEFAULT_NOTEBOOK_KEY = 'marlix-notes-default-notebook';

function defaultNotebook(): string | null {
  try {
    return localStorage.getItem(DEFAULT_NOTEBOOK_KEY);
  } catch {
    return null;
  }
}

/** Draws the sidebar and the list when the page was opened straight onto a note. */
export function drawLibraryIfEmpty(): void {
  const main = mainElement();
  if (main && main.childElementCount === 0) {
    parts.library.drawSidebar();
    parts.library.drawList();
  }
}

/**
 * Makes a note in the viewed notebook (else the default one) carrying the viewed tag, and by
 * default opens it. The address becomes the note's in place of the current entry, so going back
 * from it does not make another note.
 */
export function newNote(kind: 'note' | 'list', open = true): NoteRecord {
  const view = currentView();
  const wanted = view.kind === 'notebook' ? view.id : defaultNotebook();
  // A notebook that is gone (deleted, perhaps on another device, or never here) is no place to
  // put a note: nobody would see it there.
  const target = wanted === null ? undefined : notebookMap.get(wanted);
  const notebook = target && fieldValue(target.f, 'deleted') !== true ? target.id : null;
  const note = createNote({ kind, notebook, tags: view.kind === 'tag' ? [view.id] : [] });
  if (open) {
    const address = `#/note/${note.id}`;
    history.replaceState(history.state, '', address);
    parts.editor.openEditor(note.id, { isNew: true, onClosed: () => leave(address) });
    drawLibraryIfEmpty();
  }
  return note;
}
