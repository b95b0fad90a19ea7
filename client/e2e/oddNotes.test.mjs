/**
 * Notes another device of the person's wrote as a broken, older or newer client could: fields of
 * the wrong type and documents of odd shapes. The person's notes stay listed and openable, the
 * sync keeps going, and opening them changes nothing in the shared documents.
 */
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { describe, it } from 'node:test';
import * as Y from 'yjs';
import { oddDocuments, oddFields } from '../src/testing/oddNotes.mjs';
import { newPerson, signInOnWeb, useBrowser, waitForCount } from './harness.mjs';
import { otherDevice, pushedNote } from './otherDevice.mjs';

const { browser, onDevice } = useBrowser();

const registers = (values, t) =>
  Object.fromEntries(Object.entries(values).map(([name, v]) => [name, { v, t }]));

function encoded(doc) {
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}

/** A push entry: a plain note's fields with the odd ones laid over, and the document given. */
function oddEntry(title, { kind = 'note', f = {}, u = {}, fill = () => undefined }, t) {
  const doc = new Y.Doc();
  fill(doc);
  // A document whose title is held as something else keeps it so.
  if (!doc.share.has('title')) doc.getText('title').insert(0, title);
  return {
    id: randomUUID(),
    f: registers({ kind, colour: 'default', notebook: null, binned: false, ...f }, t),
    u: registers({ pinned: false, archived: false, tags: [], ...u }, t),
    updates: [encoded(doc)],
  };
}

/**
 * The service's copy of a note's document, whole: opening the note must add and delete nothing
 * in it. (Its values are not read: some of them turn into no text.)
 */
async function contentOf(other, id) {
  return encoded(await other.document(id));
}

const cardIds = (page) =>
  page.locator('.main .card').evaluateAll((cards) => cards.map((card) => card.dataset.id));

async function waitForCard(page, id) {
  await page.locator(`.main .card[data-id="${id}"]`).waitFor();
}

async function expectSyncing(page) {
  await page.locator('button.sync[data-state="synced"]').waitFor();
}

describe('notes another device wrote oddly', () => {
  it('are listed and open without changing them, and later notes still arrive, also after a reload', () =>
    onDevice(async (_context, page) => {
      const person = newPerson();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await signInOnWeb(page, person);
      const other = await otherDevice(browser(), person);
      try {
        const t = Date.now();
        const cases = [
          ...oddFields.map(([name, odd]) => ({ name, entry: oddEntry(`field ${name}`, odd, t) })),
          ...oddDocuments.map(([name, odd]) => ({
            name,
            entry: oddEntry(`document ${name}`, odd, t),
            // The rich-text editor cannot show lists nested thousands deep; listed and synced
            // all the same.
            opens: !odd.deep,
          })),
        ];
        const notes = cases.map(({ entry }) => entry);
        await other.push({ notes: [pushedNote({ title: 'Plain', edited: t }), ...notes] });
        await waitForCount(page.locator('.main .card'), notes.length + 1);
        await expectSyncing(page);
        const before = new Map();
        for (const note of notes) before.set(note.id, await contentOf(other, note.id));

        for (const { name, entry, opens = true } of cases) {
          if (!opens) continue;
          // As a click on its card does (a click in the card's middle may meet a chip).
          await page.evaluate((id) => (location.hash = `#/note/${id}`), entry.id);
          await page
            .locator('.editor-panel')
            .waitFor()
            .catch((error) => {
              throw new Error(`${name} did not open: ${errors.join('; ')}`, { cause: error });
            });
          assert.equal(await page.locator('.toast').count(), 0, `opening ${name} showed a toast`);
          await page.locator('.ed-foot .btn.ghost').click();
          await page.locator('.editor-panel').waitFor({ state: 'detached' });
          await page.evaluate(() => (location.hash = '#/notes'));
        }
        assert.deepEqual(errors, []);

        const later = pushedNote({ title: 'Later', edited: Date.now() });
        await other.push({ notes: [later] });
        await waitForCard(page, later.id);
        await expectSyncing(page);
        for (const note of notes) {
          assert.equal(await contentOf(other, note.id), before.get(note.id), `${note.id} changed`);
        }

        await page.reload();
        await waitForCount(page.locator('.main .card'), notes.length + 2);
        const afterReload = pushedNote({ title: 'After the reload', edited: Date.now() });
        await other.push({ notes: [afterReload] });
        await waitForCard(page, afterReload.id);
        await expectSyncing(page);
        const ids = await cardIds(page);
        for (const note of notes) assert.ok(ids.includes(note.id), `${note.id} is listed`);
      } finally {
        await other.close();
      }
    }));
});
