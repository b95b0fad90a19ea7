import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { noteMap } from '../store/workingSet';
import { closeClient, freshClient, settle, syncedNote } from '../sync/testing/fixture';
import { moreEntries, type MoreMenuOptions } from './moreMenu';

const api = vi.hoisted(() => ({ request: vi.fn<(...args: unknown[]) => Promise<unknown>>() }));
vi.mock('../account/apiRequest', () => ({ apiRequest: api.request }));

beforeEach(async () => {
  await freshClient();
  api.request.mockReset();
  location.hash = '';
});
afterEach(async () => {
  for (const toast of document.querySelectorAll('.toast')) toast.remove();
  document.body.replaceChildren();
  await closeClient();
});

const toastTexts = (): string[] =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent ?? '');

/** Runs the note's More menu entry and answers its question with its own button. */
async function choose(note: NoteRecord, label: string, options: MoreMenuOptions = {}) {
  const entry = moreEntries(note, options).find((e) => e !== '-' && e.label === label);
  if (!entry || entry === '-') throw new Error(`no entry "${label}"`);
  entry.run();
  await settle();
  const confirm = [...document.querySelectorAll<HTMLButtonElement>('dialog .btn.danger')].at(-1);
  confirm?.click();
  await settle();
}

/** Clicks the action button of the toast that says `text`. */
function toastAction(text: string): HTMLButtonElement {
  const toast = [...document.querySelectorAll('.toast')].find(
    (item) => item.firstChild?.textContent === text,
  );
  const button = toast?.querySelector<HTMLButtonElement>('.toast-act');
  if (!button) throw new Error(`no toast "${text}" with an action`);
  return button;
}

describe('the note actions when the service answers', () => {
  it.each([
    ['a leave that succeeds removes the note here', false],
    ['a failed leave keeps the note here and tells why', true],
  ])('%s', async (_, fails) => {
    const note = syncedNote('Shared');
    note.owner = 'ann';
    note.role = 'editor';
    api.request.mockImplementation(async () => {
      if (fails) throw new Error('The notes service could not be reached.');
      return {};
    });
    const close = vi.fn();
    await choose(note, 'Leave this note', { close });
    expect(api.request).toHaveBeenCalledWith('DELETE', `/api/notes/${note.id}/share/me`);
    expect(close).toHaveBeenCalledTimes(1);
    expect(noteMap.has(note.id)).toBe(fails);
    expect(toastTexts()).toEqual(fails ? ['The notes service could not be reached.'] : []);
  });

  it('deletes a note for good here when the request fails, and tells why', async () => {
    const note = syncedNote('Old', { binned: true });
    api.request.mockRejectedValue(new Error('Not found'));
    const close = vi.fn();
    await choose(note, 'Delete for good', { close });
    expect(api.request).toHaveBeenCalledWith('DELETE', `/api/notes/${note.id}`);
    expect(close).toHaveBeenCalledTimes(1);
    expect(noteMap.has(note.id)).toBe(false);
    expect(toastTexts()).toEqual(['Not found']);
  });
});

describe('the note actions’ toasts', () => {
  it('takes a note out of the bin again with the toast’s "Undo"', async () => {
    const note = syncedNote('Plans');
    await choose(note, 'Move to the bin');
    expect(fieldValue(note.f, 'binned')).toBe(true);
    toastAction('Note moved to the bin').click();
    expect(fieldValue(note.f, 'binned')).toBe(false);
  });

  it('opens the copy with the toast’s "Open"', async () => {
    const note = syncedNote('Plans');
    await choose(note, 'Make a copy');
    const copy = [...noteMap.values()].find((other) => other.id !== note.id)!;
    toastAction('Copied').click();
    expect(location.hash).toBe(`#/note/${copy.id}`);
  });
});
