import type { IncomingMessage } from 'node:http';
import { WebSocket, WebSocketServer } from 'ws';
import { authBySecret, cookieValue, SESSION_COOKIE, type Auth } from '../accounts/authenticate.ts';
import type { Db } from '../db.ts';
import { isId, isObject } from '../http/validate.ts';
import { noteAudience } from '../sync/access.ts';
import { getNote } from '../sync/store.ts';

const AUTH_TIMEOUT_MS = 10_000;
const AWARENESS_MAX = 64 * 1024;
/** The largest message taken: the largest presence update with its note id and framing. */
export const MESSAGE_MAX = AWARENESS_MAX + 1024;
/** Notes one socket may have open at once; an editor holds one each. */
export const OPEN_NOTES_MAX = 256;
/**
 * What may wait unsent to one socket. A peer that lets more pile up has stopped reading: it is
 * dropped, and it syncs again when it reconnects.
 */
export const SEND_BUFFER_MAX = 1024 * 1024;
/** Close code for a socket without a valid session. */
export const CLOSE_SIGNED_OUT = 4401;
/** Close code for a socket that breaks the channel's rules (too many open notes). */
export const CLOSE_POLICY = 1008;

interface LiveClient {
  ws: WebSocket;
  auth: Auth | null;
  open: Set<string>;
}

/**
 * The live channel: tells people's sockets when to sync, carries reminders, and relays presence
 * ("aw") between sockets that have the same note open and whose people may see it.
 */
export class LiveHub {
  // A larger message closes the socket (1009) before its body is read.
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload: MESSAGE_MAX });
  private readonly clients = new Set<LiveClient>();

  constructor(private readonly db: Db) {}

  handleUpgrade(req: IncomingMessage, socket: import('node:stream').Duplex, head: Buffer): void {
    this.wss.handleUpgrade(req, socket, head, (ws) => this.attach(ws, req));
  }

  private attach(ws: WebSocket, req: IncomingMessage): void {
    const client: LiveClient = { ws, auth: null, open: new Set() };
    this.clients.add(client);
    ws.on('close', () => this.clients.delete(client));
    ws.on('error', () => ws.terminate());
    const cookie = cookieValue(req, SESSION_COOKIE);
    // A page of another origin must not ride on the cookie (cross-site WebSocket hijacking).
    if (cookie && sameOrigin(req)) this.signIn(client, cookie);
    const timer = setTimeout(() => {
      if (!client.auth) ws.close(CLOSE_SIGNED_OUT, 'signed out');
    }, AUTH_TIMEOUT_MS);
    ws.on('close', () => clearTimeout(timer));
    ws.on('message', (data, isBinary) => {
      if (isBinary) return;
      let message: unknown;
      try {
        message = JSON.parse(data.toString());
      } catch {
        return;
      }
      if (isObject(message)) this.receive(client, message);
    });
  }

  private signIn(client: LiveClient, secret: string): void {
    const auth = authBySecret(this.db, secret);
    if (!auth) {
      client.ws.close(CLOSE_SIGNED_OUT, 'signed out');
      return;
    }
    client.auth = auth;
    send(client, { t: 'hello' });
  }

  private receive(client: LiveClient, m: Record<string, unknown>): void {
    if (!client.auth) {
      if (m['t'] === 'auth') this.signIn(client, typeof m['token'] === 'string' ? m['token'] : '');
      return;
    }
    const note = m['note'];
    if (typeof note !== 'string' || !isId(note)) return;
    if (m['t'] === 'open') {
      // Only interest: a note made on this device may reach the service after its editor opened.
      // Who may see the note is checked for every relayed message instead.
      if (!client.open.has(note) && client.open.size >= OPEN_NOTES_MAX) {
        client.ws.close(CLOSE_POLICY, 'too many open notes');
        return;
      }
      client.open.add(note);
    } else if (m['t'] === 'close') {
      client.open.delete(note);
    } else if (m['t'] === 'aw') {
      const d = m['d'];
      if (typeof d !== 'string' || d.length > AWARENESS_MAX || !client.open.has(note)) return;
      this.relayAwareness(client, note, d);
    }
  }

  private relayAwareness(from: LiveClient, note: string, d: string): void {
    const row = getNote(this.db, note);
    if (!row) return;
    const audience = noteAudience(this.db, row);
    if (!audience.has(from.auth!.user.sub)) return;
    for (const client of this.clients) {
      if (client === from || !client.auth || !client.open.has(note)) continue;
      if (audience.has(client.auth.user.sub)) send(client, { t: 'aw', note, d });
    }
  }

  /** Tells these people's sockets to sync, except those of the session that made the change. */
  changed(subs: Iterable<string>, exceptSession?: string): void {
    this.sendTo(subs, { t: 'changed' }, exceptSession);
  }

  sendTo(subs: Iterable<string>, message: unknown, exceptSession?: string): void {
    const people = new Set(subs);
    for (const client of this.clients) {
      if (!client.auth || !people.has(client.auth.user.sub)) continue;
      if (client.auth.session.id === exceptSession) continue;
      send(client, message);
    }
  }

  /** A revoked session's sockets go at once. */
  closeSession(sessionId: string): void {
    for (const client of this.clients) {
      if (client.auth?.session.id === sessionId) client.ws.close(CLOSE_SIGNED_OUT, 'signed out');
    }
  }

  close(): void {
    for (const client of this.clients) client.ws.terminate();
    this.wss.close();
  }
}

function send(client: LiveClient, message: unknown): void {
  if (client.ws.readyState !== WebSocket.OPEN) return;
  if (client.ws.bufferedAmount > SEND_BUFFER_MAX) {
    client.ws.terminate();
    return;
  }
  client.ws.send(JSON.stringify(message));
}

function sameOrigin(req: IncomingMessage): boolean {
  const origin = req.headers.origin;
  if (!origin) return true;
  try {
    return new URL(origin).host === req.headers.host;
  } catch {
    return false;
  }
}
