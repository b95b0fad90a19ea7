import { kvGet } from '../store/notesStore';

/** Where the first pull starts. */
export const FIRST_CURSOR = '0';

/** Where the next pull starts: what the last pull page named, `FIRST_CURSOR` before the first. */
let cursor = FIRST_CURSOR;

export const CURSOR_KEY = 'cursor';

export async function loadCursor(): Promise<void> {
  const stored = await kvGet(CURSOR_KEY);
  cursor = typeof stored === 'string' && stored !== '' ? stored : FIRST_CURSOR;
}

export function currentCursor(): string {
  return cursor;
}

/** Takes a cursor that the pull has stored together with the records it covers. */
export function adoptCursor(stored: string): void {
  cursor = stored;
}
