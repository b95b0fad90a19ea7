import { parts } from '../parts/installed';
import { newNote } from './newNote';
import { frameElements } from '../state/frameState';

/** Keys typed into these belong to the field, not to the list. */
const TYPING_TARGETS = 'input, textarea, [contenteditable="true"]';

function isTypingTarget(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(TYPING_TARGETS) !== null;
}

/**
 * The list's shortcuts: "c" a new note, "l" a new checklist, "/" the search box. Keys compare
 * by value, so Shift or Caps Lock ("C") does nothing; Ctrl and Meta keep their own meaning.
 * None applies while the editor or a dialog is open or while typing in a field.
 */
export function onListKey(event: KeyboardEvent): void {
  if (parts.editor.openEditorId() !== undefined) return;
  if (document.querySelector('dialog[open]')) return;
  if (isTypingTarget(event.target)) return;
  const plain = !event.ctrlKey && !event.metaKey;
  switch (event.key) {
    case 'c':
    case 'l':
      if (!plain) return;
      event.preventDefault();
      newNote(event.key === 'c' ? 'note' : 'list');
      return;
    case '/':
      event.preventDefault();
      frameElements()?.search.focus();
  }
}
