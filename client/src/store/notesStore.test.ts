// Node's own Blob, which structured cloning keeps whole as a web view does (the DOM stand-in's
// Blob is a plain class that cloning flattens).
// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import type { NoteRecord, NotebookRecord } from '../model/records';
import type { FileRecord } from './fileRecord';
import {
  allFiles,
  beginPutNotes,
  databaseName,
  deleteStore,
  getFile,
  kvGet,
  kvPut,
  loadAll,
  openStore,
  putFile,
  putNote,
  putNotebook,
  putNotes,
  removeFilesOfNote,
  removeNote,
  removeNotebook,
} from './notesStore';
import { noteMap, notebookMap } from './workingSet';

let accounts = 0;
/** A fresh account per test: the in-memory IndexedDB lives for the whole file. */
function newAccount(): string {
  accounts += 1;
  return `user-${accounts}`;
}

function note(id: string, extra: Partial<NoteRecord> = {}): NoteRecord {
  return {
    id,
    owner: 'me',
    role: 'owner',
    created: 1,
    edited: 2,
    f: { kind: { v: 'note', t: 1 } },
    u: { tags: { v: ['a'], t: 1 } },
    pf: {},
    pu: {},
    state: new Uint8Array([0, 0]),
    acked: new Uint8Array([0]),
    dirty: 0,
    preview: { title: id, text: '', items: [], files: [], search: id },
    people: [],
    bytes: 0,
    known: true,
    ...extra,
  };
}

function notebook(id: string): NotebookRecord {
  return {
    id,
    owner: 'me',
    role: 'owner',
    f: { name: { v: id, t: 1 } },
    pf: {},
    people: [],
    known: true,
  };
}

function file(id: string, noteId: string, blob?: Blob): FileRecord {
  return {
    id,
    noteId,
    name: `${id}.txt`,
    mime: 'text/plain',
    size: 3,
    blob,
    uploaded: false,
    created: 5,
  };
}

afterEach(async () => {
  await deleteStore('unused');
  noteMap.clear();
  notebookMap.clear();
});

describe('a store that is not open', () => {
  const operations: [string, () => Promise<unknown>][] = [
    ['loadAll', () => loadAll()],
    ['putNote', () => putNote(note('n'))],
    ['removeNote', () => removeNote('n')],
    ['putNotebook', () => putNotebook(notebook('b'))],
    ['removeNotebook', () => removeNotebook('b')],
    ['getFile', () => getFile('f')],
    ['putFile', () => putFile(file('f', 'n'))],
    ['allFiles', () => allFiles()],
    ['removeFilesOfNote', () => removeFilesOfNote('n')],
    ['kvGet', () => kvGet('cursor')],
    ['kvPut', () => kvPut('cursor', '1')],
  ];

  it.each(operations)('%s fails before openStore', async (_name, operation) => {
    await expect(operation()).rejects.toThrow("The notes store isn't open.");
  });

  it.each(operations)('%s fails after deleteStore', async (_name, operation) => {
    const sub = newAccount();
    await openStore(sub);
    await deleteStore(sub);
    await expect(operation()).rejects.toThrow("The notes store isn't open.");
  });
});

