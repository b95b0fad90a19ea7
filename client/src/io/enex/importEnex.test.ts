import { yXmlFragmentToProsemirrorJSON } from '@tiptap/y-tiptap';
import { describe, expect, it, vi } from 'vitest';
import { createNotebook } from '../../model/create';
import type { NoteRecord } from '../../model/records';
import { fieldValue } from '../../model/registers';
import { noteMap, notebookMap } from '../../store/workingSet';
import { docOf } from '../../sync/testing/fixture';
import { filesOf } from '../testing/fakeFiles';
import { recordYields } from '../testing/yields';
import { fixtureNames, pickedFile } from './testing/corpus';
import { importEnex, notebookNameOf } from './importEnex';
import { useImportClient } from '../testing/importClient';

vi.mock('../../files', async () => (await import('../testing/fakeFiles')).fakeFilesModule);

useImportClient();

const notes = (): NoteRecord[] => [...noteMap.values()];
const titleOf = (note: NoteRecord): string => docOf(note.state).getText('title').toString();
const bodyOf = (note: NoteRecord): string =>
  JSON.stringify(yXmlFragmentToProsemirrorJSON(docOf(note.state).getXmlFragment('body')));
const byTitle = (title: string): NoteRecord => {
  const found = notes().find((note) => titleOf(note) === title);
  if (!found) throw new Error(`no note "${title}"`);
  return found;
};
const enexFile = (name: string, notesXml: string): File =>
  new File([`<?xml version="1.0" encoding="UTF-8"?><en-export>${notesXml}</en-export>`], name);

interface Expected {
  imported: number;
  files?: number;
  skipped?: string[];
  check?: () => void;
}

const NOT_EXPORT = (name: string): Expected => ({
  imported: 0,
  skipped: [`${name}: not an Evernote export`],
});
const OWN_ENTITIES = (name: string): Expected => ({
  imported: 0,
  skipped: [`${name}: not an Evernote export (it declares entities of its own)`],
});

