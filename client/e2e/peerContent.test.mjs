/**
 * Notes that another client wrote with content this editor does not know, opened and typed in
 * Chromium: the service must still hold that content as it was written.
 */
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { describe, it } from 'node:test';
import * as Y from 'yjs';
import { newPerson, signInOnWeb, until, useBrowser } from './harness.mjs';
import { otherDevice, pushedNote } from './otherDevice.mjs';

const { browser, onDevice } = useBrowser();

function element(name, children = [], attrs = {}) {
  const out = new Y.XmlElement(name);
  for (const [key, value] of Object.entries(attrs)) out.setAttribute(key, value);
  out.insert(0, children);
  return out;
}

function runs(...pieces) {
  const text = new Y.XmlText();
  text.applyDelta(
    pieces.map(([insert, attributes]) => (attributes ? { insert, attributes } : { insert })),
  );
  return text;
}

/** The note's document with its body built by `fill`, as a base64 update. */
function documentWith(title, fill) {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, title);
  doc.getXmlFragment('body').insert(0, fill());
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}

/** Every element of the body but the last paragraph, names, attributes and runs included. */
function peerPart(doc) {
  const write = (node) =>
    node instanceof Y.XmlText
      ? { text: node.toDelta() }
      : { name: node.nodeName, attrs: node.getAttributes(), children: node.toArray().map(write) };
  return JSON.stringify(doc.getXmlFragment('body').toArray().slice(0, -1).map(write));
}

const lastText = (doc) => {
  const body = doc.getXmlFragment('body');
  return body
    .get(body.length - 1)
    .toArray()[0]
    .toString();
};

describe('a note holding what this editor does not know', () => {
  it('opens with that content shown, and typing elsewhere leaves it as it was', () =>
    onDevice(async (_context, page) => {
      const person = newPerson();
      await signInOnWeb(page, person);
      const other = await otherDevice(browser(), person);
      try {
        const note = pushedNote({ id: randomUUID(), title: 'From a newer app' });
        note.updates = [
          documentWith('From a newer app', () => [
            element('callout', [runs(['Mind the step'])], { tone: 'warning', level: 2 }),
            element('paragraph', [
              runs(['Ask '], ['Ann', { comment: { id: 'c1' } }], [' later ']),
              element('mention', [], { id: 'u1', label: 'Ben' }),
            ]),
            element('paragraph', [runs(['Typed here:'])]),
          ]),
        ];
        await other.push({ notes: [note] });
        const pushed = peerPart(await other.document(note.id));

        await page.locator(`.card[data-id="${note.id}"]`).click();
        const prose = page.locator('.editor-panel .ProseMirror');
        await prose.locator('.unknown-content', { hasText: 'Mind the step' }).waitFor();
        assert.equal(await prose.getAttribute('contenteditable'), 'true');
        await prose.locator('p', { hasText: 'Typed here:' }).click();
        await page.keyboard.press('End');
        await page.keyboard.type(' more');

        const stored = await until(async () => {
          const doc = await other.document(note.id);
          return lastText(doc) === 'Typed here: more' && doc;
        }, 'the typed text at the service');
        assert.equal(peerPart(stored), pushed);
      } finally {
        await other.close();
      }
    }));
});