describe('openStore', () => {
  it('makes a new database with four empty stores and the files index', async () => {
    const sub = newAccount();
    const db = await openStore(sub);
    expect(db.name).toBe(`marlix-notes-${sub}`);
    expect(db.version).toBe(1);
    expect([...db.objectStoreNames].sort()).toEqual(['files', 'kv', 'notebooks', 'notes']);
    const tx = db.transaction(['files', 'kv', 'notes']);
    expect(tx.objectStore('files').index('byNote').keyPath).toBe('noteId');
    expect(tx.objectStore('files').index('byNote').unique).toBe(false);
    expect(tx.objectStore('kv').keyPath).toBeNull();
    expect(tx.objectStore('notes').keyPath).toBe('id');
    noteMap.set('stale', note('stale'));
    await loadAll();
    expect(noteMap.size).toBe(0);
    expect(notebookMap.size).toBe(0);
    expect(await kvGet('cursor')).toBeUndefined();
  });

  it('switches accounts: later operations reach only the second database', async () => {
    const first = newAccount();
    const second = newAccount();
    const firstDb = await openStore(first);
    await putNote(note('of-first'));
    await openStore(second);
    await putNote(note('of-second'));
    await loadAll();
    expect([...noteMap.keys()]).toEqual(['of-second']);
    // The first handle is closed: using it throws.
    expect(() => firstDb.transaction('notes')).toThrow();
    await openStore(first);
    await loadAll();
    expect([...noteMap.keys()]).toEqual(['of-first']);
  });

  it('passes a failed open to the caller and leaves no usable database', async () => {
    const sub = newAccount();
    await openStore(sub);
    // A database already at a higher version cannot be opened at version 1.
    const other = newAccount();
    await new Promise<void>((resolve, reject) => {
      const request = indexedDB.open(databaseName(other), 2);
      request.onsuccess = () => {
        request.result.close();
        resolve();
      };
      request.onerror = () => reject(request.error);
    });
    await expect(openStore(other)).rejects.toBeTruthy();
    await expect(kvGet('cursor')).rejects.toThrow("The notes store isn't open.");
  });
});

describe('records', () => {
  it('loadAll replaces the maps with exactly the stored records, in ascending id order', async () => {
    await openStore(newAccount());
    for (const id of ['c', 'a', 'b']) await putNote(note(id));
    for (const id of ['z', 'x']) await putNotebook(notebook(id));
    await removeNote('b');
    noteMap.set('only-in-memory', note('only-in-memory'));
    await loadAll();
    expect([...noteMap.keys()]).toEqual(['a', 'c']);
    expect([...notebookMap.keys()]).toEqual(['x', 'z']);
    await removeNotebook('x');
    await loadAll();
    expect([...notebookMap.keys()]).toEqual(['z']);
  });

  it('loadAll reads every note once, whatever its id, in ascending id order', async () => {
    await openStore(newAccount());
    // Ids on and around the places where the notes are read in parts, UUIDs and others.
    const ids = [
      '',
      '0',
      '1ffffff',
      '2',
      '2000',
      '7f',
      '8',
      '9e4c2b1a-0000-4000-8000-000000000000',
      'a',
      'Apple',
      'c',
      'dz',
      'e',
      'e0',
      'f',
      'ffffffff-ffff-4fff-bfff-ffffffffffff',
      'g',
      'z',
      '~',
      'é',
      '😀',
    ];
    for (const id of [...ids].reverse()) await putNote(note(id));
    await loadAll();
    expect([...noteMap.keys()]).toEqual([...ids].sort());
  });

  it.each<[string, () => Promise<void>]>([
    ['kvPut', () => kvPut('cursor', '9')],
    [
      'putNotes with a value beside the notes',
      () => putNotes([note('n')], { key: 'cursor', value: '9' }),
    ],
  ])('reads back a value that %s wrote into a new database', async (_case, write) => {
    await openStore(newAccount());
    expect(await kvGet('cursor')).toBeUndefined();
    await write();
    expect(await kvGet('cursor')).toBe('9');
  });

  it('reads back after reopening what was written, byte arrays and Blobs included', async () => {
    const sub = newAccount();
    await openStore(sub);
    const written = note('n1', {
      state: new Uint8Array([1, 2, 3, 250]),
      acked: new Uint8Array([1, 5, 172, 2]),
      people: [{ sub: 's', name: 'Ann', email: 'a@b.c', role: 'editor', me: false }],
    });
    await putNote(written);
    await putFile(file('f1', 'n1', new Blob(['abc'], { type: 'text/plain' })));
    await kvPut('cursor', '42');
    await openStore(newAccount());
    await openStore(sub);
    await loadAll();
    const read = noteMap.get('n1')!;
    expect(read).toEqual(written);
    expect(read.state).toBeInstanceOf(Uint8Array);
    expect([...read.state]).toEqual([1, 2, 3, 250]);
    const stored = await getFile('f1');
    expect(stored?.blob).toBeInstanceOf(Blob);
    expect(await stored!.blob!.text()).toBe('abc');
    expect(stored!.blob!.type).toBe('text/plain');
    expect(await kvGet('cursor')).toBe('42');
    expect(await getFile('missing')).toBeUndefined();
  });

  it.each([
    ['the first', 0],
    ['a middle', 150],
    ['the last', 299],
  ])('stores none of the notes when %s record of a write cannot be copied', async (_case, bad) => {
    await openStore(newAccount());
    await putNotes([note('kept')], { key: 'cursor', value: 'before' });
    const notes = Array.from({ length: 300 }, (_, i) =>
      note(`n${i}`, i === bad ? { preview: (() => 'not cloneable') as never } : {}),
    );
    await expect(putNotes(notes, { key: 'cursor', value: 'after' })).rejects.toThrow(/clone/i);
    await loadAll();
    expect([...noteMap.keys()]).toEqual(['kept']);
    expect(await kvGet('cursor')).toBe('before');
  });

  it('keeps the bytes a note was given while its write was being committed', async () => {
    await openStore(newAccount());
    const written = note('n1', { state: new Uint8Array([1, 2]), acked: new Uint8Array([3]) });
    const write = await beginPutNotes([written, note('n2')]);
    written.state = new Uint8Array([4, 5, 6]);
    await write.committed;
    expect([...written.state]).toEqual([4, 5, 6]);
    expect([...written.acked]).toEqual([3]);
    await loadAll();
    expect([...noteMap.get('n1')!.state]).toEqual([1, 2]);
  });

  it('removeFilesOfNote deletes only that note’s files, and nothing for a note without any', async () => {
    await openStore(newAccount());
    await putFile(file('f1', 'n1'));
    await putFile(file('f2', 'n1'));
    await putFile(file('f3', 'n2'));
    await removeFilesOfNote('no-such-note');
    expect((await allFiles()).map((f) => f.id)).toEqual(['f1', 'f2', 'f3']);
    await removeFilesOfNote('n1');
    expect((await allFiles()).map((f) => f.id)).toEqual(['f3']);
  });
});

