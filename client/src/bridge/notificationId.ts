const ID_RANGE = 2_000_000_000;

/**
 * A stable notification id for a text (the phone's local notifications need whole numbers):
 * the text's 31-based hash over UTF-16 code units, kept to 0 .. 1,999,999,999.
 */
export function notificationId(text: string): number {
  let hash = 0;
  for (let i = 0; i < text.length; i++) {
    hash = (Math.imul(hash, 31) + text.charCodeAt(i)) | 0;
  }
  return Math.abs(hash) % ID_RANGE;
}