/** Every file of the corpus and what importing it alone must give. */
const CORPUS: Record<string, Expected> = {
  '.enex': { imported: 0 },
  'Breakfast.ENEX': { imported: 1 },
  'attribute-tricks.enex': {
    imported: 1,
    files: 1,
    check: () =>
      expect(bodyOf(byTitle('Tricky attrs')).match(/"type":"attachment"/g)).toHaveLength(1),
  },
  'bad-dates.enex': {
    imported: 4,
    check: () => {
      for (const title of ['Dashed dates', 'No dates', 'Impossible day']) {
        expect(Date.now() - byTitle(title).created).toBeLessThan(60_000);
      }
      const only = byTitle('Only created');
      expect([only.created, only.edited]).toEqual([Date.UTC(2020, 0, 1), Date.UTC(2020, 0, 1)]);
    },
  },
  'bare-ampersand.enex': NOT_EXPORT('bare-ampersand.enex'),
  'billion-laughs.enex': OWN_ENTITIES('billion-laughs.enex'),
  'cdata-end.enex': {
    imported: 1,
    check: () => expect(bodyOf(byTitle('Ends ]]> early'))).toContain('a ]]> b'),
  },
  'control-characters.enex': NOT_EXPORT('control-characters.enex'),
  'deep-nesting.enex': {
    imported: 1,
    check: () => expect(bodyOf(byTitle('Deep'))).toContain('bottom'),
  },
  'doctype-in-content.enex': {
    imported: 1,
    check: () => expect(bodyOf(byTitle('Inner doctype'))).toContain('&x; stays text'),
  },
  'duplicate-titles.enex': {
    imported: 3,
    check: () => expect(notes().map(titleOf).sort()).toEqual(['Plan', 'Plan', 'plan']),
  },
  'empty-export.enex': { imported: 0 },
  'empty-resource.enex': {
    imported: 1,
    skipped: [
      'Empty file: an empty file (empty.png) left out',
      'Empty file: an empty file (blank.pdf) left out',
    ],
  },
  'encrypted.enex': {
    imported: 1,
    skipped: ['Secrets: encrypted text left out', 'Secrets: encrypted text left out'],
    check: () => expect(bodyOf(byTitle('Secrets'))).not.toContain('RU5DMAAA'),
  },
  'external-entity.enex': OWN_ENTITIES('external-entity.enex'),
  'html-entities.enex': {
    imported: 1,
    check: () => expect(titleOf(notes()[0]!)).toBe('Entities 😀 <b>'),
  },
  'invalid-base64.enex': {
    imported: 2,
    skipped: [
      'Broken picture: a damaged file (broken.png)',
      'Broken picture: a damaged file (padded-inside.png)',
      'Broken picture: a damaged file (one-too-many.txt)',
      'A note in invalid-base64.enex: a damaged file (x.png)',
    ],
  },
  'javascript-source.enex': {
    imported: 2,
    check: () => {
      for (const note of notes()) {
        expect(bodyOf(note)).toContain('Source: ');
        expect(bodyOf(note)).not.toContain('"type":"link"');
      }
    },
  },
  'lists.enex': {
    imported: 5,
    check: () =>
      expect(bodyOf(byTitle('Boxes on one line')).match(/"type":"taskItem"/g)).toHaveLength(3),
  },
  'media-without-resource.enex': {
    imported: 1,
    skipped: ["Lost picture: a file the export doesn't hold left out"],
  },
  'nested-notes.enex': {
    imported: 1,
    check: () => expect(notes().map(titleOf)).toEqual(['Direct']),
  },
  'no-content.enex': { imported: 1 },
  'not-xml.enex': NOT_EXPORT('not-xml.enex'),
  'quoted-bracket-doctype.enex': { imported: 1 },
  'recipes.enex': {
    imported: 2,
    files: 2,
    check: () => {
      const pancakes = byTitle('Pancakes');
      expect(fieldValue(pancakes.u, 'tags')).toEqual(['breakfast', 'sweet']);
      expect(pancakes.created).toBe(Date.UTC(2024, 0, 31, 23, 59, 59));
      expect(pancakes.edited).toBe(Date.UTC(2024, 1, 1, 8));
      const body = bodyOf(pancakes);
      expect(body).toContain(
        '{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"Buy milk"}]}]}',
      );
      // The picture where the text puts it, the unplaced text file at the end, then the source.
      expect(body.indexOf('pancake.png')).toBeLessThan(body.indexOf('notes.txt'));
      expect(body.indexOf('notes.txt')).toBeLessThan(body.indexOf('Source: '));
      expect(body).toContain('"href":"https://example.test/pancakes?a=1&b=2"');
      expect(filesOf(pancakes.id).map((file) => [file.name, file.mime, file.bytes.length])).toEqual(
        [
          ['pancake.png', 'image/png', 70],
          ['notes.txt', 'text/plain', 17],
        ],
      );
    },
  },
  'reminders.enex': {
    imported: 2,
    check: () => {
      expect(fieldValue(byTitle('Future').f, 'reminder')).toEqual({
        at: '2999-01-01T09:00:00.000Z',
        repeat: 'none',
      });
      expect(fieldValue(byTitle('Past').f, 'reminder', null)).toBeNull();
    },
  },
  'same-bytes.enex': {
    imported: 1,
    files: 2,
    check: () => {
      const body = bodyOf(byTitle('Twice'));
      // The later file of the same bytes answers the picture; the earlier is still shown.
      expect(body.indexOf('second.txt')).toBeLessThan(body.indexOf('first.txt'));
    },
  },
  'script-onerror.enex': {
    imported: 1,
    check: () => {
      const body = bodyOf(byTitle('Hostile markup'));
      expect(body).not.toMatch(/javascript|onerror|onclick|alert|script/i);
      expect(body).toContain('https://example.test/ok');
    },
  },
  'styled-checklist.enex': {
    imported: 1,
    check: () =>
      expect(bodyOf(byTitle('New checklist'))).toContain(
        '{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"Done thing"}]}]}',
      ),
  },
  'todo-outside-block.enex': {
    imported: 1,
    check: () => expect(bodyOf(byTitle('Loose boxes')).match(/"type":"taskItem"/g)).toHaveLength(3),
  },
  'truncated.enex': NOT_EXPORT('truncated.enex'),
  'utf16.enex': NOT_EXPORT('utf16.enex'),
  'wrong-mime.enex': {
    imported: 1,
    files: 5,
    check: () => {
      const body = bodyOf(byTitle('Odd types'));
      expect(body.match(/"type":"attachment"/g)).toHaveLength(5);
      expect(filesOf(byTitle('Odd types').id).map((file) => file.name)).toEqual([
        'really-a.pdf',
        'file.octet-stream',
        'page.html',
        'quote.png',
        'file.bin',
      ]);
    },
  },
  'wrong-root.enex': NOT_EXPORT('wrong-root.enex'),
};

describe('importEnex on the corpus', () => {
  it('has an expectation for every file of the corpus', () => {
    expect(fixtureNames()).toEqual(Object.keys(CORPUS).sort());
  });

  it.each(Object.entries(CORPUS))('%s', async (name, expected) => {
    const result = await importEnex([pickedFile(name)], null);
    expect(result).toEqual({
      imported: expected.imported,
      skipped: expected.skipped ?? [],
      files: expected.files ?? 0,
    });
    expect(noteMap.size).toBe(expected.imported);
    expected.check?.();
  });

  it('goes on after files it cannot read, in the order given', async () => {
    const result = await importEnex(
      ['not-xml.enex', 'recipes.enex', 'billion-laughs.enex', 'duplicate-titles.enex'].map(
        pickedFile,
      ),
      null,
    );
    expect(result.imported).toBe(5);
    expect(result.skipped).toEqual([
      'not-xml.enex: not an Evernote export',
      'billion-laughs.enex: not an Evernote export (it declares entities of its own)',
    ]);
  });
});

