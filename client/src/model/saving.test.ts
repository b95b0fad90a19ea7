import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as store from '../store/notesStore';
import { noteMap } from '../store/workingSet';
import { onNotesChanged, type ChangeNotice } from './changes';
import { createNote } from './create';
import { deleteNoteLocally } from './deleteNote';
import { onLocalChange } from './localChange';
import type { NoteRecord } from './records';
import { cancelSave, flushSaves, saveNote, scheduledSaves } from './saving';
import { setNoteField } from './setters';

vi.mock('../store/notesStore', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../store/notesStore')>();
  return { ...actual, putNote: vi.fn(actual.putNote), putNotes: vi.fn(actual.putNotes) };
});

const putNote = vi.mocked(store.putNote);
const putNotes = vi.mocked(store.putNotes);
let accounts = 0;

/** Waits for every write started so far, failed ones included. */
async function writesDone(): Promise<void> {
  await Promise.allSettled(
    [...putNote.mock.results, ...putNotes.mock.results].map((result) => result.value),
  );
}

/** The ids of each write made so far, one list per transaction. */
function transactions(): string[][] {
  const writes: [number, string[]][] = [
    ...putNote.mock.calls.map(([note], i) => [putNote.mock.invocationCallOrder[i]!, [note.id]]),
    ...putNotes.mock.calls.map(([notes], i) => [
      putNotes.mock.invocationCallOrder[i]!,
      notes.map((note) => note.id),
    ]),
  ] as [number, string[]][];
  return writes.sort((a, b) => a[0] - b[0]).map(([, ids]) => ids);
}

async function stored(id: string): Promise<NoteRecord | undefined> {
  await store.loadAll();
  return noteMap.get(id);
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  accounts += 1;
  await store.openStore(`saving-${accounts}`);
});

afterEach(async () => {
  await flushSaves().catch(() => undefined);
  vi.runAllTimers();
  await writesDone();
  noteMap.clear();
  putNote.mockClear();
  putNotes.mockClear();
  onLocalChange(() => undefined);
  vi.useRealTimers();
});

describe('debounced saving', () => {
  it('writes the record 250 ms after its last change', async () => {
    const note = createNote();
    vi.advanceTimersByTime(249);
    expect(putNote).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    await writesDone();
    expect(putNote).toHaveBeenCalledTimes(1);
    const id = note.id;
    setNoteField(note, 'colour', 'sage');
    vi.advanceTimersByTime(250);
    await writesDone();
    expect((await stored(id))?.f['colour']?.v).toBe('sage');
  });

  it('writes at least once a second while changes keep coming, then after 250 ms of quiet', async () => {
    // The record is one object throughout: what each write carried is taken as it starts.
    const written: unknown[] = [];
    const put = putNote.getMockImplementation()!;
    putNote.mockImplementation((record) => {
      written.push(record.f['colour']?.v);
      return put(record);
    });
    const note = createNote();
    setNoteField(note, 'colour', 'c0');
    const writtenColours = async (): Promise<unknown[]> => {
      await writesDone();
      return written;
    };
    // A change every 100 ms, as when someone types without pause: the quiet time never comes.
    for (let step = 1; step <= 25; step += 1) {
      vi.advanceTimersByTime(100);
      setNoteField(note, 'colour', `c${step}`);
      if (step === 9) expect(await writtenColours()).toEqual([]);
      if (step === 10) expect(await writtenColours()).toEqual(['c9']);
      if (step === 20) expect(await writtenColours()).toEqual(['c9', 'c19']);
    }
    // Each write's wait counts from the first change after the one before.
    expect(await writtenColours()).toEqual(['c9', 'c19']);
    vi.advanceTimersByTime(249);
    expect(await writtenColours()).toEqual(['c9', 'c19']);
    vi.advanceTimersByTime(1);
    expect(await writtenColours()).toEqual(['c9', 'c19', 'c25']);
    expect((await stored(note.id))?.f['colour']?.v).toBe('c25');
    putNote.mockImplementation(put);
  });

  it('does not write back a note deleted while its save is scheduled', async () => {
    const note = createNote();
    vi.advanceTimersByTime(250);
    await writesDone();
    setNoteField(note, 'colour', 'sage');
    await deleteNoteLocally(note.id);
    vi.advanceTimersByTime(1000);
    await writesDone();
    expect(putNote).toHaveBeenCalledTimes(1);
    expect(await stored(note.id)).toBeUndefined();
  });

  it('does not write a record that the working set no longer holds', async () => {
    const note = createNote();
    const replacement = { ...note, edited: 1 };
    noteMap.set(note.id, replacement);
    vi.advanceTimersByTime(250);
    await writesDone();
    expect(putNote).not.toHaveBeenCalled();
  });

  it('ignores a failed write and keeps the change in memory', async () => {
    const note = createNote();
    await store.deleteStore(`saving-${accounts}`);
    vi.advanceTimersByTime(250);
    await writesDone();
    expect(putNote).toHaveBeenCalledTimes(1);
    await expect(putNote.mock.results[0]!.value).rejects.toThrow("isn't open");
    expect(noteMap.get(note.id)).toBe(note);
  });
});

