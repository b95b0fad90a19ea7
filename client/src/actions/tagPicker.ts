import { boundedTags, NAME_LENGTH, shownText, tagKey } from '../model/bounds';
import type { NoteRecord } from '../model/records';
import { allTags } from '../model/query';
import { normalise } from '../model/search';
import { setUserField } from '../model/setters';
import { clear, el } from '../ui/el';
import { icon } from '../ui/icons';
import { menu } from '../ui/menu';
import { cutTag, isTag, TAG_LIMIT, tagsOf } from './tagLists';

/**
 * Opens the note's tags box beside the anchor: the tags in use to tick, narrowed by the typed
 * text, and a way to create the typed one. It stays open while tags are ticked and created.
 */
export function tagPicker(anchor: HTMLElement, note: NoteRecord): void {
  // The rows are the tags as the views know them (`tagKey`): a peer's tag of millions is one
  // row, drawn cut, and ticked while the note carries any tag known by it.
  let chosen = tagsOf(note);
  let chosenKeys = new Set(chosen.map(tagKey));
  const store = (tags: string[]): void => {
    chosen = tags;
    chosenKeys = new Set(chosen.map(tagKey));
    setUserField(note, 'tags', [...chosen]);
  };
  const add = (tag: string): void => store(chosenKeys.has(tag) ? chosen : [...chosen, tag]);
  const remove = (key: string): void => store(chosen.filter((tag) => !isTag(tag, key)));

  const input = el('input', {
    class: 'input',
    placeholder: 'Add a tag',
    'aria-label': 'Tag name',
    maxlength: String(TAG_LIMIT),
  });
  const list = el('div', { class: 'tag-list' });
  const createSlot = el('div');

  const create = (): void => {
    const tag = cutTag(input.value);
    if (tag === '') return;
    add(tag);
    input.value = '';
    draw();
  };

  function draw(): void {
    const typed = input.value.trim();
    const wanted = normalise(typed);
    // A binned note's own tags are not in use elsewhere, but it still carries them.
    const candidates = [...new Set([...allTags(), ...boundedTags(chosen)])];
    const shown = candidates.filter((tag) => normalise(tag).includes(wanted));
    clear(
      list,
      shown.map((tag) =>
        el(
          'label',
          { class: 'check-row' },
          el('input', {
            type: 'checkbox',
            checked: chosenKeys.has(tag),
            onchange: (event: Event) => {
              if ((event.target as HTMLInputElement).checked) add(tag);
              else remove(tag);
            },
          }),
          el('span', null, shownText(tag, NAME_LENGTH)),
        ),
      ),
    );
    const exact = shown.some((tag) => normalise(tag) === wanted);
    clear(
      createSlot,
      typed !== '' &&
        !exact &&
        el(
          'button',
          { type: 'button', class: 'menu-item', onclick: create },
          icon('plus', 18),
          el('span', null, `Create "${typed}"`),
        ),
    );
  }

  input.addEventListener('input', draw);
  input.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    // Enter creates the typed form even beside a tag that differs only in case or accents.
    event.preventDefault();
    create();
  });
  draw();
  menu(
    anchor,
    el(
      'div',
      { class: 'tags-box' },
      el('div', { class: 'menu-title' }, 'Tags'),
      input,
      list,
      createSlot,
    ),
  );
  input.focus();
}
