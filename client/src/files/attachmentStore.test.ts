// Node's own Blob, which structured cloning keeps whole as a web view does.
// @vitest-environment node
import { resolveObjectURL } from 'node:buffer';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch } from '../account/testing/fakeFetch';
import type { FileRecord } from '../store';
import { getFile, openStore, putFile } from '../store';
import { settle, syncedNote, useFreshClient } from '../sync/testing/fixture';
import { deferred, fakeService } from '../sync/testing/fakeService';
import { addFile, fileBlob, fileUrl } from './attachmentStore';

useFreshClient();
afterEach(() => {
  vi.restoreAllMocks();
});

/** Answers each file download from `answer`; anything else is refused. */
function fakeFiles(answer: (id: string) => Response | Promise<Response>): string[] {
  const asked: string[] = [];
  fakeFetch((request) => {
    const file = /^\/api\/files\/([^/?]+)$/.exec(request.url);
    if (!file) return new Response(null, { status: 404 });
    asked.push(decodeURIComponent(file[1]!));
    return answer(decodeURIComponent(file[1]!));
  });
  return asked;
}

function picture(text = 'png-bytes'): Response {
  return new Response(text, { headers: { 'Content-Type': 'image/png' } });
}

/** The text behind an object URL (Node keeps its own registry of them). */
async function contentsAt(url: string | undefined): Promise<string | undefined> {
  expect(url).toMatch(/^blob:/);
  return resolveObjectURL(url!)?.text();
}

const offline = (): Promise<Response> => Promise.reject(new TypeError('Failed to fetch'));

describe('addFile', () => {
  it.each<[string, Blob, string | undefined, { name: string; mime: string }]>([
    [
      'a bare Blob',
      new Blob(['abc']),
      undefined,
      { name: 'file', mime: 'application/octet-stream' },
    ],
    [
      'a picked file',
      new File(['abc'], 'scan.pdf', { type: 'application/pdf' }),
      undefined,
      { name: 'scan.pdf', mime: 'application/pdf' },
    ],
    [
      'a file with a name passed',
      new File(['abc'], 'image.png', { type: 'image/png' }),
      'Pasted image.png',
      { name: 'Pasted image.png', mime: 'image/png' },
    ],
  ])('stores %s as a new upload of the note', async (_case, file, name, expected) => {
    const info = await addFile('n1', file, name);
    expect(info).toEqual({ id: expect.any(String), ...expected, size: 3 });
    const stored = await getFile(info.id);
    expect(stored).toMatchObject({ ...info, noteId: 'n1', uploaded: false });
    expect(stored).not.toHaveProperty('failed');
    expect(await stored!.blob!.text()).toBe('abc');
  });

  it('gives every file its own id', async () => {
    const a = await addFile('n1', new Blob(['a']));
    const b = await addFile('n1', new Blob(['a']));
    expect(a.id).not.toBe(b.id);
  });

  it('starts the upload half a second later', async () => {
    const note = syncedNote();
    const service = fakeService();
    const info = await addFile(note.id, new Blob(['abc'], { type: 'text/plain' }));
    await vi.advanceTimersByTimeAsync(499);
    expect(service.requests).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(service.calls()).toContain(`PUT /api/notes/${note.id}/files/${info.id}?name=file`);
  });

  it('fails without scheduling anything when the store cannot write', async () => {
    const service = fakeService();
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(() => {
      throw new DOMException('The disk is full.', 'QuotaExceededError');
    });
    await expect(addFile('n1', new Blob(['abc']))).rejects.toThrow('The disk is full.');
    await vi.advanceTimersByTimeAsync(2000);
    expect(service.requests).toEqual([]);
  });
});

