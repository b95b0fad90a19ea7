import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import { yXmlFragmentToProsemirrorJSON } from '@tiptap/y-tiptap';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NoteRecord } from '../../model/records';
import { fieldValue } from '../../model/registers';
import { noteMap } from '../../store/workingSet';
import { closeClient, docOf, freshClient } from '../../sync/testing/fixture';
import { filesOf, resetFiles, storedFiles } from '../testing/fakeFiles';
import { recordYields } from '../testing/yields';
import { archiveView, keepPath, noteFiles } from './archiveView';
import { importKeep } from './importKeep';
import { colourOf, keepTime } from './keepNote';

vi.mock('../../files', async () => (await import('../testing/fakeFiles')).fakeFilesModule);

const FIXTURES = join(import.meta.dirname, '../testing/fixtures/keep');
const fixture = (name: string): Blob =>
  new Blob([new Uint8Array(readFileSync(join(FIXTURES, name)))]);
const zipOf = (entries: Record<string, string | Uint8Array>): Blob =>
  new Blob([
    zipSync(
      Object.fromEntries(
        Object.entries(entries).map(([name, data]) => [
          name,
          typeof data === 'string' ? new TextEncoder().encode(data) : data,
        ]),
      ),
    ) as Uint8Array<ArrayBuffer>,
  ]);

beforeEach(async () => {
  await freshClient();
  resetFiles();
});
afterEach(closeClient);

const notes = (): NoteRecord[] => [...noteMap.values()];
const titleOf = (note: NoteRecord): string => docOf(note.state).getText('title').toString();
const bodyOf = (note: NoteRecord): string =>
  JSON.stringify(yXmlFragmentToProsemirrorJSON(docOf(note.state).getXmlFragment('body')));
const itemsOf = (note: NoteRecord): unknown[] =>
  (docOf(note.state).getArray('items').toJSON() as Record<string, unknown>[]).map(
    ({ id, ...rest }) => {
      expect(id).toMatch(/^[0-9a-f-]{36}$/);
      return rest;
    },
  );
const byTitle = (title: string): NoteRecord => {
  const found = notes().find((note) => titleOf(note) === title);
  if (!found) throw new Error(`no note "${title}"`);
  return found;
};

const NO_NOTES =
  'No Keep notes found in that zip. Download it from takeout.google.com with Keep selected.';

describe('the archive view', () => {
  it.each<[string, string | undefined]>([
    ['Takeout/Keep/a.json', 'a.json'],
    ['Keep/a.json', 'a.json'],
    ['Takeout/Keep/sub/b.json', 'sub/b.json'],
    ['Keep/Keep/c.json', 'c.json'],
    ['Takeout/Keep/', undefined],
    ['Takeout/keep/a.json', undefined],
    ['Takeout/Drive/a.json', undefined],
    ['Keep', undefined],
    ['x/Keep', undefined],
  ])('reads %j as %j', (name, relative) => {
    expect(keepPath(name)).toBe(relative);
  });

  it('lists note files straight inside the folder, without the labels file', () => {
    const view = new Map(
      ['a.json', 'Labels.json', 'sub/b.json', 'c.JSON', 'd.jpg'].map((path) => [
        path,
        new Uint8Array(),
      ]),
    );
    expect(noteFiles(view)).toEqual(['a.json']);
  });

  it.each([
    ['ratio-bomb.zip', /bomb\.json would unpack to over 200 times its size/],
    ['overlap-bomb.zip', /would unpack to more than 1 GB/],
  ])('refuses %s from its directory before inflating anything', (name, message) => {
    const bytes = new Uint8Array(readFileSync(join(FIXTURES, name)));
    expect(() => archiveView(bytes)).toThrow(message);
  });

  it('never inflates what lies outside the Keep folders', () => {
    // Eight megabytes of zeros outside Keep would be refused if they were looked at.
    const view = archiveView(
      zipSync({
        'Takeout/Drive/zeros.bin': new Uint8Array(8 << 20),
        'Takeout/Keep/a.json': new Uint8Array(2),
      }),
    );
    expect([...view.keys()]).toEqual(['a.json']);
  });
});

describe('keep values', () => {
  it.each([
    ['CERULEAN', 'darkblue'],
    ['GRAY', 'grey'],
    ['RED', 'red'],
    ['VIOLET', 'default'],
    ['constructor', 'default'],
    [undefined, 'default'],
    [7, 'default'],
  ])('colour %j is %j', (keep, colour) => {
    expect(colourOf(keep)).toBe(colour);
  });

  it.each<[unknown, number | undefined]>([
    [1700000000123456, 1700000000123],
    ['1700000000123456', 1700000000123],
    [0, undefined],
    ['', undefined],
    ['soon', undefined],
    [null, undefined],
    [true, undefined],
    [1e30, undefined],
  ])('time %j is %j', (value, ms) => {
    expect(keepTime(value)).toBe(ms);
  });
});

