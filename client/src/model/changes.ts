/** What a change listener receives: one note, one notebook, or everything. */
export type ChangeNotice = { note: string } | { notebook: string } | { all: true };

export type ChangeListener = (change: ChangeNotice) => void;

interface Batch {
  notes: Set<string>;
  notebooks: Set<string>;
  all: boolean;
}

// A Set keeps subscription order and ignores a second subscription of the same listener.
const listeners = new Set<ChangeListener>();
let batch: Batch | null = null;

export function onNotesChanged(listener: ChangeListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/**
 * Records a change for delivery once the current task has ended, so that a burst of changes
 * costs each listener one redraw.
 */
export function notifyChange(change: ChangeNotice): void {
  if (!batch) {
    batch = { notes: new Set(), notebooks: new Set(), all: false };
    setTimeout(deliver, 0);
  }
  if ('all' in change) batch.all = true;
  else if ('note' in change) batch.notes.add(change.note);
  else batch.notebooks.add(change.notebook);
}

function deliver(): void {
  const delivered = batch;
  // Closed before the listeners run: what they change goes into the next delivery.
  batch = null;
  if (!delivered) return;
  const notice = summarise(delivered);
  for (const listener of [...listeners]) {
    try {
      listener(notice);
    } catch (error) {
      // One failing view must not keep the others from redrawing; the error still surfaces.
      if (typeof globalThis.reportError === 'function') globalThis.reportError(error);
      else console.error(error);
    }
  }
}

function summarise({ notes, notebooks, all }: Batch): ChangeNotice {
  if (all || notes.size + notebooks.size > 1) return { all: true };
  const [note] = notes;
  if (note !== undefined) return { note };
  const [notebook] = notebooks;
  return { notebook: notebook ?? '' };
}
