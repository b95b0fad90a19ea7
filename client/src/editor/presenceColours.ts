/** The colours of people's carets and avatars, picked per account so each keeps one everywhere. */
export const presenceColours = [
  '#266BD9',
  '#D9483B',
  '#1F8A4C',
  '#9A6B00',
  '#7B4BD1',
  '#C2185B',
  '#00838F',
] as const;

/**
 * The text's hash: h × 31 plus each character, wrapping at 32 bits. A character above U+FFFF
 * counts once, by its first code unit, which is what other clients of the account compute.
 */
export function hash31(text: string): number {
  let h = 0;
  for (const character of text) h = (Math.imul(h, 31) + character.charCodeAt(0)) | 0;
  return h;
}

/** The colour of an account id. Math.abs works in doubles, so the lowest 32-bit value stays positive. */
export function presenceColour(sub: string): string {
  return presenceColours[Math.abs(hash31(sub)) % presenceColours.length]!;
}
