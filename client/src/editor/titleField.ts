/**
 * The panel's title field: one growing line bound to the note's "title" text. Typing writes a
 * minimal change (titleEdit), so another device's typing elsewhere in the title survives; that
 * device's changes show here with the caret kept.
 */
import type * as Y from 'yjs';
import { el } from '../ui/el';
import { showTextKeepingCaret } from './fieldCaret';
import { fitFieldHeight } from './fieldHeight';
import { applyTitleEdit } from './titleEdit';

export interface TitleField {
  dom: HTMLTextAreaElement;
  /** Fits the field's height to its text, once the page has laid it out. */
  fit: () => void;
  destroy: () => void;
}

/** `onEnter`: the title has no second line, so Enter goes on to the body. */
export function titleField(doc: Y.Doc, readOnly: boolean, onEnter: () => void): TitleField {
  const title = doc.getText('title');
  const field = el('textarea', {
    class: 'ed-title',
    placeholder: 'Title',
    rows: 1,
    'aria-label': 'Title',
    spellcheck: 'true',
    readOnly,
    value: title.toString(),
  });
  let ownEdit = false;
  field.addEventListener('input', () => {
    const text = field.value.replace(/\n/g, ' ');
    if (text !== field.value) showTextKeepingCaret(field, text);
    ownEdit = true;
    try {
      applyTitleEdit(doc, title, text);
    } finally {
      ownEdit = false;
    }
    fitFieldHeight(field);
  });
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    onEnter();
  });
  const follow = (): void => {
    if (ownEdit) return;
    const text = title.toString();
    if (field.value === text) return;
    showTextKeepingCaret(field, text);
    fitFieldHeight(field);
  };
  title.observe(follow);
  return {
    dom: field,
    fit: () => fitFieldHeight(field),
    destroy: () => title.unobserve(follow),
  };
}
