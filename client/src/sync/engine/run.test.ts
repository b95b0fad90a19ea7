// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../account/apiError';
import { setOnline } from '../../account/online';
import { createNote } from '../../model/create';
import { setSyncHandlers } from './handlers';
import { RETRY_MS, runSync, scheduleSync } from './run';
import { onSyncStatus, syncStatus, type SyncState } from './status';
import { closeClient, freshClient } from '../testing/fixture';
import { deferred, emptyPage, fakeService, json } from '../testing/fakeService';
import type { PullPage } from '../wire';

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  await freshClient();
  setOnline(true);
});
afterEach(async () => {
  vi.unstubAllGlobals();
  setOnline(true);
  await closeClient();
  vi.useRealTimers();
});

function statuses(): [SyncState, string][] {
  const seen: [SyncState, string][] = [];
  onSyncStatus((status, detail) => seen.push([status, detail]));
  seen.length = 0;
  return seen;
}

describe('how a failed run shows', () => {
  it.each<[string, () => Response | never, SyncState, string]>([
    ['a 401', () => json(401, { error: 'Signed out.' }), 'error', 'signed-out'],
    [
      'no answer',
      () => {
        throw new TypeError('Failed to fetch');
      },
      'offline',
      '',
    ],
    ['a refusal with a text', () => json(500, { error: 'Disk full.' }), 'error', 'Disk full.'],
    ['a refusal without one', () => json(502, {}), 'error', 'The server said 502.'],
    [
      'an answer that cannot be read',
      () => new Response('<html>', { headers: { 'Content-Type': 'application/json' } }),
      'error',
      expect.stringMatching(/JSON/) as unknown as string,
    ],
  ])('%s: its status, and a retry 15 s later', async (_case, answer, status, detail) => {
    createNote();
    const service = fakeService({ push: answer });
    await runSync();
    expect(syncStatus()).toEqual({ status, detail });
    const before = service.requests.length;
    await vi.advanceTimersByTimeAsync(RETRY_MS - 1);
    expect(service.requests.length).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(service.requests.length).toBeGreaterThan(before);
  });

  it('shows a failure that is not an Error by its text', async () => {
    setSyncHandlers({
      invites: () => {
        throw 'no way';
      },
    });
    fakeService({ pull: (since) => ({ ...emptyPage(since), invites: true }) });
    await runSync();
    expect(syncStatus()).toEqual({ status: 'error', detail: 'no way' });
  });

  it('shows "offline" for any failure once the client is marked offline', async () => {
    fakeService({
      pull: () => {
        setOnline(false);
        throw new Error('whatever');
      },
    });
    await runSync();
    expect(syncStatus().status).toBe('offline');
  });
});

describe('runs', () => {
  it('does nothing while the browser is offline: no request and no retry', async () => {
    vi.stubGlobal('navigator', { onLine: false });
    createNote();
    const service = fakeService();
    const seen = statuses();
    await runSync();
    await vi.advanceTimersByTimeAsync(10 * RETRY_MS);
    expect(service.requests).toEqual([]);
    expect(seen).toEqual([['offline', '']]);
  });

  it('makes exactly one more pass for any number of requests during a run', async () => {
    const held = deferred<PullPage>();
    let pulls = 0;
    fakeService({ pull: (since) => (++pulls === 1 ? held.promise : emptyPage(since)) });
    const seen = statuses();
    const first = runSync();
    await vi.waitFor(() => expect(pulls).toBe(1));
    await Promise.all([runSync(), runSync(), runSync()]);
    held.resolve(emptyPage('0'));
    await first;
    expect(pulls).toBe(2);
    expect(seen).toEqual([
      ['syncing', ''],
      ['synced', ''],
      ['syncing', ''],
      ['synced', ''],
    ]);
  });

  it('keeps one pending timer: each schedule replaces the last, a retry included', async () => {
    createNote();
    let pushes = 0;
    fakeService({
      push: () => {
        pushes += 1;
        return json(500, { error: 'Busy.' });
      },
    });
    await runSync();
    expect(pushes).toBe(1);
    // A local change brings the pending 15 s retry forward...
    scheduleSync(700);
    await vi.advanceTimersByTimeAsync(500);
    // ...and a stream of them postpones it until after the last.
    scheduleSync(700);
    await vi.advanceTimersByTimeAsync(699);
    expect(pushes).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(pushes).toBe(2);
    // Only the retry of that run is pending now, not the one replaced before it.
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    expect(pushes).toBe(3);
  });

  it('tells a new status listener the current status at once', () => {
    const listener = vi.fn();
    const stop = onSyncStatus(listener);
    expect(listener).toHaveBeenCalledWith(syncStatus().status, syncStatus().detail);
    stop();
  });
});
