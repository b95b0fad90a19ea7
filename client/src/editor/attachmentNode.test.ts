import { Editor } from '@tiptap/core';
import * as Y from 'yjs';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { editorExtensions } from './extensions';
import { attachmentHtml } from './htmlText';
import { htmlToBody } from './schema';

const fileUrl = vi.hoisted(() => vi.fn<(id: string) => Promise<string | undefined>>());
vi.mock('../files', async (original) => ({
  ...(await original<typeof import('../files')>()),
  fileUrl,
}));

// The view loads the store module lazily; loaded once here, every view finds it at hand.
beforeAll(async () => {
  await import('../files');
});

let editor: Editor | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
  document.body.replaceChildren();
  fileUrl.mockReset();
});

/** The view's own classes, without those the editor adds for the selection. */
function classesOf(view: HTMLElement): string[] {
  return [...view.classList].filter((name) => !name.startsWith('ProseMirror-'));
}

/** Mounts an editor on the page holding one attachment, and answers its view's element. */
async function mounted(info: { id: string; name: string; mime: string; size: number }) {
  const element = document.createElement('div');
  document.body.append(element);
  editor = new Editor({ element, extensions: editorExtensions(), content: attachmentHtml(info) });
  return filledView(element);
}

/** The attachment's view once it has drawn its image or chip. */
async function filledView(element: HTMLElement): Promise<HTMLElement> {
  await vi.waitFor(() => expect(element.querySelector('.att > *')).not.toBeNull(), {
    timeout: 15_000,
  });
  await new Promise((done) => setTimeout(done));
  return element.querySelector<HTMLElement>('.att')!;
}

describe('the attachment view', () => {
  it('shows an image from its object URL, lazily, named by its alt text', async () => {
    fileUrl.mockResolvedValue('blob:beach');
    const view = await mounted({ id: 'f1', name: 'Beach.png', mime: 'image/png', size: 10 });
    expect(classesOf(view)).toEqual(['att', 'att-img']);
    expect(view.getAttribute('contenteditable')).toBe('false');
    const img = view.querySelector('img')!;
    expect([img.getAttribute('src'), img.alt, img.getAttribute('loading')]).toEqual([
      'blob:beach',
      'Beach.png',
      'lazy',
    ]);
    expect(fileUrl).toHaveBeenCalledWith('f1');
  });

  it('marks an image missing when its contents are not to be had', async () => {
    fileUrl.mockResolvedValue(undefined);
    const view = await mounted({ id: 'f2', name: 'Gone.jpg', mime: 'image/jpeg', size: 10 });
    expect(classesOf(view)).toEqual(['att', 'att-img', 'att-missing']);
    expect(view.querySelector('img')!.hasAttribute('src')).toBe(false);
  });

  it.each<[string, string, number, string]>([
    ['a named file', 'Plan.pdf', 1536, 'Plan.pdf · 1.5 KB'],
    ['a file without a name', '', 0, 'File · 0 B'],
    ['an image type that is not drawn', 'scan.tiff', 2048, 'scan.tiff · 2.0 KB'],
  ])('shows %s as a chip that asks to open it', async (_case, name, size, text) => {
    const mime = name.endsWith('.tiff') ? 'image/tiff' : 'application/pdf';
    const view = await mounted({ id: 'f3', name, mime, size });
    expect(classesOf(view)).toEqual(['att', 'att-file']);
    const chip = view.querySelector<HTMLButtonElement>('button.att-chip')!;
    expect(chip.textContent).toBe(text);
    expect(fileUrl).not.toHaveBeenCalled();

    const heard: unknown[] = [];
    document.body.addEventListener('open-attachment', (event) =>
      heard.push((event as CustomEvent).detail),
    );
    chip.click();
    expect(heard).toEqual([{ id: 'f3', name, mime, size, width: null }]);
  });

  it('reads a size that is not a number as 0', async () => {
    const element = document.body.appendChild(document.createElement('div'));
    editor = new Editor({
      element,
      extensions: editorExtensions(),
      content: '<div data-attachment id="f4" name="notes.txt" mime="text/plain" size="big"></div>',
    });
    const view = await filledView(element);
    expect(view.querySelector('.att-chip')!.textContent).toBe('notes.txt · 0 B');
  });
});

describe('attachment attributes that look like numbers or flags', () => {
  const NAMES = ['007', 'true', 'false', '1e3', '42', '-1.5'];

  it.each(NAMES)('keeps the name %j as text when a note body is made from HTML', (name) => {
    const note = new Y.Doc();
    htmlToBody(note, attachmentHtml({ id: '123', name, mime: '1', size: 3 }));
    const element = note.getXmlFragment('body').get(0) as Y.XmlElement;
    expect([
      element.getAttribute('id'),
      element.getAttribute('name'),
      element.getAttribute('mime'),
    ]).toEqual(['123', name, '1']);
  });

  it.each(NAMES)('shows and opens the file named %j by that name', async (name) => {
    const view = await mounted({ id: '2024', name, mime: 'application/octet-stream', size: 3 });
    const chip = view.querySelector<HTMLButtonElement>('button.att-chip')!;
    expect(chip.textContent).toBe(`${name} · 3 B`);
    const heard: unknown[] = [];
    document.body.addEventListener('open-attachment', (event) =>
      heard.push((event as CustomEvent).detail),
    );
    chip.click();
    expect(heard).toEqual([
      { id: '2024', name, mime: 'application/octet-stream', size: 3, width: null },
    ]);
  });

  it('asks to open a file by a text name also when the note holds its name as a number', async () => {
    const element = document.body.appendChild(document.createElement('div'));
    editor = new Editor({
      element,
      extensions: editorExtensions(),
      content: {
        type: 'doc',
        content: [{ type: 'attachment', attrs: { id: 12, name: 7, mime: '', size: 3 } }],
      },
    });
    const view = await filledView(element);
    const heard: { id: unknown; name: unknown }[] = [];
    document.body.addEventListener('open-attachment', (event) =>
      heard.push((event as CustomEvent).detail),
    );
    view.querySelector<HTMLButtonElement>('button.att-chip')!.click();
    expect(heard.map(({ id, name }) => [id, name])).toEqual([['12', '7']]);
  });
});
