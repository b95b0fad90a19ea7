import { isTag, renamedTags, tagsOf } from '../actions/tagLists';
import { NAME_LENGTH, shownText } from '../model/bounds';
import { allTags } from '../model/query';
import { setUserField } from '../model/setters';
import { noteMap } from '../store/workingSet';
import { confirmBox, promptBox } from '../ui/boxes';
import { dialog } from '../ui/dialog';
import { clear, el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { icon } from '../ui/icons';
import { deleteTagQuestion } from './texts';

/**
 * Replaces the tag on every note in memory that carries it, the binned ones included: tags are
 * the user's own, so this touches only their lists.
 */
export function renameTag(from: string, to: string): void {
  for (const note of noteMap.values()) {
    const tags = tagsOf(note);
    if (tags.some((tag) => isTag(tag, from)))
      setUserField(note, 'tags', renamedTags(tags, from, to));
  }
}

export function deleteTag(tag: string): void {
  for (const note of noteMap.values()) {
    const tags = tagsOf(note);
    if (tags.some((other) => isTag(other, tag)))
      setUserField(
        note,
        'tags',
        tags.filter((other) => !isTag(other, tag)),
      );
  }
}

/** Opens the "Tags" dialog: each tag in use, to rename or delete everywhere. */
export function tagEditor(): void {
  const body = el('div', { class: 'tag-edit' });
  const draw = (): void => {
    clear(
      body,
      allTags().map((tag) =>
        el(
          'div',
          { class: 'row' },
          icon('tag', 18),
          el('span', { class: 'grow' }, shownText(tag, NAME_LENGTH)),
          iconBtn('edit', 'Rename', async () => {
            const name = await promptBox('Rename tag', tag, 'Save');
            if (!name || name === tag) return;
            renameTag(tag, name);
            draw();
          }),
          iconBtn('bin', 'Delete tag', async () => {
            if (!(await confirmBox(deleteTagQuestion(shownText(tag, NAME_LENGTH)), 'Delete', true)))
              return;
            deleteTag(tag);
            draw();
          }),
        ),
      ),
    );
  };
  draw();
  dialog({ title: 'Tags', body });
}
