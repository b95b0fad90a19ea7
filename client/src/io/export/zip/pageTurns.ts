/**
 * How a long piece of work in the page gives the page its turn: the work calls the returned
 * function after each slice, and every `everyMs` milliseconds it waits for a task of its own,
 * so the page can draw and take input while an archive is written.
 */
export type TakeTurn = () => Promise<void>;

export function pageTurns(everyMs: number): TakeTurn {
  let turn = performance.now();
  return async () => {
    if (performance.now() - turn <= everyMs) return;
    await new Promise((resolve) => setTimeout(resolve, 0));
    turn = performance.now();
  };
}