describe('saves that fall due together', () => {
  it('writes the notes scheduled together in one transaction, and no note early', async () => {
    const together = [createNote(), createNote(), createNote()];
    vi.advanceTimersByTime(100);
    const later = createNote();
    vi.advanceTimersByTime(150);
    await writesDone();
    expect(transactions()).toEqual([together.map((note) => note.id)]);
    vi.advanceTimersByTime(99);
    expect(transactions()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await writesDone();
    expect(transactions()).toEqual([together.map((note) => note.id), [later.id]]);
    for (const note of [...together, later]) expect(await stored(note.id)).toBeDefined();
    expect(scheduledSaves()).toBe(0);
  });

  it('takes along a note whose time has come while its own timer waits', async () => {
    const first = createNote();
    vi.advanceTimersByTime(100);
    const second = createNote();
    // A busy page: the clock runs ahead of the timers, so the first timer runs late, when the
    // second note has had its quiet time too.
    vi.setSystemTime(Date.now() + 200);
    vi.advanceTimersByTime(150);
    await writesDone();
    expect(transactions()).toEqual([[first.id, second.id]]);
    expect(scheduledSaves()).toBe(0);
    vi.advanceTimersByTime(1000);
    await writesDone();
    expect(transactions()).toHaveLength(1);
  });

  it.each([
    ['deleted', (note: NoteRecord) => void deleteNoteLocally(note.id)],
    ['replaced', (note: NoteRecord) => void noteMap.set(note.id, { ...note, edited: 1 })],
    ['cancelled', (note: NoteRecord) => cancelSave(note.id)],
  ])('leaves out a note %s meanwhile and writes the others', async (_, change) => {
    const [kept, dropped, alsoKept] = [createNote(), createNote(), createNote()];
    change(dropped!);
    vi.advanceTimersByTime(250);
    await writesDone();
    expect(transactions().flat()).toEqual([kept!.id, alsoKept!.id]);
    expect(await stored(kept!.id)).toBeDefined();
  });

  it('postpones a note changed again, without holding back the others', async () => {
    const [changed, other] = [createNote(), createNote()];
    vi.advanceTimersByTime(200);
    setNoteField(changed!, 'colour', 'sage');
    vi.advanceTimersByTime(50);
    await writesDone();
    expect(transactions()).toEqual([[other!.id]]);
    vi.advanceTimersByTime(200);
    await writesDone();
    expect(transactions()).toEqual([[other!.id], [changed!.id]]);
    expect((await stored(changed!.id))?.f['colour']?.v).toBe('sage');
  });

  it('ignores a failed write of several notes and keeps them changed in memory', async () => {
    const notes = [createNote(), createNote()];
    await store.deleteStore(`saving-${accounts}`);
    vi.advanceTimersByTime(250);
    await writesDone();
    expect(putNotes).toHaveBeenCalledTimes(1);
    await expect(putNotes.mock.results[0]!.value).rejects.toThrow("isn't open");
    for (const note of notes) expect(noteMap.get(note.id)).toBe(note);
    expect(scheduledSaves()).toBe(0);
  });
});

describe('flushSaves', () => {
  it('writes the current record of every scheduled note at once and leaves no timer', async () => {
    const first = createNote();
    const second = createNote();
    // The sync engine may replace a record meanwhile: the flush writes what the map holds now.
    const newer = { ...second, edited: 12345 };
    noteMap.set(second.id, newer);
    await flushSaves();
    expect(putNote.mock.calls.map(([written]) => written)).toEqual([first, newer]);
    expect(scheduledSaves()).toBe(0);
    vi.advanceTimersByTime(1000);
    expect(putNote).toHaveBeenCalledTimes(2);
    expect((await stored(second.id))?.edited).toBe(12345);
  });

  it('keeps a save scheduled while the flush waits', async () => {
    const first = createNote();
    const second = createNote();
    putNote.mockImplementationOnce(async (note) => {
      // A change lands while the first write is under way.
      setNoteField(first, 'colour', 'late');
      await store.putNote(note);
    });
    await flushSaves();
    expect(scheduledSaves()).toBe(1);
    vi.advanceTimersByTime(250);
    await writesDone();
    expect((await stored(first.id))?.f['colour']?.v).toBe('late');
    expect(await stored(second.id)).toBeDefined();
  });

  it('ends with a failed write and keeps that note and the ones not reached scheduled', async () => {
    const notes = [createNote(), createNote(), createNote()];
    await store.deleteStore(`saving-${accounts}`);
    await expect(flushSaves()).rejects.toThrow("The notes store isn't open.");
    expect(putNote).toHaveBeenCalledTimes(1);
    expect(scheduledSaves()).toBe(3);
    await store.openStore(`saving-${accounts}`);
    await flushSaves();
    for (const note of notes) expect(await stored(note.id)).toBeDefined();
  });

  it('skips a note deleted since its save was scheduled', async () => {
    const note = createNote();
    noteMap.delete(note.id);
    saveNote(note);
    await flushSaves();
    expect(putNote).not.toHaveBeenCalled();
  });
});

describe('deleteNoteLocally', () => {
  let notices: ChangeNotice[];
  let stop: () => void;
  beforeEach(() => {
    notices = [];
    stop = onNotesChanged((change) => notices.push(change));
  });
  afterEach(() => stop());

  it('removes the note and its files here, announces everything, and asks for no sync', async () => {
    const note = createNote();
    const other = createNote();
    await flushSaves();
    await store.putFile({
      id: 'f1',
      noteId: note.id,
      name: 'a',
      mime: '',
      size: 0,
      uploaded: true,
      created: 0,
    });
    await store.putFile({
      id: 'f2',
      noteId: other.id,
      name: 'b',
      mime: '',
      size: 0,
      uploaded: true,
      created: 0,
    });
    vi.runAllTimers();
    notices = [];
    let localChanges = 0;
    onLocalChange(() => (localChanges += 1));
    const deleting = deleteNoteLocally(note.id);
    expect(noteMap.has(note.id)).toBe(false);
    await deleting;
    vi.runAllTimers();
    expect(notices).toEqual([{ all: true }]);
    expect(localChanges).toBe(0);
    expect((await store.allFiles()).map((file) => file.id)).toEqual(['f2']);
    expect(await stored(note.id)).toBeUndefined();
  });

  it('fails with the store’s error after the note has left the map, keeping files, telling the views it left', async () => {
    const note = createNote();
    await flushSaves();
    await store.putFile({
      id: 'f1',
      noteId: note.id,
      name: 'a',
      mime: '',
      size: 0,
      uploaded: true,
      created: 0,
    });
    vi.runAllTimers();
    notices = [];
    await store.deleteStore('unused');
    await expect(deleteNoteLocally(note.id)).rejects.toThrow("The notes store isn't open.");
    expect(noteMap.has(note.id)).toBe(false);
    vi.runAllTimers();
    // What the views show and count must not hold a note the working set no longer does.
    expect(notices).toEqual([{ all: true }]);
    await store.openStore(`saving-${accounts}`);
    expect((await store.allFiles()).map((file) => file.id)).toEqual(['f1']);
  });
});
