/** Marks in `events` each time an importer yields to the page, among its progress calls. */
import { vi, type MockInstance } from 'vitest';

export function recordYields(events: string[]): MockInstance<typeof setTimeout> {
  const setTimer = globalThis.setTimeout;
  return vi.spyOn(globalThis, 'setTimeout').mockImplementation(((
    run: () => void,
    delay?: number,
  ) => {
    // The yield's timer runs a bare promise resolver; the model's own timers have names.
    if (delay === 0 && run.name === '') events.push('yield');
    return setTimer(run, delay);
  }) as typeof setTimeout);
}
