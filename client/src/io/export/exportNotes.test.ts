import { unzipSync } from 'fflate';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isNoteDocOpen, openNoteDoc, releaseNoteDoc } from '../../docs/noteDocs';
import { createNotebook } from '../../model/create';
import { closeClient, freshClient } from '../../sync/testing/fixture';
import { storedFiles, resetFiles, unavailable } from '../testing/fakeFiles';
import { makeNote, utf8 } from '../testing/notes';
import { crc32, exportNotes } from './exportNotes';

vi.mock('../../files', async () => (await import('../testing/fakeFiles')).fakeFilesModule);
const saves = vi.hoisted(() => ({
  calls: [] as { name: string; blob: Blob }[],
  failWith: undefined as Error | undefined,
}));
vi.mock('../../bridge/saveBlob', () => ({
  async saveBlob(name: string, blob: Blob) {
    if (saves.failWith) throw saves.failWith;
    saves.calls.push({ name, blob });
  },
}));

beforeEach(async () => {
  await freshClient();
  resetFiles();
  saves.calls = [];
  saves.failWith = undefined;
  for (const toast of document.querySelectorAll('.toast')) toast.remove();
});
afterEach(closeClient);

const toasts = (): string[] =>
  Array.from(document.querySelectorAll('.toast'), (toast) => toast.firstChild?.textContent ?? '');

async function savedArchive(): Promise<{ name: string; entries: Record<string, Uint8Array> }> {
  expect(saves.calls).toHaveLength(1);
  const { name, blob } = saves.calls[0]!;
  expect(blob.type).toBe('application/zip');
  return { name, entries: unzipSync(new Uint8Array(await blob.arrayBuffer())) };
}

const today = (): string => new Date().toISOString().slice(0, 10);

