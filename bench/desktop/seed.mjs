// Fills an account of the local notes service as another device would: `count` notes, each a
// title and two paragraphs (or, with "paragraphs", one to eight paragraphs of different lengths),
// pushed a hundred at a time. Run by the desktop benchmarks:
//   node bench/desktop/seed.mjs <service origin> <token> <count> [paragraphs]
// Prints the number of notes the service accepted.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pushedNote } from '../../client/bench/pushedNote.mjs';

const require = createRequire(join(import.meta.dirname, '..', '..', 'client', 'package.json'));
const Y = require('yjs');

const [origin, token, countText, form] = process.argv.slice(2);
const count = Number(countText);
const PER_PUSH = 100;

function paragraph(text) {
  const element = new Y.XmlElement('paragraph');
  element.insert(0, [new Y.XmlText(text)]);
  return element;
}

let seed = 7;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;

/** One to eight paragraphs of 3 to 42 words: cards of many heights. */
function paragraphs(i) {
  return Array.from({ length: 1 + Math.floor(random() * 8) }, (_, n) =>
    paragraph(`Paragraph ${n + 1} of note ${i}: ${'words '.repeat(3 + Math.floor(random() * 40))}`),
  );
}

function noteUpdate(i) {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, `Note ${i}`);
  doc
    .getXmlFragment('body')
    .insert(
      0,
      form === 'paragraphs'
        ? paragraphs(i)
        : [
            paragraph(`First paragraph of note ${i}: ${'some words to read '.repeat(6)}`),
            paragraph(`Second paragraph of note ${i}: ${'more words to find '.repeat(6)}`),
          ],
    );
  const update = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return Buffer.from(update).toString('base64');
}

let accepted = 0;
const t = Date.now();
for (let start = 0; start < count; start += PER_PUSH) {
  const notes = [];
  for (let i = start; i < Math.min(count, start + PER_PUSH); i++) {
    notes.push(pushedNote(noteUpdate(i), t));
  }
  const response = await fetch(`${origin}/api/sync`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ notebooks: [], notes }),
  });
  if (!response.ok) throw new Error(`the service answered ${response.status} to a push`);
  const reply = await response.json();
  accepted += reply.ok.length;
}
console.log(accepted);
