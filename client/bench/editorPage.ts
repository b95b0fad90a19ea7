/**
 * The page of the editor benchmark in Chromium: the real editor panel over a local working set,
 * with hooks that the driver (editor.mjs) calls to make the notes and to read the timings.
 * Nothing here reaches a service: the live channel stays unconnected and drops what it is sent.
 */
import * as Y from 'yjs';
import { openEditor } from '../src/editor/panel';
import { createNote } from '../src/model/create';
import { setCurrentUser } from '../src/model/user';
import { openStore } from '../src/store/notesStore';

const CHARS = 100_000;
const TRANSACTIONS = 5_000;
const PER_TRANSACTION = CHARS / TRANSACTIONS;
const PARAGRAPH_EVERY = 50;

/** A note's body typed to 100,000 characters in 5,000 transactions. */
function typeLongBody(doc: Y.Doc): void {
  const body = doc.getXmlFragment('body');
  let text: Y.XmlText | undefined;
  for (let i = 0; i < TRANSACTIONS; i++) {
    doc.transact(() => {
      if (!text || i % PARAGRAPH_EVERY === 0) {
        const paragraph = new Y.XmlElement('paragraph');
        text = new Y.XmlText();
        paragraph.insert(0, [text]);
        body.push([paragraph]);
      }
      text.insert(text.length, 'lorem ipsum dolor ab'.slice(0, PER_TRANSACTION));
    });
  }
}

function checklistOf(count: number): (doc: Y.Doc) => void {
  return (doc) => {
    const items = doc.getArray('items');
    const maps = [];
    for (let i = 0; i < count; i++) {
      maps.push(
        new Y.Map<unknown>([
          ['id', crypto.randomUUID()],
          ['text', `Item ${i + 1}`],
          ['checked', false],
          ['indent', 0],
        ]),
      );
    }
    items.push(maps);
  };
}

/** Calls back after the next frame has been painted (the frame after the one that drew it). */
function afterPaint(done: () => void): void {
  requestAnimationFrame(() => setTimeout(done, 0));
}

const samples: Record<string, number[]> = { key: [], open: [], tick: [] };

/**
 * The browser's own key to next paint (Event Timing: from the event's time to the presentation
 * of the next frame after its handlers, in steps of 8 ms) of each key typed, beside the samples;
 * 0 for a key under the 16 ms the browser reports at least.
 */
const keyTimes: number[] = [];
const browserKeyTimes = new Map<number, number>();
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    if (entry.name === 'keydown') browserKeyTimes.set(entry.startTime, entry.duration);
  }
}).observe({ type: 'event', durationThreshold: 16 } as PerformanceObserverInit);

declare global {
  interface Window {
    benchReady: Promise<{ longNote: string; list: string }>;
    benchSamples: Record<string, number[]>;
    benchOpen: (id: string) => void;
    benchBrowserKeys: () => number[];
    benchKeyTimes: number[];
  }
}

window.benchSamples = samples;
window.benchKeyTimes = keyTimes;
window.benchBrowserKeys = () => keyTimes.map((time) => browserKeyTimes.get(time) ?? 0);

window.benchReady = (async () => {
  setCurrentUser({
    sub: 'bench',
    name: 'Bench',
    email: 'bench@example.test',
    email_verified: true,
  });
  await openStore(`bench-${Date.now()}`);
  const longNote = createNote({ kind: 'note', init: typeLongBody });
  const list = createNote({ kind: 'list', init: checklistOf(1000) });
  return { longNote: longNote.id, list: list.id };
})();

// Click to editable: from the click's time to the paint after the panel is editable.
let opening = '';
window.benchOpen = (id: string) => {
  opening = id;
  if (document.getElementById('open')) return;
  const button = document.createElement('button');
  button.id = 'open';
  button.textContent = 'Open';
  button.addEventListener('click', (event) => {
    const start = event.timeStamp;
    openEditor(opening, {});
    const editable = document.querySelector('.editor-panel .ProseMirror[contenteditable="true"]');
    if (!editable && !document.querySelector('.editor-panel .checklist')) {
      throw new Error('the editor did not become editable');
    }
    afterPaint(() => samples['open']!.push(performance.now() - start));
  });
  document.body.prepend(button);
};

// Key to next paint while typing, and a tick to its redraw, measured from the event's own time.
// Only keys that type a character count: the Escape that closes a panel and the keys that move
// the caret before typing are no keys typed, and the driver waits for each typed key's sample.
document.addEventListener(
  'keydown',
  (event) => {
    if (!(event.target instanceof Element) || !event.target.closest('.ProseMirror')) return;
    if (event.key.length !== 1) return;
    const start = event.timeStamp;
    keyTimes.push(start);
    afterPaint(() => samples['key']!.push(performance.now() - start));
  },
  true,
);
document.addEventListener(
  'click',
  (event) => {
    if (!(event.target instanceof HTMLInputElement) || !event.target.matches('.item-check')) return;
    const start = event.timeStamp;
    afterPaint(() => samples['tick']!.push(performance.now() - start));
  },
  true,
);

// How much of a tick is the script's own work (the change handler and the redraw it runs).
const scriptTimes: number[] = [];
(window as unknown as { benchScript: number[] }).benchScript = scriptTimes;
let changeStart = 0;
document.addEventListener('change', () => (changeStart = performance.now()), true);
document.addEventListener('change', () => scriptTimes.push(performance.now() - changeStart));
