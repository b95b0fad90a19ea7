import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isOnline, setOnline } from '../../account/online';
import { createNote } from '../../model/create';
import { setNoteField } from '../../model/setters';
import { kvPut } from '../../store/notesStore';
import { startSync } from './start';
import { syncStatus } from './status';
import { closeClient, freshClient, settle, syncedNote } from '../testing/fixture';
import { deferred, emptyPage, fakeService, type FakeService } from '../testing/fakeService';
import { FakeSocket, installFakeSocket } from '../testing/fakeWebSocket';
import type { PullPage } from '../wire';

let service: FakeService;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  await freshClient();
  setOnline(true);
  installFakeSocket();
  service = fakeService();
});
afterEach(async () => {
  await closeClient();
  vi.useRealTimers();
});

function pulls(): number {
  return service.requests.filter((r) => r.method === 'GET').length;
}

async function after(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  await settle();
}

describe('start', () => {
  it('starts from the stored cursor, opens the channel and completes after the first run', async () => {
    await kvPut('cursor', '17');
    await startSync();
    expect(service.calls()).toEqual(['GET /api/sync?since=17']);
    expect(syncStatus().status).toBe('synced');
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it('sends a local change 700 ms after the last of a stream of them', async () => {
    await startSync();
    const note = syncedNote();
    setNoteField(note, 'colour', 'red');
    await after(500);
    setNoteField(note, 'colour', 'blue');
    await after(699);
    expect(service.pushes()).toHaveLength(0);
    await after(1);
    expect(service.pushes()).toHaveLength(1);
  });

  it('runs every two minutes', async () => {
    await startSync();
    await after(119_999);
    expect(pulls()).toBe(1);
    // The interval's run is scheduled with no delay, which timers count as 1 ms.
    await after(2);
    expect(pulls()).toBe(2);
    await after(120_000);
    expect(pulls()).toBe(3);
  });

  it('on the "online" event marks the client online, runs at once and reconnects', async () => {
    await startSync();
    setOnline(false);
    FakeSocket.instances[0]!.close();
    window.dispatchEvent(new Event('online'));
    expect(isOnline()).toBe(true);
    expect(FakeSocket.instances).toHaveLength(2);
    await after(1);
    expect(pulls()).toBe(2);
  });

  it('on the "offline" event shows offline at once, also in the middle of a run', async () => {
    await startSync();
    const held = deferred<PullPage>();
    service.routes.pull = () => held.promise;
    createNote();
    await vi.advanceTimersByTimeAsync(700);
    expect(syncStatus().status).toBe('syncing');
    window.dispatchEvent(new Event('offline'));
    expect(isOnline()).toBe(false);
    expect(syncStatus().status).toBe('offline');
    held.resolve(emptyPage('1'));
    await settle();
    // The run ends with its own status.
    expect(syncStatus().status).toBe('synced');
  });

  it('runs and reconnects when the page becomes visible', async () => {
    await startSync();
    FakeSocket.instances[0]!.close();
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    await after(1);
    expect(pulls()).toBe(1);
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(FakeSocket.instances).toHaveLength(2);
    await after(1);
    expect(pulls()).toBe(2);
  });
});