describe('exportNotes', () => {
  it('says there is nothing to export for an empty list and saves nothing', async () => {
    await exportNotes([], 'all');
    expect(toasts()).toEqual(["There's nothing to export."]);
    expect(saves.calls).toHaveLength(0);
  });

  it('lays out every note, its attachments, one ENEX file per group and notes.json', async () => {
    const work = createNotebook('Work');
    const plan = await makeNote({
      title: 'Plan',
      html: '<p>First</p>',
      notebook: work.id,
      tags: ['a', 'b'],
      created: Date.UTC(2024, 0, 2, 3, 4, 5, 6),
      edited: Date.UTC(2024, 0, 3, 3, 4, 5, 6),
      files: [
        { name: 'photo.jpg', mime: 'image/jpeg', bytes: 'one' },
        { name: 'photo.jpg', mime: 'image/jpeg', bytes: 'two' },
      ],
    });
    const lower = await makeNote({ title: 'plan', html: '<p>Second</p>', notebook: work.id });
    const loose = await makeNote({
      title: 'Loose',
      kind: 'list',
      items: [{ text: 'milk', checked: true }],
    });
    const lost = await makeNote({ title: 'Lost', notebook: 'not-on-this-device' });
    await exportNotes([plan, lower, loose, lost], 'all');

    const { name, entries } = await savedArchive();
    expect(name).toBe(`Marlix Notes ${today()}.zip`);
    expect(Object.keys(entries).sort()).toEqual(
      [
        'Work/Plan.md',
        'Work/Plan.html',
        'Work/files/photo.jpg',
        'Work/files/photo (2).jpg',
        'Work/plan (2).md',
        'Work/plan (2).html',
        'Notes/Loose.md',
        'Notes/Loose.html',
        'Notebook/Lost.md',
        'Notebook/Lost.html',
        'Evernote/Work.enex',
        'Evernote/Notes.enex',
        'Evernote/Notebook.enex',
        'notes.json',
      ].sort(),
    );
    expect(utf8(entries['Work/files/photo (2).jpg']!)).toBe('two');
    const md = utf8(entries['Work/Plan.md']!);
    expect(md).toContain('![photo.jpg](files/photo.jpg)');
    expect(md).toContain('![photo.jpg](files/photo%20(2).jpg)');
    expect(utf8(entries['Evernote/Work.enex']!).match(/<note>/g)).toHaveLength(2);

    const indexText = utf8(entries['notes.json']!);
    expect(indexText.endsWith('\n')).toBe(false);
    const index = JSON.parse(indexText) as Record<string, unknown>[];
    expect(Object.keys(index[0]!)).toEqual([
      'id',
      'title',
      'file',
      'notebook',
      'kind',
      'colour',
      'tags',
      'pinned',
      'archived',
      'binned',
      'reminder',
      'created',
      'edited',
    ]);
    expect(index[0]).toMatchObject({
      id: plan.id,
      title: 'Plan',
      file: 'Work/Plan.md',
      notebook: 'Work',
      kind: 'note',
      tags: ['a', 'b'],
      pinned: false,
      reminder: null,
      created: '2024-01-02T03:04:05.006Z',
      edited: '2024-01-03T03:04:05.006Z',
    });
    expect(index.map((entry) => entry['notebook'])).toEqual(['Work', 'Work', 'Notes', 'Notebook']);
    expect(index[2]).toMatchObject({ kind: 'list', file: 'Notes/Loose.md' });
    expect(toasts()).toEqual(['Exporting 4 notes\u2026']);
  });

  it('keeps every path inside the archive and every group apart, whatever the names', async () => {
    const names = ['..', '.', '...', '../../etc', 'Work', 'work', 'A/B', 'A:B', '.hidden'];
    const notes = [];
    for (const name of names) {
      notes.push(
        await makeNote({
          title: name,
          notebook: createNotebook(name).id,
          files: [{ name: '..', mime: 'text/plain', bytes: name }],
        }),
      );
    }
    await exportNotes(notes, 'all');
    const { entries } = await savedArchive();
    const paths = Object.keys(entries);
    for (const path of paths) {
      expect(path.startsWith('/')).toBe(false);
      for (const segment of path.split('/')) {
        expect(segment).not.toMatch(/^\.|^$/);
      }
    }
    const enex = paths.filter((path) => path.startsWith('Evernote/'));
    // One ENEX file per group, none replacing another, also where names clean alike.
    expect(enex).toHaveLength(names.length);
    expect(new Set(enex.map((path) => path.toLowerCase())).size).toBe(names.length);
    expect(paths.filter((path) => path.endsWith('.md'))).toHaveLength(names.length);
    expect(paths.filter((path) => path.includes('/files/'))).toHaveLength(names.length);
  });

  it('puts a single note at the root and writes neither ENEX nor notes.json', async () => {
    const note = await makeNote({
      title: 'Trip: day 1?',
      notebook: createNotebook('Travel').id,
      files: [{ name: 'map.png', mime: 'image/png', bytes: 'png' }],
    });
    await exportNotes([note], 'single');
    const { name, entries } = await savedArchive();
    expect(name).toBe('Trip day 1.zip');
    expect(Object.keys(entries).sort()).toEqual([
      'Trip day 1.html',
      'Trip day 1.md',
      'files/map.png',
    ]);
    expect(toasts()).toEqual(['Exporting 1 note\u2026']);
  });

  it.each([
    ['Recipes', 'Recipes'],
    ['', 'Untitled'],
    ['../..', 'Untitled'],
  ])('names a notebook %j archive after its safe name', async (notebookName, expected) => {
    await exportNotes([await makeNote({ title: 'x' })], 'notebook', notebookName);
    expect((await savedArchive()).name).toBe(`${expected} ${today()}.zip`);
  });

  it('uses the display title for a note without title, and "Untitled" when it cleans to nothing', async () => {
    const first = await makeNote({ html: '<p>First line</p><p>second</p>' });
    const marks = await makeNote({ title: '???' });
    await exportNotes([first, marks], 'single');
    const { entries } = await savedArchive();
    expect(Object.keys(entries).sort()).toEqual(
      ['First line.html', 'First line.md', 'Untitled.html', 'Untitled.md'].sort(),
    );
  });

  it.each<[number, string]>([
    [
      1,
      "1 file wasn't on this device and couldn't be fetched, so it's not in the export. Try again online.",
    ],
    [
      2,
      "2 files weren't on this device and couldn't be fetched, so they're not in the export. Try again online.",
    ],
  ])('saves without %i missing file(s), marks them and says so', async (missing, message) => {
    const note = await makeNote({
      title: 'Offline',
      notebook: null,
      files: [
        { name: 'here.png', mime: 'image/png', bytes: 'here' },
        { name: 'away.png', mime: 'image/png', bytes: 'away' },
        { name: 'far.pdf', mime: 'application/pdf', bytes: 'far' },
      ],
    });
    const ids = [...storedFiles.keys()];
    for (const id of ids.slice(1, 1 + missing)) unavailable.add(id);
    await exportNotes([note], 'all');
    const { entries } = await savedArchive();
    expect(Object.keys(entries).filter((path) => path.includes('/files/'))).toHaveLength(
      3 - missing,
    );
    expect(utf8(entries['Notes/Offline.md']!)).toContain('(away.png)');
    expect(utf8(entries['Evernote/Notes.enex']!).match(/<resource>/g)).toHaveLength(3 - missing);
    expect(toasts()).toEqual(['Exporting 1 note\u2026', message]);
  });

  it("shows the save's error and nothing more when saving fails", async () => {
    const note = await makeNote({
      title: 'x',
      files: [{ name: 'a', mime: 'text/plain', bytes: 'a' }],
    });
    unavailable.add([...storedFiles.keys()][0]!);
    saves.failWith = new Error('Permission denied (os error 13)');
    await exportNotes([note], 'single');
    expect(toasts()).toEqual([
      'Exporting 1 note\u2026',
      "Couldn't save the export: Permission denied (os error 13)",
    ]);
  });

  it('stores files that are compressed already and deflates the rest, bytes unchanged', async () => {
    const big = 'Plenty of text that deflates well. '.repeat(40_000);
    const note = await makeNote({
      title: 'Mixed',
      html: `<p>${big}</p>`,
      notebook: null,
      files: [
        { name: 'photo.jpg', mime: 'image/jpeg', bytes: big },
        { name: 'clip.mp4', mime: 'video/mp4', bytes: big },
        { name: 'notes.txt', mime: 'text/plain', bytes: big },
        { name: 'page.svg', mime: 'image/svg+xml', bytes: big },
      ],
    });
    await exportNotes([note], 'all');
    const { blob } = saves.calls[0]!;
    const zip = new Uint8Array(await blob.arrayBuffer());
    const methods: Record<string, number> = {};
    const entries = unzipSync(zip, {
      filter: (file) => {
        methods[file.name] = file.compression;
        return true;
      },
    });
    expect(methods).toMatchObject({
      'Notes/files/photo.jpg': 0,
      'Notes/files/clip.mp4': 0,
      'Notes/files/notes.txt': 8,
      'Notes/files/page.svg': 8,
      'Notes/Mixed.md': 8,
      'Notes/Mixed.html': 8,
      'Evernote/Notes.enex': 8,
      'notes.json': 8,
    });
    for (const name of ['photo.jpg', 'clip.mp4', 'notes.txt', 'page.svg']) {
      expect(utf8(entries[`Notes/files/${name}`]!)).toBe(big);
    }
    expect(utf8(entries['Notes/Mixed.md']!)).toContain(big.trim());
  });

  it('reads each note from its stored state, leaving the open documents alone', async () => {
    const note = await makeNote({ title: 'Stored', html: '<p>kept <b>bold</b></p>' });
    // The note is open in the editor while it is exported.
    const open = openNoteDoc(note);
    const updates: Uint8Array[] = [];
    open.on('update', (update: Uint8Array) => updates.push(update));
    await exportNotes([note], 'single');
    const { entries } = await savedArchive();
    expect(utf8(entries['Stored.md']!)).toContain('kept **bold**');
    expect(utf8(entries['Stored.html']!)).toContain('<h1>Stored</h1>');
    expect(updates).toEqual([]);
    expect(open.isDestroyed).toBe(false);
    // The editor's opening is the only one: closing it closes the document.
    releaseNoteDoc(note.id);
    expect(isNoteDocOpen(note.id)).toBe(false);
  });
});

describe('crc32', () => {
  it.each<[string, number]>([
    ['', 0],
    ['a', 0xe8b7be43],
    ['123456789', 0xcbf43926],
    ['The quick brown fox jumps over the lazy dog', 0x414fa339],
  ])('of %j is the zip CRC', (text, expected) => {
    expect(crc32(new TextEncoder().encode(text))).toBe(expected);
  });
});
