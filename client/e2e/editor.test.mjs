/** The editor panel in Chromium: two people and two devices against the local notes service. */
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  expectFocused,
  newDevice,
  newPerson,
  signInOnWeb,
  until,
  useBrowser,
  waitForCount,
} from './harness.mjs';

const { browser, onDevice } = useBrowser();

/** A 2 x 2 PNG, red. */
const PNG_BASE64 =
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DAwMDAwMDAAAAeAwHfVXJzSAAAAABJRU5ErkJggg==';

async function withDevices(count, body) {
  const contexts = [];
  try {
    const pages = [];
    for (let i = 0; i < count; i++) {
      const context = await newDevice(browser());
      contexts.push(context);
      pages.push(await context.newPage());
    }
    return await body(pages);
  } finally {
    await Promise.all(contexts.map((context) => context.close()));
  }
}

const panel = (page) => page.locator('.editor-panel');
const prose = (page) => page.locator('.editor-panel .ProseMirror');
/** The body's text, without the other people's carets (which carry their names). */
const bodyText = (page) =>
  prose(page).evaluate((element) => {
    const copy = element.cloneNode(true);
    for (const caret of copy.querySelectorAll('.collaboration-carets__caret')) caret.remove();
    return copy.textContent;
  });

/** Makes a note from the list with the "c" shortcut; answers its id. */
async function newNoteFromList(page, title, body) {
  await page.locator('main.main').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('c');
  await expectFocused(page.locator('.editor-panel .ed-title'));
  await page.keyboard.type(title);
  await page.keyboard.press('Enter');
  await expectFocused(prose(page));
  if (body) await page.keyboard.type(body);
  const id = new URL(page.url()).hash.replace('#/note/', '');
  assert.match(id, /^[0-9a-f-]{36}$/);
  return id;
}

async function closePanel(page) {
  await panel(page).getByRole('button', { name: 'Close', exact: true }).click();
  await panel(page).waitFor({ state: 'detached' });
}

/** Shares the note once the service has it (the first sync may still be on its way). */
async function share(page, noteId, email, role) {
  await until(
    () =>
      page.evaluate(
        async ({ noteId, email, role }) =>
          (
            await fetch(`/api/notes/${noteId}/share`, {
              method: 'POST',
              headers: { 'Content-Type': 'application/json' },
              body: JSON.stringify({ email, role }),
            })
          ).ok,
        { noteId, email, role },
      ),
    'the note on the service',
  );
}

/** Accepts the invitation, then starts again so the first sync brings the note. */
async function acceptAndReload(page) {
  const invite = await until(
    () =>
      page.evaluate(async () => {
        const invites = await (await fetch('/api/invites')).json();
        return invites[0]?.id;
      }),
    'an invitation',
  );
  await page.evaluate((id) => fetch(`/api/invites/${id}/accept`, { method: 'POST' }), invite);
  await page.reload();
}

/** The record of a note in the signed-in account's local database. */
function storedNote(page, id) {
  return page.evaluate(async (noteId) => {
    const { sub } = JSON.parse(localStorage.getItem('marlix-notes-me') ?? '{}');
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open(`marlix-notes-${sub}`);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    try {
      return await new Promise((resolve, reject) => {
        const request = db.transaction('notes').objectStore('notes').get(noteId);
        request.onsuccess = () =>
          resolve(
            request.result && {
              dirty: request.result.dirty,
              known: request.result.known,
              binned: request.result.f.binned?.v === true,
              preview: request.result.preview,
            },
          );
        request.onerror = () => reject(request.error);
      });
    } finally {
      db.close();
    }
  }, id);
}

async function openNote(page, id) {
  await until(async () => (await storedNote(page, id)) !== undefined, 'the note on this device');
  await page.evaluate((noteId) => {
    location.hash = `#/note/${noteId}`;
  }, id);
  await prose(page).waitFor();
}

