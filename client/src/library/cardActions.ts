import type { NoteRecord } from '../model/records';
import { isArchived, isPinned } from '../model/fields';
import { setUserField } from '../model/setters';
import { canEdit } from '../model/user';
import { el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import type { IconName } from '../ui/icons';
import { libraryActions } from './actions';

/** An action button whose click stays on the button instead of opening the card. */
function action(name: IconName, label: string, run: (button: HTMLButtonElement) => void) {
  const button: HTMLButtonElement = iconBtn(
    name,
    label,
    (event) => {
      event.stopPropagation();
      run(button);
    },
    { class: 'sm' },
  );
  return button;
}

/** The card's pin, or null in the bin. */
export function pinButton(note: NoteRecord, binned: boolean): HTMLButtonElement | null {
  if (binned) return null;
  const pinned = isPinned(note);
  const pin = action('pin', pinned ? 'Unpin' : 'Pin', () => setUserField(note, 'pinned', !pinned));
  pin.classList.add('card-pin');
  if (pinned) pin.classList.add('on');
  return pin;
}

/** The card's quick actions ("card-actions"); those of parts not installed are left out. */
export function cardActions(note: NoteRecord, binned: boolean): HTMLElement {
  const { reminderPicker, colourMenu, noteMoreMenu } = libraryActions;
  const archived = isArchived(note);
  return el(
    'div',
    // A click between the buttons must not open the note either.
    { class: 'card-actions', onclick: (event: MouseEvent) => event.stopPropagation() },
    !binned &&
      reminderPicker &&
      action('bell', 'Remind me', (button) => reminderPicker(note, button)),
    !binned &&
      canEdit(note) &&
      colourMenu &&
      action('palette', 'Colour', (button) => colourMenu(note, button)),
    !binned &&
      action(archived ? 'unarchive' : 'archive', archived ? 'Unarchive' : 'Archive', () =>
        setUserField(note, 'archived', !archived),
      ),
    noteMoreMenu && action('more', 'More', (button) => noteMoreMenu(note, button)),
  );
}
