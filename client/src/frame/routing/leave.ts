import { routeOf } from './addresses';
import { currentView } from '../state/frameState';

/** The address of the viewed list. */
export function listRoute(): string {
  return routeOf(currentView());
}

/**
 * Called when something a route opened (the editor panel, the Settings dialog) has closed.
 * While the address still names it, the entry is replaced by the list's, so going back does
 * not open it again; the hash change that follows routes to the list.
 */
export function leave(address: string): void {
  if (location.hash !== address) return;
  location.replace(listRoute());
}