describe('importKeep on the corpus', () => {
  /** Every file of the corpus: how many notes it gives, or the refusal of the whole file. */
  const OUTCOMES: Record<string, number | RegExp> = {
    'duplicate-titles.zip': 2,
    'localised-no-keep.zip': /^No Keep notes found in that zip/,
    'localised-takeout.zip': 2,
    'missing-attachment.zip': 1,
    'no-keep-folder.zip': /^No Keep notes found in that zip/,
    'non-utf8-names.zip': 3,
    'not-a-zip.zip': /^That file isn't a zip that can be read/,
    'odd-json.zip': 2,
    'overlap-bomb.zip': /more than 1 GB/,
    'ratio-bomb.zip': /zip bomb/,
    'takeout.zip': 3,
    'top-level-keep.zip': 1,
    'traversal.zip': 2,
    'truncated.zip': /^That file isn't a zip that can be read/,
  };

  it('has an outcome for every file of the corpus', () => {
    const files = readdirSync(FIXTURES).filter((name) => name.endsWith('.zip'));
    expect(files.sort()).toEqual(Object.keys(OUTCOMES).sort());
  });

  it.each(Object.entries(OUTCOMES))('reads %s to its outcome', async (name, outcome) => {
    if (typeof outcome === 'number') {
      expect((await importKeep(fixture(name), null)).imported).toBe(outcome);
      expect(noteMap.size).toBe(outcome);
    } else {
      await expect(importKeep(fixture(name), null)).rejects.toThrow(outcome);
      expect(noteMap.size).toBe(0);
    }
  });

  it('imports a Takeout archive with its colours, labels, states, times, files and links', async () => {
    const progress: [number, number, string][] = [];
    const result = await importKeep(fixture('takeout.zip'), null, (...call) => progress.push(call));
    expect(result).toEqual({ imported: 3, skipped: [], files: 3 });
    expect(progress).toEqual([
      [1, 3, 'Shopping'],
      [2, 3, 'Holiday'],
      [3, 3, 'Old idea.json'],
    ]);

    const shopping = byTitle('Shopping');
    expect(fieldValue(shopping.f, 'kind')).toBe('list');
    expect(fieldValue(shopping.f, 'colour')).toBe('darkblue');
    expect(fieldValue(shopping.u, 'pinned')).toBe(true);
    expect(fieldValue(shopping.u, 'tags')).toEqual(['Home']);
    expect(shopping.created).toBe(1700000000123);
    expect(shopping.edited).toBe(Date.parse('2024-02-01T10:00:00.000Z'));
    expect(itemsOf(shopping)).toEqual([
      { text: 'Milk', checked: false, indent: 0 },
      { text: 'Eggs', checked: true, indent: 0 },
    ]);
    expect(bodyOf(shopping)).toBe('{"type":"doc","content":[]}');

    const holiday = byTitle('Holiday');
    expect(fieldValue(holiday.f, 'kind')).toBe('note');
    expect(fieldValue(holiday.f, 'colour')).toBe('grey');
    expect(fieldValue(holiday.u, 'archived')).toBe(true);
    expect(holiday.edited).toBe(holiday.created);
    const body = bodyOf(holiday);
    expect(body).toContain('"text":"Line <three> & more"');
    expect(body).toContain('{"type":"paragraph"},');
    // Listed as .jpg but stored as .jpeg, and the other way round.
    expect(filesOf(holiday.id).map((file) => [file.name, file.mime])).toEqual([
      ['beach.jpg', 'image/jpeg'],
      ['map.jpeg', 'image/jpeg'],
      ['ticket.pdf', 'application/octet-stream'],
    ]);
    expect(body.match(/"type":"attachment"/g)).toHaveLength(3);
    expect(body).toContain('"text":"The hotel"');
    expect(body).toContain('"text":"https://example.test/plain"');
    expect(body).not.toContain('javascript:');
    expect(body).not.toContain('No address');

    const idea = byTitle('');
    expect(fieldValue(idea.f, 'binned')).toBe(true);
    expect(fieldValue(idea.f, 'colour')).toBe('default');
    expect(idea.created).toBe(Date.parse('2023-05-05T05:05:05.000Z'));
    expect(bodyOf(idea)).toContain('"text":"Bold","marks":[{"type":"bold"}]');
    expect(bodyOf(idea)).not.toMatch(/onerror|script|ignored because/);
  });

  it.each([
    ['top-level-keep.zip', ['At the top']],
    ['localised-takeout.zip', ['Заметка', 'メモ']],
    ['duplicate-titles.zip', ['Plan', 'Plan']],
    ['non-utf8-names.zip', ['Café', 'Notiz', 'Broken name']],
  ])('imports %s', async (name, titles) => {
    const result = await importKeep(fixture(name), null);
    expect(result.skipped).toEqual([]);
    expect(notes().map(titleOf)).toEqual(titles);
  });

  it('finds attachments under names that are UTF-8 without the flag saying so', async () => {
    const result = await importKeep(fixture('non-utf8-names.zip'), null);
    expect(result.files).toBe(1);
    expect(filesOf(byTitle('Café').id).map((file) => file.name)).toEqual(['Café.png']);
  });

  it.each(['no-keep-folder.zip', 'localised-no-keep.zip'])(
    'fails %s with the message that says where to get one',
    async (name) => {
      await expect(importKeep(fixture(name), null)).rejects.toThrow(NO_NOTES);
      expect(noteMap.size).toBe(0);
    },
  );

  it.each(['not-a-zip.zip', 'truncated.zip'])(
    'fails %s as a zip that cannot be read',
    async (name) => {
      await expect(importKeep(fixture(name), null)).rejects.toThrow(
        /^That file isn't a zip that can be read/,
      );
      expect(noteMap.size).toBe(0);
    },
  );

  it.each([
    ['ratio-bomb.zip', /zip bomb/],
    ['overlap-bomb.zip', /more than 1 GB/],
  ])('refuses %s and makes nothing', async (name, message) => {
    await expect(importKeep(fixture(name), null)).rejects.toThrow(message);
    expect(noteMap.size).toBe(0);
  });

  it('reads nothing outside the Keep folder, whatever the entry names say', async () => {
    const result = await importKeep(fixture('traversal.zip'), null);
    expect(notes().map(titleOf).sort()).toEqual(['Absolute path', 'Dot-dot folder above Keep']);
    expect(result.skipped).toEqual([
      "Dot-dot folder above Keep: a file (../../../etc/passwd) wasn't in the zip",
    ]);
    expect(storedFiles.size).toBe(0);
  });

  it('names what it passes over and survives values of the wrong type', async () => {
    const result = await importKeep(fixture('odd-json.zip'), null);
    expect(result.skipped).toEqual([
      'broken.json: not a Keep note',
      'bad-utf8.json: not a Keep note',
      "12345: a file () wasn't in the zip",
    ]);
    expect(result.imported).toBe(2);
    const odd = byTitle('12345');
    expect(fieldValue(odd.f, 'kind')).toBe('note');
    expect(fieldValue(odd.u, 'tags')).toEqual(['7']);
    expect(fieldValue(odd.u, 'pinned')).toBe(false);
    expect(fieldValue(odd.f, 'colour')).toBe('default');
    expect(Date.now() - odd.created).toBeLessThan(60_000);
    expect(odd.edited).toBe(odd.created);
    expect(fieldValue(byTitle('Proto').f, 'colour')).toBe('default');
    expect(({} as Record<string, unknown>)['polluted']).toBeUndefined();
  });

  it('imports a note whose attachment is missing and names the file', async () => {
    const result = await importKeep(fixture('missing-attachment.zip'), null);
    expect(result).toEqual({
      imported: 1,
      skipped: ["Photo note.json: a file (gone.jpg) wasn't in the zip"],
      files: 1,
    });
  });
});

