// Fills an account of the local notes service as another device would: `count` notes, each a
// title and two paragraphs, pushed a hundred at a time. Run by the desktop benchmarks:
//   node bench/desktop/seed.mjs <service origin> <token> <count>
// Prints the number of notes the service accepted.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pushedNote } from '../../client/bench/pushedNote.mjs';

const require = createRequire(join(import.meta.dirname, '..', '..', 'client', 'package.json'));
const Y = require('yjs');

const [origin, token, countText] = process.argv.slice(2);
const count = Number(countText);
const PER_PUSH = 100;

function paragraph(text) {
  const element = new Y.XmlElement('paragraph');
  element.insert(0, [new Y.XmlText(text)]);
  return element;
}

function noteUpdate(i) {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, `Note ${i}`);
  doc
    .getXmlFragment('body')
    .insert(0, [
      paragraph(`First paragraph of note ${i}: ${'some words to read '.repeat(6)}`),
      paragraph(`Second paragraph of note ${i}: ${'more words to find '.repeat(6)}`),
    ]);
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
