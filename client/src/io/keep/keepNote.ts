/** Reading the values of one Keep note file. */

const COLOURS: Readonly<Record<string, string>> = {
  DEFAULT: 'default',
  RED: 'red',
  ORANGE: 'orange',
  YELLOW: 'yellow',
  GREEN: 'green',
  TEAL: 'teal',
  BLUE: 'blue',
  CERULEAN: 'darkblue',
  PURPLE: 'purple',
  PINK: 'pink',
  BROWN: 'brown',
  GRAY: 'grey',
};

export function colourOf(keepColour: unknown): string {
  return typeof keepColour === 'string' && Object.hasOwn(COLOURS, keepColour)
    ? COLOURS[keepColour]!
    : 'default';
}

/** A Keep time (microseconds, as a number or numeric text) in ms, or nothing. */
export function keepTime(value: unknown): number | undefined {
  if (value === undefined || value === null || value === '' || typeof value === 'boolean') {
    return undefined;
  }
  if (typeof value !== 'number' && typeof value !== 'string') return undefined;
  const micros = Number(value);
  if (!Number.isFinite(micros) || micros === 0) return undefined;
  const ms = Math.floor(micros / 1000);
  // Beyond what a date can hold, the time means nothing.
  return Number.isFinite(new Date(ms).getTime()) ? ms : undefined;
}

export type KeepNote = Record<string, unknown>;

export function isKeepNote(value: unknown): value is KeepNote {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    ['textContent', 'listContent', 'title'].some((key) => Object.hasOwn(value, key))
  );
}

/** A value as text; absent and null are the empty text. */
export function textOf(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** The entries of a list that are objects; anything else in it is passed over. */
export function objectsOf(value: unknown): Record<string, unknown>[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null,
  );
}