describe('deleteStore', () => {
  it('deletes the account’s database', async () => {
    const sub = newAccount();
    await openStore(sub);
    await putNote(note('n'));
    await deleteStore(sub);
    await openStore(sub);
    await loadAll();
    expect(noteMap.size).toBe(0);
  });

  it('completes when another connection blocks the deletion, which ends once it closes', async () => {
    const sub = newAccount();
    await openStore(sub);
    await putNote(note('n'));
    // Another tab's connection, open until the test closes it.
    const other = await new Promise<IDBDatabase>((resolve) => {
      const request = indexedDB.open(databaseName(sub), 1);
      request.onsuccess = () => resolve(request.result);
    });
    await deleteStore(sub);
    expect(other.objectStoreNames.contains('notes')).toBe(true);
    other.close();
    // Requests run in order, so this open waits for the deletion: it finds no database.
    const created = await new Promise<boolean>((resolve, reject) => {
      let upgraded = false;
      const request = indexedDB.open(databaseName(sub));
      request.onupgradeneeded = (event) => {
        upgraded = event.oldVersion === 0;
      };
      request.onsuccess = () => {
        request.result.close();
        resolve(upgraded);
      };
      request.onerror = () => reject(request.error);
    });
    expect(created).toBe(true);
  });

  it('completes without an open database', async () => {
    await expect(deleteStore(newAccount())).resolves.toBeUndefined();
  });
});
