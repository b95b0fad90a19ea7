import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { ApiError } from './apiError';
import { apiRequest, fetchFileBlob } from './apiRequest';
import { isOnline, setOnline } from './online';
import { fakeFetch, json } from './testing/fakeFetch';
import { setToken } from './token';

vi.mock('../buildSettings', () => ({ notesOrigin: 'https://notes.example.test', devLogin: false }));

beforeEach(() => {
  localStorage.clear();
  setOnline(true);
});
afterEach(() => {
  resetPlatform();
  vi.unstubAllGlobals();
});

describe('refusals', () => {
  test.each([
    {
      status: 400,
      body: json(400, { error: 'That name is too long.' }),
      message: 'That name is too long.',
    },
    { status: 401, body: json(401, { error: '' }), message: 'The server said 401.' },
    { status: 403, body: json(403, {}), message: 'The server said 403.' },
    { status: 404, body: json(404, { error: 42 }), message: 'The server said 404.' },
    { status: 409, body: json(409, ['error']), message: 'The server said 409.' },
    { status: 413, body: json(413, null), message: 'The server said 413.' },
    {
      status: 502,
      body: new Response('<html><body>Bad gateway</body></html>', {
        status: 502,
        headers: { 'Content-Type': 'text/html' },
      }),
      message: 'The server said 502.',
    },
    { status: 500, body: new Response(null, { status: 500 }), message: 'The server said 500.' },
    { status: 302, body: new Response('', { status: 302 }), message: 'The server said 302.' },
  ])('$status with its body gives "$message"', async ({ status, body, message }) => {
    fakeFetch(() => body);
    setOnline(false);
    const failure = await apiRequest('GET', '/api/me').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status, message });
    // Any answer at all means the service is reachable.
    expect(isOnline()).toBe(true);
  });
});

describe('answers', () => {
  test('JSON is parsed; anything else, an empty 204 included, comes back as a Blob', async () => {
    const answers = [
      json(200, { sub: 'dev' }),
      new Response(new Uint8Array([1, 2, 3]), { headers: { 'Content-Type': 'image/png' } }),
      new Response(null, { status: 204 }),
    ];
    fakeFetch(() => answers.shift()!);
    await expect(apiRequest('GET', '/api/me')).resolves.toEqual({ sub: 'dev' });
    const image = await apiRequest<Blob>('GET', '/api/x');
    expect(image).toBeInstanceOf(Blob);
    expect([...new Uint8Array(await image.arrayBuffer())]).toEqual([1, 2, 3]);
    const empty = await apiRequest<Blob>('DELETE', '/api/notes/n1');
    expect(empty).toBeInstanceOf(Blob);
    expect(empty.size).toBe(0);
  });

  test('a successful answer that claims JSON and is not fails with the parse error', async () => {
    fakeFetch(() => new Response('{oops', { headers: { 'Content-Type': 'application/json' } }));
    await expect(apiRequest('GET', '/api/me')).rejects.toBeInstanceOf(SyntaxError);
  });

  test('no answer: the same failure passes on and the client is offline', async () => {
    const failure = new TypeError('Failed to fetch');
    fakeFetch(() => Promise.reject(failure));
    await expect(apiRequest('POST', '/api/sync', { notes: [] })).rejects.toBe(failure);
    expect(isOnline()).toBe(false);
  });
});

describe('what is sent', () => {
  test.each([
    {
      name: 'no body',
      args: [] as unknown[],
      body: undefined,
      type: undefined,
    },
    {
      name: 'a JSON value',
      args: [{ role: 'viewer' }],
      body: '{"role":"viewer"}',
      type: 'application/json',
    },
    { name: 'a JSON null', args: [null], body: 'null', type: 'application/json' },
    {
      name: 'a Blob with a given type',
      args: [new Blob(['x'], { type: 'image/png' }), 'image/jpeg'],
      body: 'blob',
      type: 'image/jpeg',
    },
    {
      name: 'a Blob with its own type',
      args: [new Blob(['x'], { type: 'image/png' })],
      body: 'blob',
      type: 'image/png',
    },
    {
      name: 'an untyped Blob',
      args: [new Blob(['x'])],
      body: 'blob',
      type: 'application/octet-stream',
    },
  ])('$name', async ({ args, body, type }) => {
    const sent = fakeFetch(() => json(200, {}));
    await apiRequest('PUT', '/api/notes/n1', ...args);
    const request = sent[0]!;
    if (body === 'blob') expect(request.body).toBe(args[0]);
    else expect(request.body).toBe(body);
    expect(request.headers['Content-Type']).toBe(type);
  });

  test('web builds: relative path, cookies of the page, no Authorization', async () => {
    setToken('t-1');
    const sent = fakeFetch(() => json(200, {}));
    await apiRequest('GET', '/api/me');
    await fetchFileBlob('f1');
    for (const request of sent) {
      expect(request.credentials).toBe('same-origin');
      expect(request.headers).not.toHaveProperty('Authorization');
    }
    expect(sent.map((r) => r.url)).toEqual(['/api/me', '/api/files/f1']);
  });

  test('app builds: the server base, no cookies, the bearer token even when empty', async () => {
    installShell();
    localStorage.setItem('marlix-notes-server', 'http://127.0.0.1:8080/');
    const sent = fakeFetch(() => json(200, {}));
    await apiRequest('GET', '/api/me');
    setToken('t-1');
    await fetchFileBlob('f1');
    expect(sent).toMatchObject([
      {
        url: 'http://127.0.0.1:8080/api/me',
        credentials: 'omit',
        headers: { Authorization: 'Bearer ' },
      },
      {
        url: 'http://127.0.0.1:8080/api/files/f1',
        credentials: 'omit',
        headers: { Authorization: 'Bearer t-1' },
      },
    ]);
  });
});

describe('file downloads', () => {
  test('succeed with the bytes and leave the online flag alone', async () => {
    fakeFetch(() => new Response('abc', { headers: { 'Content-Type': 'application/json' } }));
    setOnline(false);
    const blob = await fetchFileBlob('f1');
    expect(await blob.text()).toBe('abc');
    expect(isOnline()).toBe(false);
  });

  test.each([404, 403, 500])('a %d refusal is "Couldn\'t fetch the file."', async (status) => {
    fakeFetch(() => json(status, { error: 'No such file.' }));
    await expect(fetchFileBlob('f1')).rejects.toMatchObject({
      status,
      message: "Couldn't fetch the file.",
    });
    expect(isOnline()).toBe(true);
  });

  test('no answer passes on unchanged and leaves the flag', async () => {
    const failure = new TypeError('Failed to fetch');
    fakeFetch(() => Promise.reject(failure));
    await expect(fetchFileBlob('f1')).rejects.toBe(failure);
    expect(isOnline()).toBe(true);
  });

  test("an id can't reach another path of the service", async () => {
    const sent = fakeFetch(() => new Response('x'));
    await fetchFileBlob('../sessions?x=1');
    expect(sent[0]!.url).toBe('/api/files/..%2Fsessions%3Fx%3D1');
  });
});
