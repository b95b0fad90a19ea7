// Node's own Blob, which structured cloning keeps whole as a web view does.
// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createNote } from '../model/create';
import type { FileRecord } from '../store/fileRecord';
import { allFiles, getFile, putFile } from '../store/notesStore';
import { RETRY_MS, runSync } from './engine/run';
import { syncStatus } from './engine/status';
import { settle, syncedNote, useFreshClient } from './testing/fixture';
import { fakeService, json } from './testing/fakeService';

useFreshClient();

async function addFile(noteId: string, extra: Partial<FileRecord> = {}): Promise<FileRecord> {
  const file: FileRecord = {
    id: crypto.randomUUID(),
    noteId,
    name: 'Plan & budget.pdf',
    mime: 'application/pdf',
    size: 3,
    blob: new Blob(['abc'], { type: 'application/pdf' }),
    uploaded: false,
    created: Date.now(),
    ...extra,
  };
  await putFile(file);
  return file;
}

describe('uploads', () => {
  it('sends each waiting file of a known note with its name and type', async () => {
    const note = syncedNote();
    const file = await addFile(note.id);
    const untyped = await addFile(note.id, { name: 'x', mime: '' });
    const service = fakeService();
    await runSync();
    const puts = service.requests.filter((r) => r.method === 'PUT');
    expect(puts.map((r) => [r.path, r.headers['Content-Type']]).sort()).toEqual(
      [
        [`/api/notes/${note.id}/files/${file.id}?name=Plan%20%26%20budget.pdf`, 'application/pdf'],
        [`/api/notes/${note.id}/files/${untyped.id}?name=x`, 'application/octet-stream'],
      ].sort(),
    );
    expect((await allFiles()).every((f) => f.uploaded)).toBe(true);
    // Uploaded files are not sent again.
    await runSync();
    expect(service.requests.filter((r) => r.method === 'PUT')).toHaveLength(2);
  });

  it.each<[string, Partial<FileRecord>]>([
    ['already uploaded', { uploaded: true }],
    ['without contents', { blob: undefined }],
    ['refused before', { failed: 'Too big.' }],
  ])('skips a file %s', async (_case, extra) => {
    const note = syncedNote();
    await addFile(note.id, extra);
    const service = fakeService();
    await runSync();
    expect(service.requests.some((r) => r.method === 'PUT')).toBe(false);
  });

  it('waits with the files of a note until the service has the note', async () => {
    const note = createNote();
    await addFile(note.id);
    await addFile('note-not-here');
    const uploads: string[] = [];
    fakeService({
      // The note is sent in this run's push, so its file goes in the same run.
      upload: (noteId) => {
        uploads.push(noteId);
        return null;
      },
    });
    await runSync();
    expect(uploads).toEqual([note.id]);
  });

  it('marks a file refused with 413 as failed for good, with the service’s text', async () => {
    const note = syncedNote();
    const file = await addFile(note.id);
    const service = fakeService({ upload: () => json(413, { error: 'That file is too big.' }) });
    await runSync();
    expect(syncStatus().status).toBe('synced');
    expect(await getFile(file.id)).toMatchObject({
      uploaded: false,
      failed: 'That file is too big.',
    });
    await runSync();
    expect(service.requests.filter((r) => r.method === 'PUT')).toHaveLength(1);
  });

  it('ends the run with an error on a 500 and tries the file again next run', async () => {
    const note = syncedNote();
    const file = await addFile(note.id);
    let answer = json(500, { error: 'Storage is down.' });
    const service = fakeService({ upload: () => answer });
    await runSync();
    expect(syncStatus()).toEqual({ status: 'error', detail: 'Storage is down.' });
    expect(await getFile(file.id)).toMatchObject({ uploaded: false });
    expect((await getFile(file.id))!.failed).toBeUndefined();
    answer = new Response(null, { status: 204 });
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    await settle();
    expect(service.requests.filter((r) => r.method === 'PUT')).toHaveLength(2);
    expect(await getFile(file.id)).toMatchObject({ uploaded: true });
  });

  it('does not refuse a file for good when the session has ended', async () => {
    const note = syncedNote();
    const file = await addFile(note.id);
    fakeService({ upload: () => json(401, { error: 'Signed out.' }) });
    await runSync();
    expect(syncStatus()).toEqual({ status: 'error', detail: 'signed-out' });
    expect((await getFile(file.id))!.failed).toBeUndefined();
  });
});
