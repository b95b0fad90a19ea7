import { cutText, SHOWN_TITLE_LENGTH, shownText } from '../model/bounds';
import { canEdit } from '../model/user';
import type { NoteRecord, PreviewFile } from '../model/records';
import { el, type Child } from '../ui/el';
import { icon } from '../ui/icons';
import { fileUrl, isImage, shownFileName } from '../files';
import { highlightTerms } from './highlight';
import { moreItems, tickedCount } from './texts';
import { toggleItem } from './toggleItem';

/** Open items a card shows; the rest are counted. */
const CARD_ITEMS = 8;
/** UTF-16 code units of the text a card shows, and of each of its items. */
const CARD_TEXT = 700;
/** File chips a card shows. */
const CARD_FILES = 3;

const isImageFile = (file: PreviewFile): boolean => isImage(file.mime);

/** The card's picture: its source arrives from the attachments store, or the image goes. */
function cardImage(file: PreviewFile): HTMLImageElement {
  const image = el('img', { class: 'card-img', alt: '', loading: 'lazy' });
  fileUrl(file.id).then(
    (url) => {
      if (url) image.src = url;
      else image.remove();
    },
    () => image.remove(),
  );
  return image;
}

function tickBox(note: NoteRecord, position: number, text: string, live: boolean): HTMLElement {
  if (!live) return el('span', { class: 'box' });
  return el('input', {
    type: 'checkbox',
    'aria-label': `Tick ${text}`,
    onclick: (event: MouseEvent) => {
      event.stopPropagation();
      toggleItem(note, position);
    },
  });
}

function openItems(note: NoteRecord, search: string, binned: boolean): HTMLElement[] {
  const { items } = note.preview;
  const live = canEdit(note) && !binned;
  const open = items
    .map((item, position) => ({ item, position }))
    .filter(({ item }) => !item.checked);
  const ticked = items.length - open.length;
  const parts: HTMLElement[] = [];
  if (open.length > 0) {
    parts.push(
      el(
        'ul',
        { class: 'card-items' },
        open.slice(0, CARD_ITEMS).map(({ item, position }) => {
          const text = shownText(item.text, CARD_TEXT);
          return el(
            'li',
            { class: item.indent >= 1 ? 'indented' : null },
            tickBox(note, position, text, live),
            el('span', null, highlightTerms(text, search)),
          );
        }),
      ),
    );
  }
  if (open.length > CARD_ITEMS) {
    parts.push(el('div', { class: 'card-more muted small' }, moreItems(open.length - CARD_ITEMS)));
  }
  if (ticked > 0) parts.push(el('div', { class: 'card-more muted small' }, tickedCount(ticked)));
  return parts;
}

function fileChips(files: readonly PreviewFile[]): HTMLElement {
  return el(
    'div',
    { class: 'card-files' },
    files
      .slice(0, CARD_FILES)
      .map((file) =>
        el(
          'span',
          { class: 'chip' },
          icon(isImageFile(file) ? 'image' : 'file', 14),
          shownFileName(file.name),
        ),
      ),
  );
}

/** The content parts of a card: image, title, open items or text, files, or "Empty note". */
export function cardContent(
  note: NoteRecord,
  search: string,
  kind: string,
  binned: boolean,
): Child[] {
  const { title, text, items, files } = note.preview;
  const image = files.find(isImageFile);
  const otherFiles = image ? files.filter((file) => file !== image) : files;
  const empty = title === '' && text === '' && items.length === 0 && files.length === 0;
  return [
    image && cardImage(image),
    title !== '' &&
      el(
        'div',
        { class: 'card-title' },
        highlightTerms(shownText(title, SHOWN_TITLE_LENGTH), search),
      ),
    kind === 'list' && openItems(note, search, binned),
    kind !== 'list' &&
      text !== '' &&
      el('div', { class: 'card-text' }, highlightTerms(cutText(text, CARD_TEXT), search)),
    otherFiles.length > 0 && fileChips(otherFiles),
    empty && el('div', { class: 'card-text muted' }, 'Empty note'),
  ];
}
