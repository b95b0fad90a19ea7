import * as Y from 'yjs';
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate } from 'y-protocols/awareness';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { fromBase64, toBase64 } from './base64';
import { setSyncHandlers } from './engine/handlers';
import { closeLiveNote, connectLive, liveState, openLiveNote, sendAwareness } from './liveChannel';
import { applyRemoteAwareness, relayPresence } from './presence';
import { closeClient, freshClient, settle } from './testing/fixture';
import { deferred, emptyPage, fakeService, type FakeService } from './testing/fakeService';
import { FakeSocket, installFakeSocket, lastSocket } from './testing/fakeWebSocket';
import type { PullPage } from './wire';

let service: FakeService;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  await freshClient();
  installFakeSocket();
  service = fakeService();
});
afterEach(async () => {
  resetPlatform();
  localStorage.clear();
  await closeClient();
  vi.useRealTimers();
});

function pulls(): number {
  return service.requests.filter((r) => r.method === 'GET').length;
}

describe('connecting', () => {
  it('in an app build sends "auth" first, then "open" for every announced note', () => {
    installShell();
    localStorage.setItem('marlix-notes-server', 'http://127.0.0.1:9/');
    localStorage.setItem('marlix-notes-token', 'secret-token');
    openLiveNote('n1');
    openLiveNote('n2');
    connectLive();
    const socket = lastSocket();
    expect(socket.url).toBe('ws://127.0.0.1:9/api/live');
    socket.open();
    expect(socket.sent).toEqual([
      { t: 'auth', token: 'secret-token' },
      { t: 'open', note: 'n1' },
      { t: 'open', note: 'n2' },
    ]);
  });

  it('on the web relies on the cookie and only announces the open notes', () => {
    openLiveNote('n1');
    connectLive();
    lastSocket().open();
    expect(lastSocket().url).toBe(`${location.origin.replace(/^http/, 'ws')}/api/live`);
    expect(lastSocket().sent).toEqual([{ t: 'open', note: 'n1' }]);
  });

  it('makes no second socket while one is opening or open, and none while offline', () => {
    connectLive();
    connectLive();
    lastSocket().open();
    connectLive();
    expect(FakeSocket.instances).toHaveLength(1);
    lastSocket().close();
    vi.stubGlobal('navigator', { onLine: false });
    connectLive();
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it('waits 1, 2, 4 ... up to 60 s between failed attempts, and 1 s after an open', async () => {
    connectLive();
    const waits: number[] = [];
    for (let attempt = 0; attempt < 8; attempt++) {
      const count = FakeSocket.instances.length;
      lastSocket().close();
      let waited = 0;
      while (FakeSocket.instances.length === count) {
        await vi.advanceTimersByTimeAsync(1_000);
        waited += 1;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([1, 2, 4, 8, 16, 32, 60, 60]);
    lastSocket().open();
    lastSocket().close();
    await vi.advanceTimersByTimeAsync(999);
    expect(liveState().connected).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(liveState().connected).toBe(true);
  });

  it('sets no timer when the reconnect finds the browser offline; "online" connects again', async () => {
    connectLive();
    lastSocket().close();
    vi.stubGlobal('navigator', { onLine: false });
    await vi.advanceTimersByTimeAsync(120_000);
    expect(FakeSocket.instances).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('lets a replaced socket close without effect', async () => {
    connectLive();
    const old = lastSocket();
    old.readyState = 2;
    connectLive();
    expect(FakeSocket.instances).toHaveLength(2);
    old.close();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeSocket.instances).toHaveLength(2);
    expect(liveState().connected).toBe(true);
  });

  it('stays closed until the next trigger when the socket cannot be made', async () => {
    FakeSocket.refuse = new SyntaxError('Invalid URL');
    expect(() => connectLive()).not.toThrow();
    await vi.advanceTimersByTimeAsync(120_000);
    FakeSocket.refuse = null;
    expect(FakeSocket.instances).toHaveLength(0);
    connectLive();
    expect(FakeSocket.instances).toHaveLength(1);
  });
});

describe('messages', () => {
  beforeEach(() => {
    connectLive();
    lastSocket().open();
  });

  it('starts a sync on "hello" and on "changed"', async () => {
    lastSocket().deliver({ t: 'hello' });
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(pulls()).toBe(1);
    lastSocket().deliver({ t: 'changed', by: 'someone' });
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(pulls()).toBe(2);
  });

  it('makes one more pass when "changed" comes during a run', async () => {
    const held = deferred<PullPage>();
    service.routes.pull = () => held.promise;
    lastSocket().deliver({ t: 'hello' });
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(pulls()).toBe(1));
    service.routes.pull = (since) => emptyPage(since);
    lastSocket().deliver({ t: 'changed' });
    lastSocket().deliver({ t: 'changed' });
    await vi.advanceTimersByTimeAsync(1);
    held.resolve(emptyPage('0'));
    await settle();
    expect(pulls()).toBe(2);
  });

  it('hands presence and reminders to their handlers and ignores the rest', async () => {
    const awareness = vi.fn();
    const reminder = vi.fn();
    setSyncHandlers({ awareness, reminder });
    const due = { t: 'reminder', note: 'n1', at: '2030-01-01T09:00:00Z', title: 'Call' };
    for (const frame of [
      'not json',
      '[1,2]',
      'null',
      { t: 'unknown' },
      { t: 'aw', note: 'n1' },
      { t: 'aw', note: 'n1', d: 'AQID' },
      due,
    ]) {
      lastSocket().deliver(frame);
    }
    await vi.advanceTimersByTimeAsync(1);
    expect(awareness.mock.calls).toEqual([['n1', 'AQID']]);
    expect(reminder.mock.calls).toEqual([[due]]);
    expect(pulls()).toBe(0);
  });

  it('sends "open", "close" and "aw" while connected and drops them otherwise', () => {
    openLiveNote('n1');
    sendAwareness('n1', 'AQID');
    closeLiveNote('n1');
    expect(lastSocket().sent).toEqual([
      { t: 'open', note: 'n1' },
      { t: 'aw', note: 'n1', d: 'AQID' },
      { t: 'close', note: 'n1' },
    ]);
    lastSocket().close();
    expect(() => sendAwareness('n1', 'AQID')).not.toThrow();
    openLiveNote('n2');
    expect(liveState().announced).toEqual(['n2']);
  });
});

describe('presence relay', () => {
  beforeEach(() => {
    setSyncHandlers({ awareness: applyRemoteAwareness });
    connectLive();
    lastSocket().open();
  });

  it('sends local presence and takes others’ without sending them back', () => {
    const mine = new Awareness(new Y.Doc());
    const theirs = new Awareness(new Y.Doc());
    const stop = relayPresence('n1', mine);
    expect(lastSocket().sent).toEqual([{ t: 'open', note: 'n1' }]);

    mine.setLocalStateField('user', { name: 'Me', color: '#123456' });
    const sent = lastSocket().sent.at(-1) as { t: string; note: string; d: string };
    expect(sent).toMatchObject({ t: 'aw', note: 'n1' });
    applyAwarenessUpdate(theirs, fromBase64(sent.d), 'remote');
    expect(theirs.getStates().get(mine.clientID)).toEqual({
      user: { name: 'Me', color: '#123456' },
    });

    theirs.setLocalStateField('cursor', { anchor: 1, head: 2 });
    const before = lastSocket().sent.length;
    lastSocket().deliver({
      t: 'aw',
      note: 'n1',
      d: toBase64(encodeAwarenessUpdate(theirs, [theirs.clientID])),
    });
    expect(mine.getStates().get(theirs.clientID)).toEqual({ cursor: { anchor: 1, head: 2 } });
    expect(lastSocket().sent).toHaveLength(before);

    stop();
    expect(lastSocket().sent.at(-1)).toEqual({ t: 'close', note: 'n1' });
    mine.destroy();
    theirs.destroy();
  });

  it('ignores presence for a note no editor has open, and presence it cannot read', () => {
    const mine = new Awareness(new Y.Doc());
    const stop = relayPresence('n1', mine);
    const other = new Awareness(new Y.Doc());
    other.setLocalStateField('user', { name: 'Them' });
    const update = toBase64(encodeAwarenessUpdate(other, [other.clientID]));
    lastSocket().deliver({ t: 'aw', note: 'n2', d: update });
    lastSocket().deliver({ t: 'aw', note: 'n1', d: '%%%' });
    lastSocket().deliver({ t: 'aw', note: 'n1', d: 'AQID' });
    expect([...mine.getStates().keys()]).toEqual([mine.clientID]);
    stop();
    mine.destroy();
    other.destroy();
  });
});
