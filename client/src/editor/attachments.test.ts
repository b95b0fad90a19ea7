import { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { isNoteDocOpen, openNoteDoc, releaseNoteDoc } from '../docs/noteDocs';
import { createNote } from '../model/create';
import type { NoteRecord } from '../model/records';
import { noteMap } from '../store/workingSet';
import { editorExtensions } from './extensions';
import { FILE_SIZE_LIMIT, panelFiles, tooLargeText, type PanelFileContext } from './attachments';
import { openAttachment } from './viewer';

const store = vi.hoisted(() => ({
  addFile: vi.fn(),
  fileBlob: vi.fn<(id: string) => Promise<Blob | undefined>>(),
}));
vi.mock('../files', async (original) => ({
  ...(await original<typeof import('../files')>()),
  addFile: store.addFile,
  fileBlob: store.fileBlob,
}));
const saveBlob = vi.hoisted(() => vi.fn<(name: string, contents: Blob) => Promise<void>>());
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  saveBlob,
}));
vi.mock('../store/notesStore', async (original) => ({
  ...(await original<typeof import('../store/notesStore')>()),
  putNote: vi.fn(async () => undefined),
}));

const MB = 1024 * 1024;

/** A file that says it has this size without holding the bytes. */
function sized(name: string, size: number, type = 'application/octet-stream'): File {
  const file = new File(['x'], name, { type });
  Object.defineProperty(file, 'size', { value: size });
  return file;
}

let ids = 0;
beforeEach(() => {
  ids = 0;
  store.addFile.mockImplementation(async (_note: string, file: File) => ({
    id: `f${(ids += 1)}`,
    name: file.name,
    mime: file.type,
    size: file.size,
  }));
});

afterEach(() => {
  for (const id of noteMap.keys()) while (isNoteDocOpen(id)) releaseNoteDoc(id);
  noteMap.clear();
  vi.clearAllMocks();
  // The toast container outlives the page's content; empty it too.
  document.querySelectorAll('.toast').forEach((toast) => toast.remove());
  document.body.replaceChildren();
});

const toasts = () =>
  [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent);

function context(note: NoteRecord, overrides: Partial<PanelFileContext> = {}): PanelFileContext {
  return {
    noteId: note.id,
    readOnly: false,
    editor: () => undefined,
    remount: vi.fn(),
    isOpen: () => true,
    ...overrides,
  };
}

function bodyOf(note: NoteRecord): string {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, note.state);
  return doc.getXmlFragment('body').toString();
}

describe('the size limit', () => {
  it.each([
    [['a.mov'], "a.mov is over 25 MB, so can't be added."],
    [['b.mov', 'c.iso'], "b.mov, c.iso are over 25 MB, so can't be added."],
  ])('names %j', (names, text) => {
    expect(tooLargeText(names)).toBe(text);
  });

  it('refuses the files over the limit in one toast and adds the others', async () => {
    const note = createNote({ kind: 'list' });
    const files = panelFiles(context(note));
    await files.addFiles([
      sized('ten.bin', 10 * MB),
      sized('thirty.bin', 30 * MB),
      sized('exact.bin', FILE_SIZE_LIMIT),
      sized('twenty-six.bin', 26 * MB),
    ]);
    expect(toasts()).toEqual(["thirty.bin, twenty-six.bin are over 25 MB, so can't be added."]);
    expect(store.addFile.mock.calls.map(([, file]) => (file as File).name)).toEqual([
      'ten.bin',
      'exact.bin',
    ]);
  });
});

