/** A stand-in WebSocket that records what the client sends and lets a test play the service. */
import { vi } from 'vitest';

export class FakeSocket {
  static instances: FakeSocket[] = [];
  /** When set, the constructor throws it, as for an address the platform refuses. */
  static refuse: Error | null = null;

  readyState = 0;
  sent: unknown[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: (() => void) | null = null;

  constructor(readonly url: string) {
    if (FakeSocket.refuse) throw FakeSocket.refuse;
    FakeSocket.instances.push(this);
  }

  send(text: string): void {
    if (this.readyState !== 1) throw new Error('InvalidStateError: not open');
    this.sent.push(JSON.parse(text));
  }

  close(): void {
    if (this.readyState === 3) return;
    this.readyState = 3;
    this.onclose?.();
  }

  /** The service accepts the connection. */
  open(): void {
    this.readyState = 1;
    this.onopen?.();
  }

  /** The service sends a text frame. */
  deliver(data: unknown): void {
    this.onmessage?.({ data: typeof data === 'string' ? data : JSON.stringify(data) });
  }
}

export function installFakeSocket(): typeof FakeSocket {
  FakeSocket.instances = [];
  FakeSocket.refuse = null;
  vi.stubGlobal('WebSocket', FakeSocket);
  return FakeSocket;
}

export function lastSocket(): FakeSocket {
  const socket = FakeSocket.instances.at(-1);
  if (!socket) throw new Error('No socket was made.');
  return socket;
}
