interface Register {
  v: unknown;
  t: number;
}

/** The record another device pushes for a benchmark note (see pushedNote.mjs). */
export function pushedNote(
  update: string,
  t: number,
): { id: string; f: Record<string, Register>; u: Record<string, Register>; updates: string[] };
