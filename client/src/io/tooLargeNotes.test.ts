import { zipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { noteMap } from '../store/workingSet';
import { TOO_LARGE_TO_IMPORT } from '../sync/noteLimit';
import { docOf } from '../sync/testing/fixture';
import { importEnex } from './enex/importEnex';
import { importKeep } from './keep/importKeep';
import { storedFiles } from './testing/fakeFiles';
import { useImportClient } from './testing/importClient';

vi.mock('../files', async () => (await import('./testing/fakeFiles')).fakeFilesModule);
// A limit a note of a few kilobytes passes, where the service's needs one of tens of megabytes.
vi.mock('../sync/noteLimit', async (original) => ({
  ...(await original<typeof import('../sync/noteLimit')>()),
  NOTE_STATE_LIMIT: 20_000,
}));

useImportClient();

const titles = (): string[] =>
  [...noteMap.values()].map((note) => docOf(note.state).getText('title').toString()).sort();
const longText = 'word '.repeat(10_000);
/** The notes files were stored for: a refused note is never made, so none of its files either. */
const notesWithFiles = (): string[] =>
  [...new Set([...storedFiles.values()].map((file) => file.noteId))].map((id) =>
    docOf(noteMap.get(id)?.state ?? new Uint8Array([0, 0]))
      .getText('title')
      .toString(),
  );
const base64 = btoa('some bytes');

describe('a note too large to sync', () => {
  it('is refused by the Evernote import with a line naming it; the others come over', async () => {
    const note = (title: string, text: string) =>
      `<note><title>${title}</title><content><![CDATA[<en-note><div>${text}</div></en-note>]]></content>` +
      `<resource><data>${base64}</data><mime>text/plain</mime></resource></note>`;
    const file = new File(
      [
        `<?xml version="1.0"?><en-export>${note('Huge', longText)}${note('Small', 'hi')}</en-export>`,
      ],
      'Big.enex',
    );
    const result = await importEnex([file], null);
    expect(result).toEqual({ imported: 1, skipped: [`Huge: ${TOO_LARGE_TO_IMPORT}`], files: 1 });
    expect(titles()).toEqual(['Small']);
    expect(notesWithFiles()).toEqual(['Small']);
  });

  it('is refused by the Keep import with a line naming it; the others come over', async () => {
    const keepNote = (title: string, text: string) =>
      new TextEncoder().encode(
        JSON.stringify({
          title,
          textContent: text,
          attachments: [{ filePath: `${title}.txt`, mimetype: 'text/plain' }],
        }),
      );
    const zip = zipSync({
      'Takeout/Keep/Huge.txt': new TextEncoder().encode('some bytes'),
      'Takeout/Keep/Small.txt': new TextEncoder().encode('some bytes'),
      'Takeout/Keep/huge.json': keepNote('Huge', longText),
      'Takeout/Keep/small.json': keepNote('Small', 'hi'),
    });
    const result = await importKeep(new Blob([zip as Uint8Array<ArrayBuffer>]), null);
    expect(result).toEqual({ imported: 1, skipped: [`Huge: ${TOO_LARGE_TO_IMPORT}`], files: 1 });
    expect(titles()).toEqual(['Small']);
    expect(notesWithFiles()).toEqual(['Small']);
  });
});
