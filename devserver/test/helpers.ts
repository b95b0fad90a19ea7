import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after } from 'node:test';
import { WebSocket } from 'ws';
import * as Y from 'yjs';
import { startServer, type RunningServer, type ServerOptions } from '../src/server.ts';

export interface TestServer extends RunningServer {
  dataDir: string;
}

/** A server on a free port with a fresh data folder, closed and removed after the file's tests. */
export async function testServer(options: Partial<ServerOptions> = {}): Promise<TestServer> {
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'devserver-test-'));
  const server = await startServer({ port: 0, devLogin: true, ...options, dataDir });
  after(async () => {
    await server.close();
    if (!options.dataDir) rmSync(dataDir, { recursive: true, force: true });
  });
  return { ...server, dataDir };
}

export interface Reply {
  status: number;
  body: any;
  headers: Headers;
}

/** One request; a body that is not a string or bytes goes as JSON. */
export async function call(
  base: string,
  method: string,
  path: string,
  options: { token?: string; body?: unknown; headers?: Record<string, string> } = {},
): Promise<Reply> {
  const headers: Record<string, string> = { ...options.headers };
  if (options.token !== undefined) headers['Authorization'] = `Bearer ${options.token}`;
  let body: BodyInit | undefined;
  if (typeof options.body === 'string' || options.body instanceof Uint8Array) {
    body = options.body as BodyInit;
  } else if (options.body !== undefined) {
    body = JSON.stringify(options.body);
    headers['Content-Type'] ??= 'application/json';
  }
  const res = await fetch(base + path, { method, headers, body, redirect: 'manual' });
  const type = res.headers.get('content-type') ?? '';
  const raw = Buffer.from(await res.arrayBuffer());
  return {
    status: res.status,
    body: type.includes('application/json') ? JSON.parse(raw.toString()) : raw,
    headers: res.headers,
  };
}

/** A client bound to one person's token. */
export function client(base: string, token: string) {
  return (method: string, path: string, body?: unknown, headers?: Record<string, string>) =>
    call(base, method, path, { token, body, headers });
}

export async function devToken(base: string, as = 'dev', device = 'Test device'): Promise<string> {
  const reply = await call(base, 'POST', '/api/auth/app', { body: { as, device } });
  if (reply.status !== 200) throw new Error(`sign-in as ${as} failed: ${reply.status}`);
  return reply.body.token as string;
}

export const b64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');
export const unb64 = (text: string) => new Uint8Array(Buffer.from(text, 'base64'));

/** A note document as the client makes it: title text, body fragment, checklist items. */
export function noteDoc(title: string): Y.Doc {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, title);
  doc.getXmlFragment('body');
  doc.getArray('items');
  return doc;
}

export function titleOf(updates: string[]): string {
  const doc = new Y.Doc();
  for (const u of updates) Y.applyUpdate(doc, unb64(u));
  return doc.getText('title').toString();
}

export const reg = (v: unknown, t: number) => ({ v, t });

/** A first push of a note, with all its fields and its whole document. */
export function newNote(id: string, doc: Y.Doc, f: Record<string, unknown> = {}, u = {}) {
  return {
    id,
    f: {
      kind: reg('note', 1),
      colour: reg('default', 1),
      notebook: reg(null, 1),
      binned: reg(false, 1),
      ...f,
    },
    u: { pinned: reg(false, 1), archived: reg(false, 1), tags: reg([], 1), ...u },
    updates: [b64(Y.encodeStateAsUpdate(doc))],
  };
}

export function push(notes: unknown[], notebooks: unknown[] = []) {
  return { notebooks, notes };
}

/** Pulls every page after a cursor, the way the client does. */
export async function pullAll(api: ReturnType<typeof client>, cursor = '0') {
  const pages = [];
  for (;;) {
    const reply = await api('GET', `/api/sync?since=${cursor}`);
    if (reply.status !== 200) throw new Error(`pull failed: ${reply.status}`);
    pages.push(reply.body);
    cursor = reply.body.cursor;
    if (!reply.body.more) break;
  }
  return {
    cursor,
    pages,
    notes: pages.flatMap((p) => p.notes),
    notebooks: pages.flatMap((p) => p.notebooks),
    gone: pages.flatMap((p) => p.gone),
    goneNotebooks: pages.flatMap((p) => p.goneNotebooks),
    invites: pages.some((p) => p.invites),
  };
}

/** A live socket that records what arrives and can wait for a message. */
export async function liveSocket(
  base: string,
  token?: string,
  headers: Record<string, string> = {},
) {
  const ws = new WebSocket(base.replace(/^http/, 'ws') + '/api/live', { headers });
  const messages: any[] = [];
  const waiters: { test: (m: any) => boolean; resolve: (m: any) => void }[] = [];
  let closeCode: number | undefined;
  const closed = new Promise<number>((resolve) =>
    ws.on('close', (code) => {
      closeCode = code;
      resolve(code);
    }),
  );
  ws.on('message', (data) => {
    const m = JSON.parse(data.toString());
    messages.push(m);
    for (const w of [...waiters]) {
      if (w.test(m)) {
        waiters.splice(waiters.indexOf(w), 1);
        w.resolve(m);
      }
    }
  });
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  const send = (m: unknown) => ws.send(JSON.stringify(m));
  if (token !== undefined) send({ t: 'auth', token });
  return {
    ws,
    messages,
    send,
    closed,
    get closeCode() {
      return closeCode;
    },
    next(test: (m: any) => boolean, ms = 3000): Promise<any> {
      const seen = messages.find(test);
      if (seen) {
        messages.splice(messages.indexOf(seen), 1);
        return Promise.resolve(seen);
      }
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no such live message')), ms);
        waiters.push({
          test,
          resolve: (m) => {
            clearTimeout(timer);
            messages.splice(messages.indexOf(m), 1);
            resolve(m);
          },
        });
      });
    },
    close: () => ws.close(),
  };
}
