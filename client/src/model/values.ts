/**
 * Readings of values that other clients wrote into registers and documents. A peer may store
 * any JSON value, and some turn into no text or number at all (an object whose "toString" and
 * "valueOf" are not functions makes `String`, `Number`, template texts and `join` throw), so
 * nothing here converts a value it has not checked: each reading is total and answers its
 * fallback for a value of another type.
 */
import * as Y from 'yjs';

/**
 * A value as text: a text as it is, a number or boolean as its JSON text, a shared text as its
 * content; anything else (nothing, objects, lists) as the empty text.
 */
export function textValue(value: unknown): string {
  switch (typeof value) {
    case 'string':
      return value;
    case 'number':
    case 'boolean':
      return String(value);
    default:
      // Another client may keep an item's text as a shared text rather than a plain value.
      return value instanceof Y.Text ? value.toString() : '';
  }
}

/** A value that is a non-empty text, else nothing. */
export function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/**
 * A value as a finite number: a number as it is, a text that reads as one (as JSON or a form
 * field would write it) as that number; anything else as the fallback.
 */
export function numberValue(value: unknown, fallback = 0): number {
  const number =
    typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(number) ? number : fallback;
}

/** Only `true` is true: a peer's "yes", 1, "false" or {} is not a tick, a pin or the bin. */
export function isTrue(value: unknown): boolean {
  return value === true;
}

/** A list's members that are texts, in order; anything but a list reads as none. */
export function textsOf(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((member) => typeof member === 'string') : [];
}