describe('importEnex', () => {
  const note = (title: string, extra = ''): string =>
    `<note><title>${title}</title><content><![CDATA[<en-note><div>${title}</div></en-note>]]></content>${extra}</note>`;

  it.each([
    ['Recipes.ENEX', 'Recipes'],
    ['.enex', 'Evernote'],
    ['Work.enex.enex', 'Work.enex'],
    ['Plain', 'Plain'],
  ])('names the notebook of %j %j', (file, notebook) => {
    expect(notebookNameOf(file)).toBe(notebook);
  });

  it('makes one notebook per usable file, also for a file without notes, before its notes', async () => {
    const result = await importEnex(
      [
        enexFile('Home.enex', note('a') + note('b')),
        enexFile('Empty.enex', ''),
        new File(['nope'], 'Bad.enex'),
      ],
      'per-file',
    );
    expect(result.imported).toBe(2);
    const names = new Map(
      [...notebookMap.values()].map((book) => [book.id, fieldValue(book.f, 'name')]),
    );
    expect([...names.values()].sort()).toEqual(['Empty', 'Home']);
    for (const made of notes()) expect(names.get(fieldValue(made.f, 'notebook'))).toBe('Home');
  });

  it.each<[string, () => string | null]>([
    ['a notebook id', () => createNotebook('Chosen').id],
    ['no notebook', () => null],
  ])('puts every note into %s', async (_, target) => {
    const chosen = target();
    await importEnex([enexFile('x.enex', note('a')), enexFile('y.enex', note('b'))], chosen);
    expect(notes().map((made) => fieldValue(made.f, 'notebook'))).toEqual([chosen, chosen]);
    expect(notebookMap.size).toBe(chosen ? 1 : 0);
  });

  it('tells its progress before each note, across files, and yields every tenth note', async () => {
    const calls: [number, number, string][] = [];
    const events: string[] = [];
    const many = Array.from({ length: 11 }, (_, i) => note(i === 3 ? '' : `n${i}`)).join('');
    const timers = recordYields(events);
    await importEnex(
      [enexFile('first.enex', many), enexFile('second.enex', note('last'))],
      null,
      (...call) => {
        calls.push(call);
        events.push(`${call[0]}`);
      },
    );
    timers.mockRestore();
    expect(calls.map(([i]) => i)).toEqual(Array.from({ length: 12 }, (_, i) => i + 1));
    expect(new Set(calls.map(([, total]) => total))).toEqual(new Set([12]));
    expect(calls[3]![2]).toBe('first.enex');
    expect(calls[11]![2]).toBe('last');
    expect(events).toEqual([
      ...Array.from({ length: 10 }, (_, i) => `${i + 1}`),
      'yield',
      '11',
      '12',
    ]);
  });

  it('names a note that fails and goes on with the next; the failed note keeps what it had', async () => {
    const files = await import('../testing/fakeFiles');
    const add = vi
      .spyOn(files.fakeFilesModule, 'addFile')
      .mockRejectedValueOnce(new Error('The disk is full.'));
    const resource = '<resource><data>aGk=</data><mime>text/plain</mime></resource>';
    const result = await importEnex(
      [enexFile('x.enex', note('Fails', resource) + note('', resource) + note('Fine'))],
      null,
    );
    add.mockRestore();
    expect(result).toEqual({ imported: 2, skipped: ['Fails: The disk is full.'], files: 1 });
    expect(notes()).toHaveLength(3);
  });

  it('fails as a whole for a file it cannot read at all', async () => {
    const unreadable = {
      name: 'gone.enex',
      text: () => Promise.reject(new Error('NotReadableError')),
    };
    await expect(importEnex([unreadable], null)).rejects.toThrow('NotReadableError');
  });

  it('reads a resource whose base64 is broken into lines and has no padding', async () => {
    const data = 'aGVsbG8g\n  YXR0YWNo\r\n\tbWVudAo';
    await importEnex(
      [enexFile('x.enex', note('Lines', `<resource><data>${data}</data></resource>`))],
      null,
    );
    const [stored] = filesOf(byTitle('Lines').id);
    expect(new TextDecoder().decode(stored!.bytes)).toBe('hello attachment\n');
    expect([stored!.name, stored!.mime]).toEqual(['file.octet-stream', 'application/octet-stream']);
  });

  it('stores a large attachment whole', async () => {
    const bytes = Uint8Array.from({ length: 3 * 1024 * 1024 }, (_, i) => (i * 31) & 255);
    const data = Buffer.from(bytes).toString('base64').replace(/.{76}/g, '$&\n');
    await importEnex(
      [
        enexFile(
          'x.enex',
          note('Big', `<resource><data>${data}</data><mime>application/zip</mime></resource>`),
        ),
      ],
      null,
    );
    // Compared as one buffer: an element-by-element comparison of megabytes takes far too long.
    expect(Buffer.from(filesOf(byTitle('Big').id)[0]!.bytes).equals(bytes)).toBe(true);
  });
});
