import { kvGet, kvPut } from '../store/notesStore';

/** Where the next pull starts: what the last pull page named, "0" before the first. */
let cursor = '0';

const CURSOR_KEY = 'cursor';

export async function loadCursor(): Promise<void> {
  const stored = await kvGet(CURSOR_KEY);
  cursor = typeof stored === 'string' && stored !== '' ? stored : '0';
}

export function currentCursor(): string {
  return cursor;
}

export async function storeCursor(next: string): Promise<void> {
  cursor = next;
  await kvPut(CURSOR_KEY, next);
}