describe('fileUrl', () => {
  it('answers a stored file from the store, the same URL every time, with no request', async () => {
    const asked = fakeFiles(() => picture());
    const info = await addFile('n1', new Blob(['abc'], { type: 'image/png' }));
    const url = await fileUrl(info.id);
    expect(url).toMatch(/^blob:/);
    expect(await fileUrl(info.id)).toBe(url);
    expect(asked).toEqual([]);
  });

  it('downloads a file once for callers that ask during the download', async () => {
    const held = deferred<Response>();
    const asked = fakeFiles(() => held.promise);
    const first = fileUrl('remote-1');
    const second = fileUrl('remote-1');
    await settle();
    held.resolve(picture());
    const urls = await Promise.all([first, second]);
    expect(await contentsAt(urls[0])).toBe('png-bytes');
    expect(urls[1]).toBe(urls[0]);
    expect(await fileUrl('remote-1')).toBe(urls[0]);
    expect(asked).toEqual(['remote-1']);
  });

  it('stores a download as uploaded, keeping what the earlier record knew', async () => {
    // The earlier record's type and size differ from the download's: the bytes tell those.
    await putFile({
      id: 'remote-2',
      noteId: 'n7',
      name: 'Beach.png',
      mime: 'application/octet-stream',
      size: 3,
      uploaded: true,
      created: 1,
    });
    fakeFiles(() => picture('new-bytes'));
    await fileUrl('remote-2');
    const stored = await getFile('remote-2');
    expect(stored).toMatchObject({
      noteId: 'n7',
      name: 'Beach.png',
      mime: 'image/png',
      size: 9,
      uploaded: true,
    });
    expect(await stored!.blob!.text()).toBe('new-bytes');
    // A file downloaded with no earlier record is kept under no note and no name.
    await fileUrl('remote-3');
    expect(await getFile('remote-3')).toMatchObject({ noteId: '', name: '', uploaded: true });
  });

  it.each<[string, () => Response | Promise<Response>]>([
    ['offline', offline],
    ['refused', () => new Response('{"error":"gone"}', { status: 404 })],
  ])('answers nothing when %s, and a later call downloads again', async (why, failing) => {
    const id = `remote-4-${why}`;
    let answer = failing;
    const asked = fakeFiles(() => answer());
    expect(await fileUrl(id)).toBeUndefined();
    expect(await getFile(id)).toBeUndefined();
    answer = () => picture();
    expect(await contentsAt(await fileUrl(id))).toBe('png-bytes');
    expect(asked).toEqual([id, id]);
  });

  it('still answers the downloaded contents when storing them fails', async () => {
    fakeFiles(() => picture('shown-anyway'));
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(() => {
      throw new DOMException('The disk is full.', 'QuotaExceededError');
    });
    expect(await contentsAt(await fileUrl('remote-5'))).toBe('shown-anyway');
  });

  it('answers nothing rather than failing when the store is not open', async () => {
    const asked = fakeFiles(() => picture());
    await openStore('files-closed-test').then((db) => db.close());
    expect(await fileUrl('remote-6')).toBeUndefined();
    expect(asked).toEqual([]);
  });
});

describe('fileBlob', () => {
  it('answers stored contents, or downloads and stores them', async () => {
    const asked = fakeFiles(() => picture('from-service'));
    const info = await addFile('n1', new Blob(['local']));
    expect(await (await fileBlob(info.id))!.text()).toBe('local');
    expect(await (await fileBlob('remote-7'))!.text()).toBe('from-service');
    const stored = (await getFile('remote-7')) as FileRecord;
    expect(stored).toMatchObject({ mime: 'image/png', size: 12, uploaded: true });
    expect(asked).toEqual(['remote-7']);
  });

  it.each<[string, () => void]>([
    ['the download fails', () => fakeFiles(offline)],
    [
      'the download cannot be stored',
      () => {
        fakeFiles(() => picture());
        vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(() => {
          throw new DOMException('The disk is full.', 'QuotaExceededError');
        });
      },
    ],
  ])('answers nothing when %s', async (_case, arrange) => {
    arrange();
    expect(await fileBlob('remote-8')).toBeUndefined();
  });

  it('shares no download: each call asks the service', async () => {
    const asked = fakeFiles(offline);
    await Promise.all([fileBlob('remote-9'), fileBlob('remote-9')]);
    expect(asked).toEqual(['remote-9', 'remote-9']);
  });
});