describe('editing together', () => {
  it('shows the other person, merges typing at the same time and undoes only one’s own typing', () =>
    withDevices(2, async ([ada, bob]) => {
      const adaPerson = newPerson('Ada');
      const bobPerson = newPerson('Bob');
      await signInOnWeb(ada, adaPerson);
      await signInOnWeb(bob, bobPerson);
      const id = await newNoteFromList(ada, 'Plans', 'middle');
      await share(ada, id, bobPerson.email, 'editor');
      await acceptAndReload(bob);
      await openNote(bob, id);
      await until(async () => (await bodyText(bob)) === 'middle', 'the body on the second device');

      // Each sees the other here, and the other's caret labelled with their name.
      await ada.locator('.presence .avatar.here').waitFor();
      assert.equal(
        await ada.locator('.presence .avatar.here').getAttribute('title'),
        `${bobPerson.name} (here now) · can edit`,
      );
      await ada.locator('.collaboration-carets__label', { hasText: bobPerson.name }).waitFor();
      // Ada's caret moves, which tells Bob where she is (before that he learns it only from the
      // presence library's renewal, every 15 seconds).
      await ada.keyboard.press('End');
      await bob.locator('.collaboration-carets__label', { hasText: adaPerson.name }).waitFor();

      // Ada types at the end while Bob types at the start.
      await bob.keyboard.press('Home');
      await Promise.all([ada.keyboard.type(' from Ada'), bob.keyboard.type('Bob: ')]);
      const merged = 'Bob: middle from Ada';
      await until(async () => (await bodyText(ada)) === merged, 'both edits on the first device');
      await until(async () => (await bodyText(bob)) === merged, 'both edits on the second device');

      // Typing is undone in steps of what came within half a second; on a busy machine Ada's
      // words may take several. Bob's never go, however often she undoes.
      for (let step = 0; step < 12 && (await bodyText(ada)) !== 'Bob: middle'; step++) {
        assert.match(await bodyText(ada), /^Bob: middle/);
        await ada.keyboard.press('Control+z');
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      await until(async () => (await bodyText(ada)) === 'Bob: middle', 'undo on the first device');
      await until(async () => (await bodyText(bob)) === 'Bob: middle', 'the undo on the other');
    }));

  it('gives a viewer a panel that cannot be typed into', () =>
    withDevices(2, async ([owner, viewer]) => {
      const viewerPerson = newPerson('Viewer');
      await signInOnWeb(owner, newPerson('Owner'));
      await signInOnWeb(viewer, viewerPerson);
      const id = await newNoteFromList(owner, 'Rules', 'Be kind');
      await share(owner, id, viewerPerson.email, 'viewer');
      await acceptAndReload(viewer);
      await openNote(viewer, id);
      await until(async () => (await bodyText(viewer)) === 'Be kind', 'the body for the viewer');

      assert.equal(await viewer.locator('.fmt-bar').isHidden(), true);
      await viewer.locator('.ed-meta .chip', { hasText: 'View only' }).waitFor();
      await prose(viewer).click();
      await viewer.keyboard.type('scribble');
      await viewer.keyboard.press('Enter');
      await viewer.locator('.ed-title').click();
      await viewer.keyboard.type('scribble');
      assert.equal(await bodyText(viewer), 'Be kind');
      assert.equal(await viewer.locator('.ed-title').inputValue(), 'Rules');
      await closePanel(viewer);
      assert.equal((await storedNote(viewer, id)).dirty, 0);
    }));
});

describe('new notes', () => {
  it('drops a new note that is closed empty', () =>
    onDevice(async (_context, page) => {
      const person = newPerson();
      await signInOnWeb(page, person);
      await page.locator('main.main').click({ position: { x: 5, y: 5 } });
      await page.keyboard.press('c');
      await expectFocused(page.locator('.editor-panel .ed-title'));
      const id = new URL(page.url()).hash.replace('#/note/', '');
      await closePanel(page);
      assert.doesNotMatch(new URL(page.url()).hash, /^#\/note\//);
      await waitForCount(page.locator('.main .card'), 0);
      // Deleted here, or in the bin when the first sync already took it to the service.
      await until(async () => {
        const stored = await storedNote(page, id);
        return stored === undefined || (stored.known && stored.binned);
      }, 'the note gone');
      await page.reload();
      await page.locator('header.topbar').waitFor();
      assert.equal(await page.locator('.main .card').count(), 0);
    }));
});

describe('the panel', () => {
  it('grows with its body up to the window, scrolls beyond that and shrinks back', () =>
    onDevice(async (_context, page) => {
      await signInOnWeb(page, newPerson());
      await newNoteFromList(page, 'Growing', 'The first line');
      // Two frames: the body's height follows its content in the frame after a change.
      const sizes = () =>
        page.evaluate(
          () =>
            new Promise((resolve) =>
              requestAnimationFrame(() =>
                requestAnimationFrame(() => {
                  const body = document.querySelector('.editor-panel .ed-body');
                  resolve({
                    card: document.querySelector('.editor-card').offsetHeight,
                    shown: body.clientHeight,
                    content: body.scrollHeight,
                    max: innerHeight - 48,
                  });
                }),
              ),
            ),
        );
      const first = await sizes();
      assert.ok(first.card < first.max && first.content <= first.shown, JSON.stringify(first));
      let grown = first;
      for (let i = 0; grown.card < grown.max; i++) {
        assert.ok(i < 100, 'the card never reached the height of the window');
        await page.keyboard.press('Enter');
        const now = await sizes();
        // Until the card is as high as it may be, the body shows all it holds.
        if (now.card < now.max) assert.ok(now.content <= now.shown, JSON.stringify(now));
        assert.ok(now.card >= grown.card, `the card shrank while growing: ${JSON.stringify(now)}`);
        grown = now;
      }
      for (let i = 0; i < 5; i++) await page.keyboard.press('Enter');
      const full = await sizes();
      assert.equal(full.card, full.max);
      assert.ok(full.content > full.shown, JSON.stringify(full));
      await page.keyboard.press('Control+A');
      await page.keyboard.type('The first line');
      assert.deepEqual(await sizes(), first);
    }));
});

describe('attachments', () => {
  it('shows a dropped image, uploads it and shows it on the other device, downloaded once', () =>
    withDevices(2, async ([here, there]) => {
      const person = newPerson();
      // Every download of the other device counts: its list shows the image on the card too.
      // (An asking before the upload has landed finds nothing and is no download.)
      const downloads = [];
      const asked = [];
      there.on('response', (response) => {
        if (!new URL(response.url()).pathname.startsWith('/api/files/')) return;
        asked.push(response.status());
        if (response.ok()) downloads.push(response.url());
      });
      await signInOnWeb(here, person);
      await signInOnWeb(there, person);
      const id = await newNoteFromList(here, 'Photo', 'Look:');
      await prose(here).evaluate((element, base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], 'dot.png', { type: 'image/png' }));
        const box = element.getBoundingClientRect();
        element.dispatchEvent(
          new DragEvent('drop', {
            dataTransfer: transfer,
            bubbles: true,
            cancelable: true,
            clientX: box.right - 4,
            clientY: box.bottom - 4,
          }),
        );
      }, PNG_BASE64);
      const image = (page) => page.locator('.editor-panel .att-img img');
      await until(
        () => image(here).evaluate((img) => img.src.startsWith('blob:') && img.naturalWidth === 2),
        'the image shown here',
      );
      const fileId = await until(
        async () => (await storedNote(here, id))?.preview.files[0]?.id,
        'the file in the preview',
      );
      await until(
        () => here.evaluate(async (file) => (await fetch(`/api/files/${file}`)).ok, fileId),
        'the file uploaded',
      );

      // The other device hears of the note on its live channel and syncs it by itself.
      await openNote(there, id);
      await until(
        () => image(there).evaluate((img) => img.src.startsWith('blob:') && img.naturalWidth === 2),
        'the image shown on the other device',
      );
      await closePanel(there);
      await openNote(there, id);
      await image(there).waitFor();
      await until(() => image(there).evaluate((img) => img.naturalWidth === 2), 'shown again');
      assert.deepEqual(
        downloads.map((url) => new URL(url).pathname),
        [`/api/files/${fileId}`],
        `answers seen: ${asked.join(', ')}`,
      );
    }));
});
