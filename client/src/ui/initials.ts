/** The word's first character, whole even when it lies outside the basic plane (two code units). */
function firstLetter(word: string): string {
  return String.fromCodePoint(word.codePointAt(0) ?? 0x3f);
}

/**
 * Up to two capital letters for an avatar: from the name's first two words, else from the e-mail
 * address (one letter), else "?".
 */
export function initials(
  name: string | null | undefined,
  email: string | null | undefined = '',
): string {
  const source = name?.trim() || email?.trim() || '?';
  const words = source.split(/\s+/).filter(Boolean).slice(0, 2);
  return words.map((word) => firstLetter(word).toUpperCase()).join('');
}
