import { readItem, writeItem } from './localItems';

const TOKEN_KEY = 'marlix-notes-token';

/** The session token of app builds, or "" when there is none. */
export function getToken(): string {
  return readItem(TOKEN_KEY) ?? '';
}

/** Keeps the token; an empty or missing one signs this device out. */
export function setToken(token?: string | null): void {
  writeItem(TOKEN_KEY, typeof token === 'string' && token !== '' ? token : null);
}