describe('importKeep', () => {
  it('puts the notes into the chosen notebook', async () => {
    await importKeep(
      zipOf({ 'Keep/a.json': '{"title":"a"}', 'Keep/b.json': '{"textContent":"b"}' }),
      'nb-1',
    );
    expect(notes().map((note) => fieldValue(note.f, 'notebook'))).toEqual(['nb-1', 'nb-1']);
  });

  it('counts files passed over in its progress and yields at every twentieth position', async () => {
    const entries: Record<string, string> = { 'Keep/0-broken.json': '{' };
    for (let i = 1; i < 21; i++)
      entries[`Keep/${String(i).padStart(2, '0')}.json`] = JSON.stringify({ title: `n${i}` });
    const events: string[] = [];
    recordYields(events);
    const result = await importKeep(zipOf(entries), null, (i, total) => {
      expect(total).toBe(21);
      events.push(`${i}`);
    });
    expect(result.imported).toBe(20);
    expect(events).toEqual([...Array.from({ length: 19 }, (_, i) => `${i + 2}`), 'yield', '21']);
  });

  it('ends the whole import at an error while making a note; the notes made before stay', async () => {
    const files = await import('../testing/fakeFiles');
    const add = vi
      .spyOn(files.fakeFilesModule, 'addFile')
      .mockRejectedValueOnce(new Error('The disk is full.'));
    const zip = zipOf({
      'Keep/1.json': '{"title":"first"}',
      'Keep/2.json':
        '{"title":"second","attachments":[{"filePath":"x.png","mimetype":"image/png"}]}',
      'Keep/3.json': '{"title":"third"}',
      'Keep/x.png': 'png',
    });
    await expect(importKeep(zip, null)).rejects.toThrow('The disk is full.');
    add.mockRestore();
    // The note being made keeps its title; the one after it is never made.
    expect(notes().map(titleOf)).toEqual(['first', 'second']);
  });
});
