// Notes exported to ENEX and imported back come out the same, and export the same again.
import type { JSONContent } from '@tiptap/core';
import { yXmlFragmentToProsemirrorJSON } from '@tiptap/y-tiptap';
import { expect, it, vi } from 'vitest';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { noteMap } from '../store/workingSet';
import { docOf } from '../sync/testing/fixture';
import { importEnex } from './enex/importEnex';
import { buildArchive } from './export/exportNotes';
import { filesOf } from './testing/fakeFiles';
import { makeNote, utf8 } from './testing/notes';
import { useImportClient } from './testing/importClient';

vi.mock('../files', async () => (await import('./testing/fakeFiles')).fakeFilesModule);

useImportClient();

const EXPORTED_AT = Date.UTC(2025, 5, 1);
const PNG = Uint8Array.from(
  atob(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  ),
  (c) => c.charCodeAt(0),
);

async function enexOf(notes: NoteRecord[]): Promise<string> {
  const { entries } = await buildArchive(notes, 'all', EXPORTED_AT);
  return utf8(entries['Evernote/Notes.enex']!);
}

/** What a person sees of a note, without the ids that every device gives anew. */
function seen(note: NoteRecord): unknown {
  const doc = docOf(note.state);
  const body = JSON.stringify(yXmlFragmentToProsemirrorJSON(doc.getXmlFragment('body'))).replace(
    /"id":"[0-9a-f-]{36}"/g,
    '"id":"…"',
  );
  return {
    title: doc.getText('title').toString(),
    body: JSON.parse(body) as unknown,
    tags: fieldValue(note.u, 'tags'),
    created: note.created,
    edited: note.edited,
    files: filesOf(note.id).map((file) => [
      file.name,
      file.mime,
      Buffer.from(file.bytes).toString('base64'),
    ]),
  };
}

it('brings back titles, text, checklists, tags, dates and files, and exports the same ENEX again', async () => {
  const originals = [
    await makeNote({
      title: 'Weekend & more',
      html:
        '<h2>Plan</h2><p>Go <b>out</b>, <i>early</i> <a href="https://example.test/x">map</a></p>' +
        '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Pack</p></li>' +
        '<li data-type="taskItem" data-checked="false"><p>Leave ]]&gt; now</p></li></ul>' +
        '<blockquote><p>quote</p></blockquote><ol><li><p>one</p></li><li><p>two</p></li></ol>' +
        '<pre><code>a &lt; b</code></pre>',
      tags: ['trip', 'sea'],
      created: Date.UTC(2024, 3, 1, 9, 30, 0),
      edited: Date.UTC(2024, 3, 2, 18, 0, 5),
      files: [{ name: 'beach.png', mime: 'image/png', bytes: PNG }],
    }),
    await makeNote({
      title: 'Plain',
      html: '<p>Just text</p><p></p><p>and a second paragraph</p>',
      created: Date.UTC(2023, 0, 1),
      edited: Date.UTC(2023, 0, 1),
    }),
  ];
  const before = originals.map(seen);
  const first = await enexOf(originals);

  noteMap.clear();
  const result = await importEnex([new File([first], 'Notes.enex')], null);
  expect(result).toEqual({ imported: 2, skipped: [], files: 1 });
  const imported = [...noteMap.values()];
  expect(imported.map(seen)).toEqual(before);
  expect(await enexOf(imported)).toBe(first);
});

it('brings back files that the text links to, at the end of the note', async () => {
  const note = await makeNote({
    title: 'Papers',
    html: '<p>see below</p>',
    created: Date.UTC(2024, 0, 1),
    files: [{ name: 'scan.pdf', mime: 'application/pdf', bytes: '%PDF-1.4' }],
  });
  const enex = await enexOf([note]);
  noteMap.clear();
  await importEnex([new File([enex], 'Notes.enex')], null);
  const [back] = [...noteMap.values()];
  expect(filesOf(back!.id).map((file) => [file.name, file.mime, utf8(file.bytes)])).toEqual([
    ['scan.pdf', 'application/pdf', '%PDF-1.4'],
  ]);
});

it('brings a checklist back as a task list with the same items, ticked as they were', async () => {
  const list = await makeNote({
    kind: 'list',
    title: 'Packing',
    items: [
      { text: 'Passport', checked: true },
      { text: 'Sun & <cream>', checked: false },
    ],
    created: Date.UTC(2024, 5, 1),
  });
  const enex = await enexOf([list]);
  noteMap.clear();
  await importEnex([new File([enex], 'Notes.enex')], null);
  const [back] = [...noteMap.values()];
  const body = yXmlFragmentToProsemirrorJSON(docOf(back!.state).getXmlFragment('body'));
  const taskItems = (body['content'] as JSONContent[]).flatMap((block) =>
    block.type === 'taskList' ? (block.content ?? []) : [],
  );
  expect(
    taskItems.map((item) => [item.attrs?.['checked'], item.content?.[0]?.content?.[0]?.text]),
  ).toEqual([
    [true, 'Passport'],
    [false, 'Sun & <cream>'],
  ]);
});
