/**
 * How much of a note's values the views draw and search indexes. A note holds whatever another
 * device wrote: a title of ten million characters, a hundred thousand tags, a tag as long as a
 * book. Laying such a value out, or folding it for search, holds the page for minutes; cut to
 * these bounds it costs what a long ordinary value costs. What is stored stays whole: only what
 * is drawn and indexed stops here.
 */

/** Code units of a title that a card draws. */
export const SHOWN_TITLE_LENGTH = 300;
/** Code units of a title that search indexes. */
export const INDEXED_TITLE_LENGTH = 1000;
/** Code units of a name (tag, notebook, file) that chips, the sidebar and search take. */
export const NAME_LENGTH = 200;
/** Tags of one note that the sidebar and search take. */
export const NOTE_TAG_COUNT = 200;
/**
 * Code units by which the views know a tag: the sidebar lists it, a chip links to it and the tag
 * view finds it by that much of it, so no address or list holds a tag of millions. Tags made
 * here are far shorter, so for them the key is the tag.
 */
export const TAG_KEY_LENGTH = 1000;

const isHighSurrogate = (unit: number): boolean => unit >= 0xd800 && unit <= 0xdbff;

/** The first code units of a text, one fewer when the cut would halve a surrogate pair. */
export function cutText(text: string, length: number): string {
  if (text.length <= length) return text;
  return text.slice(0, isHighSurrogate(text.charCodeAt(length - 1)) ? length - 1 : length);
}

/** The text as drawn within the bound: cut, with an ellipsis telling that more follows. */
export function shownText(text: string, length: number): string {
  return text.length <= length ? text : `${cutText(text, length - 1)}…`;
}

/** The tag as the views know it. */
export const tagKey = (tag: string): string => cutText(tag, TAG_KEY_LENGTH);

/** The keys of the first tags of a note, which the sidebar and search take; texts only. */
export function boundedTags(tags: unknown): string[] {
  if (!Array.isArray(tags)) return [];
  const out: string[] = [];
  for (const tag of tags) {
    if (out.length === NOTE_TAG_COUNT) break;
    if (typeof tag === 'string') out.push(tagKey(tag));
  }
  return out;
}
