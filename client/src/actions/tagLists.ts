/** Tags as the per-user field "tags" holds them: trimmed texts, in the order they were added. */
import { cutText, tagKey } from '../model/bounds';

/** A tag's longest length, in UTF-16 code units. */
export const TAG_LIMIT = 60;

/**
 * The typed text as a tag: trimmed and cut to the limit. The cut never falls inside a surrogate
 * pair, so a long run of emoji loses whole characters, never half of one.
 */
export function cutTag(text: string): string {
  const tag = text.trim();
  return tag.length > TAG_LIMIT ? cutText(tag, TAG_LIMIT).trimEnd() : tag;
}

/** The note's tags; anything but a text in the field reads as no tag. */
export { noteTags as tagsOf } from '../model/fields';

/** Whether the tag is the one the views list under the key (`tagKey`). */
export const isTag = (tag: string, key: string): boolean => tagKey(tag) === key;

/**
 * The list with every tag known as `from` replaced by `to`, each tag kept once at the place of
 * its first appearance: renaming onto a tag the note already carries leaves one copy of it.
 */
export function renamedTags(tags: readonly string[], from: string, to: string): string[] {
  return [...new Set(tags.map((tag) => (isTag(tag, from) ? to : tag)))];
}
