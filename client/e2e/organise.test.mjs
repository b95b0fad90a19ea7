/**
 * Organising notes in Chromium against the local notes service: cards dragged onto notebooks,
 * notebooks deleted, the bin emptied, tags renamed and deleted, and the card's actions, each
 * checked where it matters: on the service, as the person's other device or a member sees it.
 */
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { describe, it } from 'node:test';
import { newPerson, signInOnWeb, useBrowser, waitForCount } from './harness.mjs';
import { otherDevice, pushedNote, pushedNotebook } from './otherDevice.mjs';

const { browser, onDevice } = useBrowser();

/** Polls until the check passes (it throws until then), or fails with its last error. */
async function eventually(check) {
  const deadline = Date.now() + 20_000;
  for (;;) {
    try {
      return await check();
    } catch (failure) {
      if (Date.now() > deadline) throw failure;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

/** Runs the body with people signed in here (the first) and on devices of their own. */
function withPeople(labels, body) {
  return onDevice(async (context, page) => {
    const people = labels.map((label) => newPerson(label));
    await signInOnWeb(page, people[0]);
    const devices = [];
    try {
      for (const someone of people) devices.push(await otherDevice(browser(), someone));
      await body({ page, people, devices });
    } finally {
      for (const device of devices) await device.close();
    }
  });
}

const value = (map, name) => map?.[name]?.v;
const card = (page, id) => page.locator(`.main .card[data-id="${id}"]`);
const sideLinkTo = (page, href) => page.locator(`nav.side a.side-link[href="${href}"]`);
const toast = (page, text) => page.locator('.toast', { hasText: text });

async function fieldOn(device, id, map, name) {
  const { notes } = await device.pull();
  return value(notes.get(id)?.[map], name);
}

describe('organising notes', () => {
  it('moves a card into a notebook by dragging it there', () =>
    withPeople(['Owner'], async ({ page, devices: [other] }) => {
      const work = randomUUID();
      const note = pushedNote({ title: 'Plans', text: ['Kick-off'] });
      await other.push({ notebooks: [pushedNotebook(work, 'Work')], notes: [note] });
      const target = sideLinkTo(page, `#/notebook/${work}`);
      await target.waitFor();
      assert.equal(await target.locator('.count').textContent(), '0');
      await card(page, note.id).dragTo(target);
      await toast(page, 'Moved to Work').waitFor();
      await eventually(async () => assert.equal(await target.locator('.count').textContent(), '1'));
      await eventually(async () =>
        assert.equal(await fieldOn(other, note.id, 'f', 'notebook'), work),
      );

      // Onto "Notes": out of the notebook again, without a word.
      await card(page, note.id).dragTo(sideLinkTo(page, '#/notes'));
      await eventually(async () => assert.equal(await target.locator('.count').textContent(), '0'));
      await eventually(async () =>
        assert.equal(await fieldOn(other, note.id, 'f', 'notebook'), null),
      );
    }));

  it("refuses to move someone else's note", () =>
    withPeople(['Guest', 'Host'], async ({ page, people: [guest], devices: [mine, host] }) => {
      const own = randomUUID();
      await mine.push({ notebooks: [pushedNotebook(own, 'Mine')] });
      const note = pushedNote({ title: 'Their plans', text: ['Offsite'] });
      await host.push({ notes: [note] });
      await host.share(note.id, guest.email, 'editor');
      assert.equal(await mine.acceptInvites(), 1);
      await card(page, note.id).waitFor();
      await card(page, note.id).dragTo(sideLinkTo(page, `#/notebook/${own}`));
      await toast(page, "Only the note's owner can move it.").waitFor();
      assert.equal(await fieldOn(host, note.id, 'f', 'notebook'), null);
      assert.equal(
        await sideLinkTo(page, `#/notebook/${own}`).locator('.count').textContent(),
        '0',
      );
    }));

  it("deletes a shared notebook: the owner's notes go to the bin, the member's stay", () =>
    withPeople(
      ['Owner', 'Member'],
      async ({ page, people: [, member], devices: [own, theirs] }) => {
        const team = randomUUID();
        const mine = pushedNote({ title: 'Agenda', notebook: team });
        await own.push({ notebooks: [pushedNotebook(team, 'Team')], notes: [mine] });
        await own.share(team, member.email, 'editor', 'notebook');
        assert.equal(await theirs.acceptInvites(), 1);
        const added = pushedNote({ title: 'Minutes', notebook: team });
        await theirs.push({ notes: [added] });
        const link = sideLinkTo(page, `#/notebook/${team}`);
        await eventually(async () => assert.equal(await link.locator('.count').textContent(), '2'));
        assert.equal((await link.locator('svg use, svg path').count()) > 0, true);

        await link.click();
        await page.getByRole('button', { name: 'Notebook options' }).click();
        await page.getByRole('menuitem', { name: 'Delete notebook' }).click();
        const question = page.locator('dialog');
        assert.equal(
          await question.locator('p').textContent(),
          'Delete the notebook "Team"? Its 2 notes move to the bin. Everyone it\'s shared with loses it.',
        );
        await question.getByRole('button', { name: 'Delete' }).click();
        await page.waitForURL(/#\/notes$/);
        await link.waitFor({ state: 'detached' });

        await eventually(async () =>
          assert.equal(await fieldOn(own, mine.id, 'f', 'binned'), true),
        );
        await eventually(async () => {
          const { notebooks } = await own.pull();
          assert.equal(value(notebooks.get(team)?.f, 'deleted'), true);
        });
        assert.equal(await fieldOn(theirs, added.id, 'f', 'binned'), false);
      },
    ));

  it("empties the bin of the user's own notes and leaves others' notes in it", () =>
    withPeople(['Owner', 'Other'], async ({ page, people: [owner], devices: [own, other] }) => {
      const mine = pushedNote({ title: 'Old draft', binned: true });
      await own.push({ notes: [mine] });
      const theirs = [1, 2].map((n) => pushedNote({ title: `Their old ${n}`, binned: true }));
      await other.push({ notes: theirs });
      for (const note of theirs) await other.share(note.id, owner.email, 'editor');
      assert.equal(await own.acceptInvites(), 2);

      await page.goto('/#/bin');
      await waitForCount(page.locator('.main .card'), 3);
      await page.getByRole('button', { name: 'Empty the bin' }).click();
      const question = page.locator('dialog');
      assert.equal(
        await question.locator('p').textContent(),
        "Delete 1 note in the bin for good? This can't be undone.",
      );
      await question.getByRole('button', { name: 'Empty the bin' }).click();
      await waitForCount(page.locator('.main .card'), 2);
      await eventually(async () => assert.equal(await own.has(mine.id), false));
      for (const note of theirs) assert.equal(await other.has(note.id), true);
    }));

  it('renames a tag onto another and deletes one, on every note', () =>
    withPeople(['Tagger'], async ({ page, devices: [other] }) => {
      const both = pushedNote({ title: 'Both', tags: ['home', 'work'] });
      const work = pushedNote({ title: 'Work only', tags: ['work'] });
      const urgent = pushedNote({ title: 'Urgent', tags: ['urgent'] });
      await other.push({ notes: [both, work, urgent] });
      await sideLinkTo(page, '#/tag/urgent').waitFor();

      await page.getByRole('button', { name: 'Edit tags' }).click();
      const editor = page.locator('dialog .tag-edit');
      const row = (tag) => editor.locator('.row', { hasText: tag });
      await row('work').getByRole('button', { name: 'Rename' }).click();
      const prompt = page.locator('dialog', { hasText: 'Rename tag' });
      await prompt.getByRole('textbox').fill('home');
      await prompt.getByRole('button', { name: 'Save' }).click();
      await eventually(async () =>
        assert.deepEqual(await editor.locator('.row .grow').allTextContents(), ['home', 'urgent']),
      );
      await row('urgent').getByRole('button', { name: 'Delete tag' }).click();
      const question = page.locator('dialog', { hasText: 'Delete the tag' });
      assert.equal(
        await question.locator('p').textContent(),
        'Delete the tag "urgent"? The notes stay; they just lose the tag.',
      );
      await question.getByRole('button', { name: 'Delete' }).click();
      await eventually(async () =>
        assert.deepEqual(await editor.locator('.row .grow').allTextContents(), ['home']),
      );
      await page.keyboard.press('Escape');
      await sideLinkTo(page, '#/tag/urgent').waitFor({ state: 'detached' });

      await eventually(async () => {
        const { notes } = await other.pull();
        assert.deepEqual(
          [both, work, urgent].map((note) => value(notes.get(note.id).u, 'tags')),
          [['home'], ['home'], []],
        );
      });
    }));

  it("carries the card's actions to the person's other device", () =>
    withPeople(['Actor'], async ({ page, devices: [other] }) => {
      const note = pushedNote({ title: 'Plans', text: ['Book the hall', 'Send invites'] });
      await other.push({ notes: [note] });
      const plans = card(page, note.id);
      await plans.waitFor();
      const act = async (button, entry) => {
        await plans.hover();
        await plans.getByRole('button', { name: button, exact: true }).click();
        if (entry) await page.getByRole('menuitem', { name: entry }).click();
      };

      await act('Colour');
      await page.getByRole('radio', { name: 'Mint' }).click();
      await act('Remind me');
      await page.locator('.reminder-box .menu-item', { hasText: 'Tomorrow' }).click();
      await toast(page, 'Reminder set for').first().waitFor();
      await act('More', 'Turn into a checklist');
      await eventually(async () =>
        assert.deepEqual(await plans.locator('.card-items li').allTextContents(), [
          'Book the hall',
          'Send invites',
        ]),
      );
      await act('More', 'Make a copy');
      await toast(page, 'Copied').waitFor();
      await act('More', 'Pin');

      await eventually(async () => {
        const { notes } = await other.pull();
        const there = notes.get(note.id);
        assert.equal(value(there.f, 'colour'), 'green');
        assert.equal(value(there.f, 'kind'), 'list');
        assert.match(value(there.f, 'reminder').at, /T\d\d:\d\d:00\.000Z$/);
        assert.equal(value(there.u, 'pinned'), true);
        const copies = [...notes.values()].filter((entry) => entry.id !== note.id);
        assert.equal(copies.length, 1);
        assert.equal(value(copies[0].f, 'kind'), 'list');
        assert.equal(value(copies[0].f, 'reminder'), undefined);
        const doc = await other.document(copies[0].id);
        assert.equal(doc.getText('title').toString(), 'Plans (copy)');
        assert.deepEqual(
          doc
            .getArray('items')
            .toArray()
            .map((item) => item.get('text')),
          ['Book the hall', 'Send invites'],
        );
      });

      await act('More', 'Move to the bin');
      await toast(page, 'Note moved to the bin').waitFor();
      await plans.waitFor({ state: 'detached' });
      await eventually(async () =>
        assert.equal(await fieldOn(other, note.id, 'f', 'binned'), true),
      );
    }));

  it('gives a copy files of its own, which outlive the original', () =>
    withPeople(['Keeper'], async ({ page, devices: [other] }) => {
      const photo = randomUUID();
      const picture = Buffer.from('not really a png, but bytes all the same');
      const note = pushedNote({
        title: 'Holiday',
        files: [{ id: photo, name: 'beach.png', mime: 'image/png', size: picture.length }],
      });
      await other.push({ notes: [note] });
      await other.upload(note.id, photo, 'beach.png', 'image/png', picture);
      const original = card(page, note.id);
      await original.waitFor();
      await original.hover();
      await original.getByRole('button', { name: 'More', exact: true }).click();
      await page.getByRole('menuitem', { name: 'Make a copy' }).click();
      await toast(page, 'Copied').waitFor();

      const copyFile = await eventually(async () => {
        const { notes } = await other.pull();
        const [copy] = [...notes.values()].filter((entry) => entry.id !== note.id);
        const doc = await other.document(copy.id);
        const [attachment] = doc.getXmlFragment('body').toArray();
        const id = attachment.getAttribute('id');
        assert.notEqual(id, photo);
        assert.deepEqual(await other.file(id), picture);
        return id;
      });

      await original.hover();
      await original.getByRole('button', { name: 'More', exact: true }).click();
      await page.getByRole('menuitem', { name: 'Move to the bin' }).click();
      await page.goto('/#/bin');
      const binned = card(page, note.id);
      await binned.hover();
      await binned.getByRole('button', { name: 'More', exact: true }).click();
      await page.getByRole('menuitem', { name: 'Delete for good' }).click();
      await page.locator('dialog').getByRole('button', { name: 'Delete for good' }).click();
      await binned.waitFor({ state: 'detached' });
      await eventually(async () => assert.equal(await other.file(photo), null));
      assert.deepEqual(await other.file(copyFile), picture);
    }));

  it("works the editor panel's tools: tags, notebook, More without Pin, bin closes it", () =>
    withPeople(['Editor'], async ({ page, devices: [other] }) => {
      const work = randomUUID();
      const note = pushedNote({ title: 'Trip', text: ['Pack', 'Book the train'] });
      await other.push({ notebooks: [pushedNotebook(work, 'Work')], notes: [note] });
      await card(page, note.id).click();
      const panel = page.locator('.editor-panel');
      await panel.waitFor();
      const tool = (name) => panel.getByRole('button', { name, exact: true });

      await tool('Tags').click();
      const tagName = page.getByRole('textbox', { name: 'Tag name' });
      await tagName.fill('Travel');
      await tagName.press('Enter');
      await page.locator('.tags-box .check-row', { hasText: 'Travel' }).waitFor();
      await tagName.press('Escape');
      await sideLinkTo(page, '#/tag/Travel').waitFor();

      await tool('Notebook').click();
      await page.getByRole('menuitem', { name: 'Work' }).click();
      await eventually(async () =>
        assert.equal(
          await sideLinkTo(page, `#/notebook/${work}`).locator('.count').textContent(),
          '1',
        ),
      );

      await tool('More').click();
      const entries = await page.locator('.menu .menu-item').allTextContents();
      assert.equal(entries.includes('Pin'), false);
      assert.equal(entries.includes('Make a copy'), true);
      await page.getByRole('menuitem', { name: 'Turn into a checklist' }).click();
      // The body is mounted again, as the checklist it now is.
      await eventually(async () =>
        assert.deepEqual(
          await panel
            .locator('.checklist .item-text')
            .evaluateAll((fields) => fields.map((field) => field.value)),
          ['Pack', 'Book the train'],
        ),
      );

      await eventually(async () => {
        const { notes } = await other.pull();
        const there = notes.get(note.id);
        assert.deepEqual(value(there.u, 'tags'), ['Travel']);
        assert.equal(value(there.f, 'notebook'), work);
        assert.equal(value(there.f, 'kind'), 'list');
      });

      await tool('More').click();
      await page.getByRole('menuitem', { name: 'Move to the bin' }).click();
      await panel.waitFor({ state: 'detached' });
      await toast(page, 'Note moved to the bin').waitFor();
      await eventually(async () =>
        assert.equal(await fieldOn(other, note.id, 'f', 'binned'), true),
      );
    }));

  it('exports a note from its More menu and a notebook from its menu', () =>
    withPeople(['Exporter'], async ({ page, devices: [other] }) => {
      const work = randomUUID();
      const note = pushedNote({ title: 'Minutes', text: ['Agreed'], notebook: work });
      await other.push({ notebooks: [pushedNotebook(work, 'Work')], notes: [note] });
      const minutes = card(page, note.id);
      await minutes.hover();
      await minutes.getByRole('button', { name: 'More', exact: true }).click();
      let download = page.waitForEvent('download');
      await page.getByRole('menuitem', { name: 'Export this note' }).click();
      assert.equal((await download).suggestedFilename(), 'Minutes.zip');

      await sideLinkTo(page, `#/notebook/${work}`).click();
      await page.getByRole('button', { name: 'Notebook options' }).click();
      download = page.waitForEvent('download');
      await page.getByRole('menuitem', { name: 'Export this notebook' }).click();
      assert.match((await download).suggestedFilename(), /^Work \d{4}-\d{2}-\d{2}\.zip$/);
    }));
});
