/** Tags as the per-user field "tags" holds them: trimmed texts, in the order they were added. */

/** A tag's longest length, in UTF-16 code units. */
export const TAG_LIMIT = 60;

/**
 * The typed text as a tag: trimmed and cut to the limit. The cut never falls inside a surrogate
 * pair, so a long run of emoji loses whole characters, never half of one.
 */
export function cutTag(text: string): string {
  let tag = text.trim();
  if (tag.length > TAG_LIMIT) {
    const last = tag.charCodeAt(TAG_LIMIT - 1);
    const high = last >= 0xd800 && last <= 0xdbff;
    tag = tag.slice(0, high ? TAG_LIMIT - 1 : TAG_LIMIT).trimEnd();
  }
  return tag;
}

/** The note's tags; anything but a text in the field reads as no tag. */
export { noteTags as tagsOf } from '../model/fields';

/**
 * The list with every `from` replaced by `to`, each tag kept once at the place of its first
 * appearance: renaming onto a tag the note already carries leaves one copy of it.
 */
export function renamedTags(tags: readonly string[], from: string, to: string): string[] {
  return [...new Set(tags.map((tag) => (tag === from ? to : tag)))];
}
