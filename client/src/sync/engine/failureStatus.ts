import { ApiError } from '../../account/apiError';
import { isOnline } from '../../account/online';
import { SIGNED_OUT, type SyncState } from './status';

/**
 * How a failed run shows. A TypeError is what fetch raises when no answer came, and also what a
 * malformed answer raises; both mean the service could not be heard properly.
 */
export function failureStatus(failure: unknown): { status: SyncState; detail: string } {
  if (failure instanceof ApiError && failure.status === 401) {
    return { status: 'error', detail: SIGNED_OUT };
  }
  if (!isOnline() || failure instanceof TypeError) return { status: 'offline', detail: '' };
  const message = failure instanceof Error ? failure.message : '';
  return { status: 'error', detail: message || String(failure) };
}
