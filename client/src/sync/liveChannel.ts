/**
 * The live channel: one WebSocket to the notes service that says when to sync, brings
 * reminders and relays presence in open notes. It carries no note content.
 */
import { liveUrl } from '../account/serverBase';
import { getToken } from '../account/token';
import { isApp } from '../bridge/platform';
import { browserOnline } from './browser';
import { syncHandlers } from './engine/handlers';
import { scheduleSync } from './engine/run';

export const FIRST_BACKOFF_MS = 1_000;
export const MAX_BACKOFF_MS = 60_000;

// The ready states by number: a platform without WebSocket still loads this module.
const CONNECTING = 0;
const OPEN = 1;

let socket: WebSocket | null = null;
let reconnectTimer: ReturnType<typeof setTimeout> | undefined;
let backoff = FIRST_BACKOFF_MS;
/** Notes that open editors announced; every new connection announces them again. */
const announced = new Set<string>();

function connecting(ws: WebSocket | null): boolean {
  return ws !== null && (ws.readyState === CONNECTING || ws.readyState === OPEN);
}

function send(message: Record<string, unknown>): void {
  // Nothing is queued: "open" is made good by the next connection's announcements, and
  // presence renews itself.
  if (socket?.readyState === OPEN) socket.send(JSON.stringify(message));
}

/** Opens the channel unless it is open or opening, or the browser is offline. */
export function connectLive(): void {
  if (connecting(socket) || !browserOnline()) return;
  clearTimeout(reconnectTimer);
  reconnectTimer = undefined;
  let ws: WebSocket;
  try {
    ws = new WebSocket(liveUrl());
  } catch {
    // An address the platform refuses: the next trigger tries again.
    return;
  }
  socket = ws;
  ws.onopen = () => {
    backoff = FIRST_BACKOFF_MS;
    if (isApp()) send({ t: 'auth', token: getToken() });
    for (const note of announced) send({ t: 'open', note });
  };
  ws.onmessage = (event: MessageEvent) => receive(event.data);
  // A failed connection ends in a close too, so no error handler is needed.
  ws.onclose = () => {
    // A socket that was replaced meanwhile must not start a second chain of attempts.
    if (socket !== ws) return;
    socket = null;
    reconnectTimer = setTimeout(reconnect, backoff);
    backoff = Math.min(backoff * 2, MAX_BACKOFF_MS);
  };
}

function reconnect(): void {
  reconnectTimer = undefined;
  // The "online" event connects again.
  if (!browserOnline()) return;
  connectLive();
}

function receive(data: unknown): void {
  if (typeof data !== 'string') return;
  let message: unknown;
  try {
    message = JSON.parse(data);
  } catch {
    return;
  }
  if (message === null || typeof message !== 'object') return;
  const m = message as Record<string, unknown>;
  switch (m['t']) {
    case 'hello':
    case 'changed':
      scheduleSync(0);
      break;
    case 'aw':
      if (typeof m['note'] === 'string' && typeof m['d'] === 'string') {
        syncHandlers.awareness(m['note'], m['d']);
      }
      break;
    case 'reminder':
      syncHandlers.reminder(m);
      break;
  }
}

/** An editor opened the note: presence for it is wanted from now on. */
export function openLiveNote(noteId: string): void {
  announced.add(noteId);
  send({ t: 'open', note: noteId });
}

/** The editor gave the note up. */
export function closeLiveNote(noteId: string): void {
  announced.delete(noteId);
  send({ t: 'close', note: noteId });
}

/** Sends a local presence change; dropped while the channel is not open. */
export function sendAwareness(noteId: string, update: string): void {
  send({ t: 'aw', note: noteId, d: update });
}

/** Closes the channel for good, for tests and harnesses that stop a client in place. */
export function disconnectLive(): void {
  clearTimeout(reconnectTimer);
  reconnectTimer = undefined;
  const ws = socket;
  socket = null;
  ws?.close();
  backoff = FIRST_BACKOFF_MS;
  announced.clear();
}

/** The channel's state, for tests: the socket's ready state (-1 for none) and the next wait. */
export function liveState(): {
  connected: boolean;
  readyState: number;
  backoff: number;
  announced: string[];
} {
  return {
    connected: connecting(socket),
    readyState: socket?.readyState ?? -1,
    backoff,
    announced: [...announced],
  };
}
