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
/** Changes noticed so far, delivered or not. */
let noticed = 0;

/** How many of the latest notices keep the note they named, for readers that catch up on them. */
export const NOTICES_KEPT = 64;
/** The note each of the latest notices named, at its count's place; null for any other notice. */
const noticedNotes: (string | null)[] = new Array<string | null>(NOTICES_KEPT).fill(null);

/**
 * How many changes have been noticed so far. Every change of a record goes through the model,
 * which notices it: a reader that kept this count sees at once, from an equal count, that no
 * record changed since.
 */
export function changesNoticed(): number {
  return noticed;
}

/**
 * The notes changed since `changesNoticed` answered `count`, or null when that is not known: a
 * notice since then was of a notebook or of everything, or there were more than are kept. A
 * reader that keeps values derived from each note then redoes only these notes' values.
 */
export function notesChangedSince(count: number): Set<string> | null {
  if (count < 0 || count > noticed || noticed - count > NOTICES_KEPT) return null;
  const notes = new Set<string>();
  for (let at = count + 1; at <= noticed; at++) {
    const note = noticedNotes[at % NOTICES_KEPT];
    if (note === null || note === undefined) return null;
    notes.add(note);
  }
  return notes;
}

export function onNotesChanged(listener: ChangeListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/**
 * Records a change for delivery once the current task has ended, so that a burst of changes
 * costs each listener one redraw. While changes are held, delivery waits for the release.
 */
export function notifyChange(change: ChangeNotice): void {
  noticed += 1;
  noticedNotes[noticed % NOTICES_KEPT] = 'note' in change ? change.note : null;
  batch ??= { notes: new Set(), notebooks: new Set(), all: false };
  if ('all' in change) batch.all = true;
  else if ('note' in change) batch.notes.add(change.note);
  else batch.notebooks.add(change.notebook);
  arrangeDelivery();
}

let holds = 0;
let deliveryArranged = false;

function arrangeDelivery(): void {
  if (deliveryArranged || holds > 0) return;
  deliveryArranged = true;
  setTimeout(deliverArranged, 0);
}

function deliverArranged(): void {
  deliveryArranged = false;
  if (holds === 0) deliver();
}

/**
 * Holds the delivery of changes over many tasks, until the operation answered is called; the
 * last release delivers what was held at once, as one notice. A pull of thousands of notes,
 * page after page, would otherwise redraw every view once per page, and over a long list each
 * redraw costs more than the page.
 */
export function holdChanges(): () => void {
  holds += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holds -= 1;
    if (holds === 0) deliver();
  };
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
