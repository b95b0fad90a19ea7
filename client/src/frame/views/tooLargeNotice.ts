import { SHOWN_TITLE_LENGTH, shownText } from '../../model/bounds';
import { displayTitle } from '../../model/display';
import { noteMap } from '../../store/workingSet';
import { toast } from '../../ui/toast';

/** The toast naming a note that the notes service refused as too large to sync. */
export function tooLargeText(title: string, message: string): string {
  return `Couldn't sync "${shownText(title, SHOWN_TITLE_LENGTH)}": ${message} It stays on this device.`;
}

/** Names the note once each time the service refuses it; the rest of the sync goes on. */
export function showTooLargeNotice(noteId: string, message: string): void {
  const note = noteMap.get(noteId);
  if (note) toast(tooLargeText(displayTitle(note), message));
}
