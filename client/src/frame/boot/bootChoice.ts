import { ApiError } from '../../account';
import type { AccountInfo } from './accountInfo';

/** How a page starts: the client on an account, or one of the screens that end the boot. */
export type BootStart =
  | { kind: 'client'; account: AccountInfo; cached: boolean }
  | { kind: 'signin' }
  | { kind: 'offline' };

/** What GET "/api/me" gave: the account, or the failure. */
export type AccountOutcome = { account: AccountInfo } | { failure: unknown };

/**
 * Chooses the start. A 401 means nobody is signed in, even with a cached account. Any other
 * failure (no answer, or another refusal) starts on the cached account, else on the offline
 * screen.
 */
export function chooseStart(outcome: AccountOutcome, cached: AccountInfo | null): BootStart {
  if ('account' in outcome) return { kind: 'client', account: outcome.account, cached: false };
  if (outcome.failure instanceof ApiError && outcome.failure.status === 401) {
    return { kind: 'signin' };
  }
  return cached ? { kind: 'client', account: cached, cached: true } : { kind: 'offline' };
}
