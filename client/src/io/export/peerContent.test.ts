/**
 * Exports of notes that other clients wrote with content this schema does not know, of notes
 * that cannot be written at all, and of files that cannot be read.
 */
import { unzipSync } from 'fflate';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { createNotebook } from '../../model/create';
import type { NoteRecord } from '../../model/records';
import { element, text } from '../../editor/testing/peerBody';
import type { BodyNode } from '../../editor/testing/peerBody';
import { closeClient, freshClient } from '../../sync/testing/fixture';
import { resetFiles, storedFiles, unreadable } from '../testing/fakeFiles';
import { makeNote, utf8 } from '../testing/notes';
import { exportNotes } from './exportNotes';
import type { ExportMode } from './exportNotes';

vi.mock('../../files', async () => (await import('../testing/fakeFiles')).fakeFilesModule);
const saves = vi.hoisted(() => ({ calls: [] as { name: string; blob: Blob }[] }));
vi.mock('../../bridge/saveBlob', () => ({
  async saveBlob(name: string, blob: Blob) {
    saves.calls.push({ name, blob });
  },
}));

beforeEach(async () => {
  await freshClient();
  resetFiles();
  saves.calls = [];
  for (const toast of document.querySelectorAll('.toast')) toast.remove();
});
afterEach(closeClient);

const toasts = (): string[] =>
  Array.from(document.querySelectorAll('.toast'), (toast) => toast.firstChild?.textContent ?? '');

async function savedEntries(): Promise<Record<string, string>> {
  expect(saves.calls).toHaveLength(1);
  const zip = new Uint8Array(await saves.calls[0]!.blob.arrayBuffer());
  return Object.fromEntries(
    Object.entries(unzipSync(zip)).map(([path, bytes]) => [path, utf8(bytes)]),
  );
}

/** The note with the body's top-level content replaced, as another client stored it. */
function withBody(note: NoteRecord, content: () => BodyNode[]): NoteRecord {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, note.state);
  const body = doc.getXmlFragment('body');
  doc.transact(() => {
    body.delete(0, body.length);
    body.insert(0, content());
  });
  note.state = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return note;
}

/** Bodies another client may write, and the text each format must still hold. */
const peerBodies: [string, () => BodyNode[], string[]][] = [
  [
    'an unknown block holding text',
    () => [element('callout', [text('Mind the step')], { tone: 'warning' })],
    ['Mind the step'],
  ],
  [
    'an unknown block holding paragraphs and a list',
    () => [
      element('columns', [
        element('paragraph', [text('Left side')]),
        element('bulletList', [element('listItem', [element('paragraph', [text('Item')])])]),
      ]),
    ],
    ['Left side', 'Item'],
  ],
  [
    'an unknown inline element in a paragraph',
    () => [
      element('paragraph', [
        text('Ask '),
        element('mention', [text('Ann')], { id: 'u1' }),
        text('!'),
      ]),
    ],
    ['Ask ', 'Ann', '!'],
  ],
  [
    'an unknown mark beside a known one',
    () => [element('paragraph', [text('Commented', { comment: { id: 'c1' }, bold: {} })])],
    ['Commented'],
  ],
  ['text straight in the body', () => [text('Bare words')], ['Bare words']],
];

const modes: ExportMode[] = ['all', 'notebook', 'single'];

describe('exporting content the schema does not know', () => {
  for (const mode of modes) {
    it.each(peerBodies)(
      `keeps the text of %s in every format (${mode})`,
      async (_case, body, held) => {
        const note = withBody(
          await makeNote({ title: 'Peer', notebook: createNotebook('Shared').id }),
          body,
        );
        await exportNotes([note], mode, 'Shared');
        const entries = await savedEntries();
        const folder = mode === 'single' ? '' : 'Shared/';
        const files = [`${folder}Peer.md`, `${folder}Peer.html`];
        if (mode !== 'single') files.push('Evernote/Shared.enex');
        for (const file of files) {
          for (const piece of held) expect(entries[file]).toContain(piece);
        }
        expect(entries[`${folder}Peer.html`]).not.toMatch(/callout|mention|comment|columns/);
        expect(toasts()).toEqual(['Exporting 1 note\u2026']);
      },
    );
  }

  it('writes an unknown mark as nothing and keeps the known ones', async () => {
    const note = withBody(await makeNote({ title: 'Marks' }), () => [
      element('paragraph', [text('Commented', { comment: { id: 'c1' }, bold: {} })]),
    ]);
    await exportNotes([note], 'single');
    const entries = await savedEntries();
    expect(entries['Marks.md']).toContain('**Commented**');
    expect(entries['Marks.html']).toContain('<strong>Commented</strong>');
  });
});

