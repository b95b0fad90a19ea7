import { kvGet } from '../store/notesStore';

/** Where the next pull starts: what the last pull page named, "0" before the first. */
let cursor = '0';

export const CURSOR_KEY = 'cursor';

export async function loadCursor(): Promise<void> {
  const stored = await kvGet(CURSOR_KEY);
  cursor = typeof stored === 'string' && stored !== '' ? stored : '0';
}

export function currentCursor(): string {
  return cursor;
}

/** Takes a cursor that the pull has stored together with the records it covers. */
export function adoptCursor(stored: string): void {
  cursor = stored;
}
