import { displayTitle } from '../model/display';
import type { NoteRecord } from '../model/records';
import { isBinned, isPinned, noteColour, noteKind } from '../model/fields';
import { canEdit } from '../model/user';
import { el } from '../ui/el';
import { cardActions, pinButton } from './cardActions';
import { cardChips } from './cardChips';
import { cardContent } from './cardContent';

/** The drag data type that the sidebar's drop targets take. */
export const NOTE_DRAG_TYPE = 'text/x-note';

const openNote = (id: string): void => {
  location.hash = `#/note/${id}`;
};

/** Devices without hover show card controls at all times (a touch screen has no pointer over). */
let hoverless: MediaQueryList | null | undefined;
const showsControlsAlways = (): boolean => {
  // One query for every card: asking the web view anew per card costs more than the card.
  hoverless ??= typeof matchMedia === 'function' ? matchMedia('(hover: none)') : null;
  return hoverless?.matches === true;
};

/**
 * The picture of a note in the list, drawn from its preview and fields alone (no document is
 * opened), with the search's matches marked. A click opens the note; its controls act without
 * opening it. The pin and the actions are invisible until the pointer or the focus comes to the
 * card, so they are made then (at once for a pinned note, whose pin shows, and on devices
 * without hover): a long list draws a third of the elements it otherwise would.
 */
export function noteCard(note: NoteRecord, search: string): HTMLElement {
  const binned = isBinned(note);
  const kind = noteKind(note);
  const draggable = !binned && canEdit(note);
  let controls = false;
  const addControls = (): void => {
    if (controls) return;
    controls = true;
    const pin = pinButton(note, binned);
    if (pin) card.prepend(pin);
    card.append(cardActions(note, binned));
  };
  const card = el(
    'article',
    {
      class: 'card',
      tabindex: '0',
      'data-colour': noteColour(note),
      'data-id': note.id,
      'aria-label': displayTitle(note),
      draggable: draggable ? 'true' : null,
      onclick: () => openNote(note.id),
      onkeydown: (event: KeyboardEvent) => {
        if (event.target !== card || (event.key !== 'Enter' && event.key !== ' ')) return;
        event.preventDefault();
        openNote(note.id);
      },
      onpointerenter: addControls,
      onfocusin: addControls,
      ondragstart: draggable
        ? (event: DragEvent) => {
            event.dataTransfer?.setData(NOTE_DRAG_TYPE, note.id);
            if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
          }
        : null,
    },
    el('div', { class: 'card-in' }, cardContent(note, search, kind, binned), cardChips(note)),
  );
  if (isPinned(note) || showsControlsAlways()) addControls();
  return card;
}
