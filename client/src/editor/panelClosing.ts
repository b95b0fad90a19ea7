/**
 * When the panel closes and what closing leaves behind: Escape closes it unless a dialog or a
 * menu over it takes the key, archiving closes it, and a note made for the panel and closed
 * without content goes.
 */
import type { EditorOptions } from '../frame/parts/parts';
import { deleteNoteLocally } from '../model/deleteNote';
import { isEmptyNote } from '../model/display';
import { fieldValue } from '../model/registers';
import { setNoteField, setUserField } from '../model/setters';
import { currentUser } from '../model/user';
import { noteMap } from '../store/workingSet';
import { toast } from '../ui/toast';

/** Closes on Escape until the returned function is called. */
export function closeOnEscape(close: () => void): () => void {
  const onEscape = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || event.isComposing) return;
    // A dialog or a menu over the panel takes its own Escape; a dialog has already gone by the
    // time the key reaches the page, so its target tells. (The rich-text editor marks every
    // Escape as handled, so that cannot tell.)
    const target = event.target instanceof Element ? event.target : null;
    if (target?.closest('dialog, .menu')) return;
    if (document.querySelector('dialog[open], .menu')) return;
    close();
  };
  document.addEventListener('keydown', onEscape);
  return () => document.removeEventListener('keydown', onEscape);
}

/** Archives the note, or takes it out of the archive, and closes: it leaves the view it was in. */
export function toggleArchived(id: string, close: () => void): void {
  const current = noteMap.get(id);
  if (!current) return;
  const archived = fieldValue<unknown>(current.u, 'archived', false) !== true;
  setUserField(current, 'archived', archived);
  toast(archived ? 'Note archived' : 'Note unarchived');
  close();
}

/** A note made for this panel and closed without content goes again. */
export function dropIfLeftEmpty(id: string, options: EditorOptions): void {
  if (!options.isNew) return;
  const current = noteMap.get(id);
  if (!current || !isEmptyNote(current) || current.owner !== currentUser.sub) return;
  if (current.known) setNoteField(current, 'binned', true);
  else void deleteNoteLocally(id).catch(() => undefined);
}
