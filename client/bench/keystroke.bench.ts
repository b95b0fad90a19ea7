/**
 * Cost of one local keystroke in an open note, including folding it into the note's stored
 * state, on a long note and on a fresh one; and what the plain merge per transaction would cost.
 */
import * as Y from 'yjs';
import { openNoteDoc, releaseNoteDoc } from '../src/docs/noteDocs';
import { createNote } from '../src/model/create';
import type { NoteRecord } from '../src/model/records';
import { median, ms, printFigures, quantile, record, time } from './measure';

const CHARS = 100_000;
const TRANSACTIONS = 5_000;
const PER_TRANSACTION = CHARS / TRANSACTIONS;
const PARAGRAPH_EVERY = 50;
/** How often a reader (save, flush, sync) takes the state while typing. */
const READ_EVERY = 25;
const KEYSTROKES = 2_000;

/** Folds updates pairwise, which is fast and gives the same merged state as folding one by one. */
function mergeAll(updates: Uint8Array[]): Uint8Array {
  let level = updates;
  while (level.length > 1) {
    const next: Uint8Array[] = [];
    for (let i = 0; i < level.length; i += 2) {
      next.push(i + 1 < level.length ? Y.mergeUpdates([level[i]!, level[i + 1]!]) : level[i]!);
    }
    level = next;
  }
  return level[0] ?? new Uint8Array([0, 0]);
}

/** Types into the body of a document, one chunk per transaction, a paragraph per 1,000 chars. */
function typeInto(doc: Y.Doc, transactions: number, onEach?: (i: number) => void): void {
  const body = doc.getXmlFragment('body');
  let text: Y.XmlText | undefined;
  for (let i = 0; i < transactions; i++) {
    doc.transact(() => {
      if (!text || i % PARAGRAPH_EVERY === 0) {
        const paragraph = new Y.XmlElement('paragraph');
        text = new Y.XmlText();
        paragraph.insert(0, [text]);
        body.push([paragraph]);
      }
      text.insert(text.length, 'lorem ipsum dolor ab'.slice(0, PER_TRANSACTION));
    });
    onEach?.(i);
  }
}

/** The state of a note typed to 100,000 characters in 5,000 transactions, as merged updates. */
function longNoteState(): Uint8Array {
  const doc = new Y.Doc();
  const updates: Uint8Array[] = [];
  doc.on('update', (update: Uint8Array) => updates.push(update));
  typeInto(doc, TRANSACTIONS);
  return mergeAll(updates);
}

function lastText(doc: Y.Doc): Y.XmlText {
  const body = doc.getXmlFragment('body');
  if (body.length === 0) {
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText()]);
    body.push([paragraph]);
  }
  return (body.get(body.length - 1) as Y.XmlElement).get(0) as Y.XmlText;
}

interface Typed {
  keystrokes: number[];
  reads: number[];
}

/**
 * Times keystrokes in the open documents of the notes, taking turns so that drift and warm-up
 * fall on all alike; a reader takes each state now and then.
 */
function typeKeystrokes(notes: NoteRecord[]): Typed[] {
  const texts = notes.map((note) => lastText(openNoteDoc(note)));
  const typed = notes.map((): Typed => ({ keystrokes: [], reads: [] }));
  for (let i = 0; i < KEYSTROKES; i++) {
    notes.forEach((note, n) => {
      const text = texts[n]!;
      typed[n]!.keystrokes.push(time(() => text.insert(text.length, 'x')));
      if ((i + 1) % READ_EVERY === 0) typed[n]!.reads.push(time(() => void note.state));
    });
  }
  for (const note of notes) releaseNoteDoc(note.id);
  return typed;
}

// Saves and previews wait on timers, which cannot fire inside these synchronous loops; the ones
// left when a loop ends run afterwards, unmeasured (the store is not open, so saves write nothing).
const state = longNoteState();

/** A keystroke folds into a long note no dearer than into a fresh one. */
{
  const long = createNote();
  long.state = state;
  const fresh = createNote();
  typeKeystrokes([createNote()]);
  const [onLong, onFresh] = typeKeystrokes([long, fresh]) as [Typed, Typed];
  const longMedian = median(onLong.keystrokes);
  const freshMedian = median(onFresh.keystrokes);
  record({
    name: 'keystroke, 100,000-char note (5,000 txns), median',
    value: ms(longMedian),
    goal: '≤ 1 ms',
    met: longMedian <= 1,
  });
  record({
    name: 'keystroke, same note, 99th percentile',
    value: ms(quantile(onLong.keystrokes, 0.99)),
    goal: 'reference',
  });
  record({ name: 'keystroke, fresh note, median', value: ms(freshMedian), goal: 'reference' });
  const ratio = longMedian / freshMedian;
  record({
    name: 'long note / fresh note',
    value: `${ratio.toFixed(2)}×`,
    goal: 'flat (≈ 1×, ≤ 1.5×)',
    met: ratio <= 1.5,
  });
  record({
    name: `reading state after ${READ_EVERY} keystrokes, long note, median`,
    value: ms(median(onLong.reads)),
    goal: 'reference (once per save, flush, sync or release)',
  });
}

/** Typing stays flat over the whole life of a note typed through its open document. */
{
  const note = createNote();
  const doc = openNoteDoc(note);
  const samples: number[] = [];
  let last = performance.now();
  typeInto(doc, TRANSACTIONS, (i) => {
    const now = performance.now();
    samples.push(now - last);
    if ((i + 1) % READ_EVERY === 0) void note.state;
    last = performance.now();
  });
  releaseNoteDoc(note.id);
  const first = median(samples.slice(0, 500));
  const lastMedian = median(samples.slice(-500));
  record({
    name: 'typing a note to 100,000 chars: first 500 txns, median',
    value: ms(first),
    goal: 'reference',
  });
  record({
    name: 'typing a note to 100,000 chars: last 500 txns, median',
    value: ms(lastMedian),
    goal: '≤ 1 ms, flat',
    met: lastMedian <= 1,
  });
}

/** The cost avoided: merging the whole state on every transaction. */
{
  const doc = new Y.Doc();
  Y.applyUpdate(doc, state);
  const text = lastText(doc);
  const samples: number[] = [];
  let current = state;
  for (let i = 0; i < 100; i++) {
    let update: Uint8Array = new Uint8Array();
    const capture = (u: Uint8Array): void => void (update = u);
    doc.once('update', capture);
    text.insert(text.length, 'x');
    samples.push(time(() => (current = Y.mergeUpdates([current, update]))));
  }
  record({
    name: 'plain mergeUpdates([state, update]), same note, median',
    value: ms(median(samples)),
    goal: 'reference (the cost avoided)',
  });
}

printFigures('Keystrokes in an open note');