describe('exporting notes that cannot be written', () => {
  async function broken(title: string): Promise<NoteRecord> {
    const note = await makeNote({ title });
    // No document can be read from these bytes.
    note.state = new Uint8Array([0xff, 0xff, 0xff]);
    return note;
  }

  it.each<[ExportMode, string[]]>([
    ['all', ['Notes/Before.md', 'Notes/After.md', 'Notes/Broken (2).md']],
    ['notebook', ['Notes/Before.md', 'Notes/After.md', 'Notes/Broken (2).md']],
    ['single', ['Before.md', 'After.md', 'Broken (2).md']],
  ])('saves the others and names it at the end (%s)', async (mode, written) => {
    const notes = [
      await makeNote({ title: 'Before' }),
      await broken('Broken'),
      await makeNote({ title: 'After' }),
      await makeNote({ title: 'Broken (2)' }),
    ];
    await exportNotes(notes, mode);
    const entries = await savedEntries();
    expect(Object.keys(entries).filter((path) => path.endsWith('.md'))).toEqual(written);
    if (mode !== 'single') {
      const index = JSON.parse(entries['notes.json']!) as { title: string }[];
      expect(index.map((entry) => entry.title)).toEqual(['Before', 'After', 'Broken (2)']);
      expect(entries['Evernote/Notes.enex']!.match(/<note>/g)).toHaveLength(3);
    }
    expect(toasts()).toEqual([
      'Exporting 4 notes\u2026',
      `"Broken" couldn't be written, so it's not in the export.`,
    ]);
  });

  it('names several, a few of them, and saves nothing when none could be written', async () => {
    const notes = [];
    for (const title of ['One', 'Two', 'Three', 'Four', 'x'.repeat(100)]) {
      notes.push(await broken(title));
    }
    await exportNotes(notes.slice(0, 2), 'all');
    await exportNotes(notes.slice(2, 3), 'single');
    await exportNotes([await makeNote({ title: 'Fine' }), ...notes.slice(1)], 'all');
    expect(saves.calls).toHaveLength(1);
    expect(toasts()).toEqual([
      'Exporting 2 notes\u2026',
      `Couldn't export: none of the 2 notes could be written ("One" and "Two").`,
      'Exporting 1 note\u2026',
      expect.stringMatching(/^Couldn't export "Three": ./),
      'Exporting 5 notes\u2026',
      `4 notes couldn't be written, so they're not in the export: "Two", "Three", "Four" and 1 more.`,
    ]);
  });

  it('counts a file whose bytes cannot be read among those not in the export', async () => {
    const note = await makeNote({
      title: 'Files',
      files: [
        { name: 'kept.txt', mime: 'text/plain', bytes: 'kept' },
        { name: 'broken.txt', mime: 'text/plain', bytes: 'broken' },
      ],
    });
    unreadable.add([...storedFiles.keys()][1]!);
    await exportNotes([note], 'all');
    const entries = await savedEntries();
    expect(Object.keys(entries).filter((path) => path.includes('/files/'))).toEqual([
      'Notes/files/kept.txt',
    ]);
    expect(entries['Notes/Files.md']).toContain('(broken.txt)');
    expect(toasts()).toEqual([
      'Exporting 1 note\u2026',
      "1 file wasn't on this device and couldn't be fetched, so it's not in the export. Try again online.",
    ]);
  });
});
