import type * as Y from 'yjs';

const isHighSurrogate = (unit: number): boolean => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number): boolean => unit >= 0xdc00 && unit <= 0xdfff;

/** Where old and new text differ: the common prefix p and suffix s, in UTF-16 code units. */
export function titleDiff(old: string, next: string): { prefix: number; suffix: number } {
  let prefix = 0;
  const shorter = Math.min(old.length, next.length);
  while (prefix < shorter && old.charCodeAt(prefix) === next.charCodeAt(prefix)) prefix += 1;
  // Two characters that share their first code unit (😀 and 😃) must not be cut between their
  // halves: Yjs would store each lone half as U+FFFD, on every device.
  if (prefix > 0 && isHighSurrogate(old.charCodeAt(prefix - 1))) prefix -= 1;
  let suffix = 0;
  while (
    suffix < old.length - prefix &&
    suffix < next.length - prefix &&
    old.charCodeAt(old.length - 1 - suffix) === next.charCodeAt(next.length - 1 - suffix)
  ) {
    suffix += 1;
  }
  if (suffix > 0 && isLowSurrogate(old.charCodeAt(old.length - suffix))) suffix -= 1;
  return { prefix, suffix };
}

/**
 * Writes the new title as one minimal change (delete, then insert, between the common prefix and
 * suffix), so that what others typed elsewhere in the title at the same time survives.
 */
export function applyTitleEdit(doc: Y.Doc, title: Y.Text, next: string): void {
  const old = title.toString();
  if (old === next) return;
  const { prefix, suffix } = titleDiff(old, next);
  const removed = old.length - prefix - suffix;
  const inserted = next.slice(prefix, next.length - suffix);
  doc.transact(() => {
    if (removed > 0) title.delete(prefix, removed);
    if (inserted.length > 0) title.insert(prefix, inserted);
  });
}
