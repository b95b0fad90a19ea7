/**
 * Local-storage reads and writes that never throw: storage can be switched off or full, and
 * then the client behaves as if the item were not there.
 */
export function readItem(key: string): string | null {
  try {
    return globalThis.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeItem(key: string, value: string | null): void {
  try {
    if (value === null) globalThis.localStorage.removeItem(key);
    else globalThis.localStorage.setItem(key, value);
  } catch {
    // Nothing to fall back on; the next read sees the old value or none.
  }
}
