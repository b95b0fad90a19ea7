/**
 * A stand-in notes service for the sync engine's tests: fetch is replaced by a router over the
 * four calls the engine makes. Each route answers a value (sent as JSON), a Response, or
 * throws for "no answer"; by default a push accepts everything, a pull has nothing new, a
 * note is unknown and an upload is taken.
 */
import { vi } from 'vitest';
import type { NoteEntry, PullPage, PushBody, PushReply } from '../wire';

export interface Request {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

type Answer<T> = T | Response | Promise<T | Response>;

export interface Routes {
  push: (body: PushBody) => Answer<PushReply>;
  pull: (since: string) => Answer<PullPage>;
  note: (id: string) => Answer<NoteEntry>;
  upload: (noteId: string, fileId: string, name: string, body: unknown) => Answer<null>;
}

export interface FakeService {
  routes: Routes;
  requests: Request[];
  /** The bodies of the pushes so far. */
  pushes(): PushBody[];
  /** The requests of one kind so far, as "METHOD path". */
  calls(): string[];
}

export function json(status: number, value: unknown): Response {
  return new Response(JSON.stringify(value), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
}

export function emptyPage(cursor: string): PullPage {
  return { notebooks: [], notes: [], gone: [], goneNotebooks: [], cursor };
}

function acceptAll(body: PushBody): PushReply {
  return { ok: [...body.notebooks.map((n) => n.id), ...body.notes.map((n) => n.id)], errors: [] };
}

/** Installs the stand-in; undo with `vi.unstubAllGlobals`. */
export function fakeService(routes: Partial<Routes> = {}): FakeService {
  const service: FakeService = {
    routes: {
      push: acceptAll,
      pull: (since) => emptyPage(since),
      note: () => json(404, { error: "This note isn't here." }),
      upload: () => null,
      ...routes,
    },
    requests: [],
    pushes: () =>
      service.requests.filter((r) => r.method === 'POST').map((r) => r.body as PushBody),
    calls: () => service.requests.map((r) => `${r.method} ${r.path}`),
  };
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string, init: RequestInit = {}) => {
      const method = init.method ?? 'GET';
      const url = new URL(input, 'http://service.test');
      const path = url.pathname + url.search;
      const body = typeof init.body === 'string' ? JSON.parse(init.body) : init.body;
      const headers = { ...(init.headers as Record<string, string> | undefined) };
      service.requests.push({ method, path, headers, body });
      const answer = await route(service.routes, method, url, body);
      if (answer instanceof Response) return answer;
      return answer === null ? new Response(null, { status: 204 }) : json(200, answer);
    }),
  );
  return service;
}

async function route(routes: Routes, method: string, url: URL, body: unknown): Promise<unknown> {
  const file = /^\/api\/notes\/([^/]+)\/files\/([^/]+)$/.exec(url.pathname);
  if (method === 'PUT' && file) {
    return routes.upload(
      decodeURIComponent(file[1]!),
      decodeURIComponent(file[2]!),
      url.searchParams.get('name') ?? '',
      body,
    );
  }
  const note = /^\/api\/notes\/([^/]+)$/.exec(url.pathname);
  if (method === 'GET' && note) return routes.note(decodeURIComponent(note[1]!));
  if (url.pathname === '/api/sync' && method === 'POST') return routes.push(body as PushBody);
  if (url.pathname === '/api/sync' && method === 'GET') {
    return routes.pull(url.searchParams.get('since') ?? '');
  }
  return json(404, { error: `No route for ${method} ${url.pathname}` });
}

/** A promise with its resolve at hand, for answers held back while a test acts. */
export function deferred<T>(): { promise: Promise<T>; resolve: (value: T) => void } {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}
