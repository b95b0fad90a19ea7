/** The answer of GET "/api/me": who is signed in, and their storage figures. */
export interface AccountInfo {
  sub: string;
  name: string;
  email: string;
  email_verified: boolean;
  notes?: number;
  used?: number;
  limit?: number;
  fileLimit?: number;
}

/** The copy of the last answer of "/api/me", for starts without a connection. */
export const CACHED_ACCOUNT_KEY = 'marlix-notes-me';

/** An answer that names an account: an object with a non-empty "sub". */
export function isAccount(value: unknown): value is AccountInfo {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as { sub?: unknown }).sub === 'string' &&
    (value as { sub: string }).sub !== ''
  );
}

/**
 * The cached account, or null when there is none: a missing item, a storage failure, text that
 * is not JSON, and JSON that names no account all count as none.
 */
export function readCachedAccount(): AccountInfo | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(CACHED_ACCOUNT_KEY) ?? '');
    return isAccount(value) ? value : null;
  } catch {
    return null;
  }
}

/** Keeps the answer's JSON text. A storage failure only costs the next offline start. */
export function writeCachedAccount(account: AccountInfo): void {
  try {
    localStorage.setItem(CACHED_ACCOUNT_KEY, JSON.stringify(account));
  } catch {
    // The fresh answer still starts this page.
  }
}

export function forgetCachedAccount(): void {
  try {
    localStorage.removeItem(CACHED_ACCOUNT_KEY);
  } catch {
    // Nothing else to do: sign-out deletes the account's notes all the same.
  }
}
