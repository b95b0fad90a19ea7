import { newNote } from '../frame/actions/newNote';
import { failureText } from '../frame/views/failureText';
import { el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { toast } from '../ui/toast';
import { attachToNote } from './attachToNote';

/** The largest file a note takes, as in the editor; the notes service refuses bigger ones. */
export const MAX_FILE_BYTES = 26_214_400;

/** "a.png is over 25 MB, so can't be added.", "a.png, b.png are over …". */
export function tooLargeText(names: readonly string[]): string {
  return `${names.join(', ')} ${names.length === 1 ? 'is' : 'are'} over 25 MB, so can't be added.`;
}

/**
 * Makes one note holding the chosen images, in the order chosen, then opens it. Files over the
 * limit are refused up front (the service would refuse them after they were stored, and the
 * note would silently lack them). A file that cannot be stored ends the sequence; the note made
 * so far stays in the list, unopened.
 */
export async function noteWithImages(files: readonly File[]): Promise<void> {
  const tooLarge = files.filter((file) => file.size > MAX_FILE_BYTES);
  if (tooLarge.length > 0) toast(tooLargeText(tooLarge.map((file) => file.name)));
  const wanted = files.filter((file) => file.size <= MAX_FILE_BYTES);
  if (wanted.length === 0) return;
  const note = newNote('note', false);
  try {
    const { addFile } = await import('../files');
    for (const file of wanted) attachToNote(note, await addFile(note.id, file));
  } catch (failure) {
    toast(failureText(failure));
    return;
  }
  location.hash = `#/note/${note.id}`;
}

let composer: HTMLElement | null = null;

/** The bar that starts new notes; made once and moved into every list that shows it. */
export function theComposer(): HTMLElement {
  if (composer) return composer;
  const picker = el('input', {
    type: 'file',
    accept: 'image/*',
    multiple: true,
    hidden: true,
    onchange: () => {
      const files = [...(picker.files ?? [])];
      // Cleared, so choosing the same images again still makes a note.
      picker.value = '';
      if (files.length > 0) void noteWithImages(files);
    },
  });
  composer = el(
    'div',
    { class: 'composer' },
    el(
      'button',
      { type: 'button', class: 'composer-main', onclick: () => newNote('note') },
      'Take a note…',
    ),
    iconBtn('checks', 'New checklist', () => newNote('list')),
    iconBtn('image', 'New note with an image', () => picker.click()),
    picker,
  );
  return composer;
}
