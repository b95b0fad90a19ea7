import * as Y from 'yjs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NoteRecord } from '../model/records';
import { noteMap } from '../store/workingSet';
import { MAX_FILE_BYTES, noteWithImages, theComposer } from './composer';

const files = vi.hoisted(() => ({
  addFile: vi.fn(async (_noteId: string, file: File) => ({
    id: `id-${file.name}`,
    name: file.name,
    mime: file.type,
    size: file.size,
  })),
  fileUrl: vi.fn(async () => undefined),
  isImage: () => true,
}));
vi.mock('../files', () => files);

const image = (name: string, size = 3) =>
  Object.defineProperty(
    new File(['x'.repeat(Math.min(size, 8))], name, { type: 'image/png' }),
    'size',
    {
      value: size,
    },
  );

function bodyOf(note: NoteRecord): unknown[] {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, note.state);
  return doc
    .getXmlFragment('body')
    .toArray()
    .map((node) => (node as Y.XmlElement).getAttributes());
}

const toasts = () =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent);

afterEach(() => {
  noteMap.clear();
  document.querySelectorAll('.toasts').forEach((toasts) => toasts.replaceChildren());
  vi.clearAllMocks();
  history.replaceState(null, '', '#/notes');
});

describe('the composer', () => {
  it('is one element with its three ways to start a note', () => {
    const composer = theComposer();
    expect(theComposer()).toBe(composer);
    expect(composer.querySelector('.composer-main')?.textContent).toBe('Take a note…');
    expect(
      [...composer.querySelectorAll('.ibtn')].map((b) => b.getAttribute('aria-label')),
    ).toEqual(['New checklist', 'New note with an image']);
    const picker = composer.querySelector('input[type=file]') as HTMLInputElement;
    expect([picker.accept, picker.multiple, picker.hidden]).toEqual(['image/*', true, true]);
  });

  it('makes one note of three images, in the order chosen, and opens it', async () => {
    await noteWithImages([image('c.png'), image('a.png'), image('b.png')]);
    const [note] = [...noteMap.values()];
    expect(noteMap.size).toBe(1);
    expect(bodyOf(note!)).toEqual(
      ['c.png', 'a.png', 'b.png'].map((name) => ({
        id: `id-${name}`,
        name,
        mime: 'image/png',
        size: 3,
      })),
    );
    expect(location.hash).toBe(`#/note/${note!.id}`);
  });

  it('refuses images over 25 MB and adds the rest', async () => {
    await noteWithImages([image('big.png', MAX_FILE_BYTES + 1), image('ok.png', MAX_FILE_BYTES)]);
    expect(toasts()).toEqual(["big.png is over 25 MB, so can't be added."]);
    expect(files.addFile).toHaveBeenCalledTimes(1);
    expect(bodyOf([...noteMap.values()][0]!)).toHaveLength(1);
  });

  it('makes no note when every image is too large', async () => {
    await noteWithImages([image('a.png', MAX_FILE_BYTES + 1), image('b.png', MAX_FILE_BYTES + 1)]);
    expect(toasts()).toEqual(["a.png, b.png are over 25 MB, so can't be added."]);
    expect(noteMap.size).toBe(0);
  });

  it('ends at a file that cannot be stored, leaving the note unopened with what it has', async () => {
    files.addFile.mockImplementationOnce(files.addFile.getMockImplementation()!);
    files.addFile.mockRejectedValueOnce(new Error('The disk is full.'));
    await noteWithImages([image('a.png'), image('b.png'), image('c.png')]);
    expect(toasts()).toEqual(['The disk is full.']);
    expect(files.addFile).toHaveBeenCalledTimes(2);
    expect(bodyOf([...noteMap.values()][0]!)).toHaveLength(1);
    expect(location.hash).toBe('#/notes');
  });
});