describe('placing files', () => {
  it('appends a checklist file to the end of the body, leaves the items and remounts', async () => {
    const note = createNote({
      kind: 'list',
      init: (doc) => doc.getArray('items').push([new Y.Map([['text', 'Milk']])]),
    });
    const ctx = context(note);
    await panelFiles(ctx).addFiles([sized('list.pdf', 12, 'application/pdf')]);
    expect(bodyOf(note)).toBe(
      '<attachment id="f1" mime="application/pdf" name="list.pdf" size="12"></attachment>',
    );
    expect(note.preview.files).toEqual([{ id: 'f1', name: 'list.pdf', mime: 'application/pdf' }]);
    expect(note.preview.items.map((item) => item.text)).toEqual(['Milk']);
    expect(ctx.remount).toHaveBeenCalledTimes(1);
  });

  it('inserts a note file at the selection of the editor, with what the store gave', async () => {
    const note = createNote({ kind: 'note' });
    openNoteDoc(note);
    const element = document.createElement('div');
    document.body.append(element);
    const editor = new Editor({
      element,
      extensions: editorExtensions(),
      content: '<p>Before</p><p>After</p>',
    });
    // The caret at the end of the first paragraph.
    editor.commands.setTextSelection(7);
    await panelFiles(context(note, { editor: () => editor })).addFiles([
      sized('a.zip', 3, 'application/zip'),
    ]);
    const blocks = editor.state.doc.content.content;
    expect(blocks.map((node) => node.type.name)).toEqual(['paragraph', 'attachment', 'paragraph']);
    expect(blocks[0]?.textContent).toBe('Before');
    expect(blocks[1]?.attrs).toMatchObject({
      id: 'f1',
      name: 'a.zip',
      mime: 'application/zip',
      size: 3,
    });
    expect(blocks[2]?.textContent).toBe('After');
    editor.destroy();
    releaseNoteDoc(note.id);
  });

  it('keeps every file of one drop, in order', async () => {
    const note = createNote({ kind: 'note' });
    const element = document.createElement('div');
    document.body.append(element);
    const editor = new Editor({ element, extensions: editorExtensions(), content: '<p>Look</p>' });
    editor.commands.focus('end');
    await panelFiles(context(note, { editor: () => editor })).addFiles([
      sized('one.png', 1, 'image/png'),
      sized('two.pdf', 2, 'application/pdf'),
      sized('three.zip', 3, 'application/zip'),
    ]);
    const names = editor
      .getJSON()
      .content?.filter((node) => node.type === 'attachment')
      .map((node) => node.attrs?.['name']);
    expect(names).toEqual(['one.png', 'two.pdf', 'three.zip']);
    editor.destroy();
  });

  it('places at the end of the body a file still being stored when the panel closed', async () => {
    const note = createNote({ kind: 'note' });
    const element = document.createElement('div');
    document.body.append(element);
    const editor = new Editor({ element, extensions: editorExtensions() });
    let open = true;
    store.addFile.mockImplementationOnce(async (_n: string, file: File) => {
      // The panel closes while the file is written.
      editor.destroy();
      open = false;
      return { id: 'late', name: file.name, mime: file.type, size: file.size };
    });
    await panelFiles(
      context(note, { editor: () => (open ? editor : undefined), isOpen: () => open }),
    ).addFiles([sized('late.png', 5, 'image/png')]);
    expect(bodyOf(note)).toContain(
      '<attachment id="late" mime="image/png" name="late.png" size="5">',
    );
  });

  it('tells when a file cannot be stored and goes on with the next', async () => {
    const note = createNote({ kind: 'list' });
    store.addFile.mockRejectedValueOnce(new Error('The disk is full.'));
    await panelFiles(context(note)).addFiles([sized('one.txt', 1), sized('two.txt', 1)]);
    expect(toasts()).toEqual(["one.txt couldn't be added: The disk is full."]);
    expect(note.preview.files.map((file) => file.name)).toEqual(['two.txt']);
  });

  it.each([
    ['a paste with a file in an editable panel is taken', false, 1, true],
    ['a paste with no file is left to the editor', false, 0, false],
    ['a read-only panel leaves files to the editor', true, 1, false],
  ])('%s', (_, readOnly, count, taken) => {
    const note = createNote({ kind: 'note' });
    const files = panelFiles(context(note, { readOnly }));
    const list = count ? [sized('p.png', 1, 'image/png')] : [];
    expect(files.handleFiles(list)).toBe(taken);
  });
});

describe('opening a file', () => {
  it('shows a PDF as a PDF whatever type its bytes were stored with', async () => {
    store.fileBlob.mockResolvedValue(new Blob(['<script>1</script>'], { type: 'text/html' }));
    const made: Blob[] = [];
    const createObjectURL = vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      made.push(blob as Blob);
      return 'blob:pdf';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    await openAttachment({ id: 'f', name: 'Report.pdf', mime: 'application/pdf' });
    const frame = document.querySelector<HTMLIFrameElement>('dialog iframe.viewer-frame')!;
    expect(frame.getAttribute('src')).toBe('blob:pdf');
    expect(frame.title).toBe('Report.pdf');
    expect(made[0]?.type).toBe('application/pdf');
    document.querySelector<HTMLButtonElement>('dialog .dlg-actions .btn')!.click();
    expect(saveBlob).toHaveBeenCalledWith('Report.pdf', expect.any(Blob));
    // The dialog stays open after a download; closing it revokes the address.
    expect(document.querySelector('dialog')).not.toBeNull();
    document.querySelector<HTMLButtonElement>('dialog .dlg-head button')!.click();
    expect(revoke).toHaveBeenCalledWith('blob:pdf');
    createObjectURL.mockRestore();
    revoke.mockRestore();
  });

  it('shows an image in the viewer', async () => {
    store.fileBlob.mockResolvedValue(new Blob(['png'], { type: 'image/png' }));
    const createObjectURL = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:img');
    await openAttachment({ id: 'f', name: 'Beach.png', mime: 'image/png' });
    const image = document.querySelector<HTMLImageElement>('dialog img.viewer-img')!;
    expect(image.alt).toBe('Beach.png');
    expect(image.getAttribute('src')).toBe('blob:img');
    createObjectURL.mockRestore();
  });

  it('saves any other file at once, and tells when saving failed', async () => {
    store.fileBlob.mockResolvedValue(new Blob(['zip']));
    await openAttachment({ id: 'f', name: '', mime: 'application/zip' });
    expect(saveBlob).toHaveBeenCalledWith('file', expect.any(Blob));
    expect(document.querySelector('dialog')).toBeNull();
    saveBlob.mockRejectedValueOnce(new Error('Access is denied. (os error 5)'));
    await openAttachment({ id: 'f', name: 'a.zip', mime: 'application/zip' });
    expect(toasts()).toEqual(['Access is denied. (os error 5)']);
  });

  it('tells when the file is not on this device', async () => {
    store.fileBlob.mockResolvedValue(undefined);
    await openAttachment({ id: 'f', name: 'a.pdf', mime: 'application/pdf' });
    expect(toasts()).toEqual([
      "That file isn't on this device yet. It'll download when you're online.",
    ]);
  });
});
