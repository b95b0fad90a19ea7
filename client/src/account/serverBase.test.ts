import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { installPhone, installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { liveUrl, serverBase } from './serverBase';
import { breakStorage } from './testing/storage';

vi.mock('../buildSettings', () => ({ notesOrigin: 'https://notes.example.test', devLogin: false }));

beforeEach(() => localStorage.clear());
afterEach(() => {
  resetPlatform();
  vi.unstubAllGlobals();
});

describe('server base and live address', () => {
  test.each([
    { app: true, override: null, base: 'https://notes.example.test' },
    { app: true, override: 'http://127.0.0.1:8080/', base: 'http://127.0.0.1:8080' },
    { app: true, override: 'https://other.example.test', base: 'https://other.example.test' },
    { app: true, override: '', base: 'https://notes.example.test' },
    { app: false, override: 'http://127.0.0.1:8080', base: '' },
  ])('app $app, override $override: "$base"', ({ app, override, base }) => {
    if (app) installShell();
    if (override !== null) localStorage.setItem('marlix-notes-server', override);
    expect(serverBase()).toBe(base);
  });

  test('the phone counts as an app build', () => {
    installPhone('android');
    expect(serverBase()).toBe('https://notes.example.test');
  });

  test('unreadable storage falls back to the default origin', () => {
    installShell();
    breakStorage();
    expect(serverBase()).toBe('https://notes.example.test');
  });

  test.each([
    { app: true, override: null, live: 'wss://notes.example.test/api/live' },
    { app: true, override: 'http://127.0.0.1:8080/', live: 'ws://127.0.0.1:8080/api/live' },
    // happy-dom's page lives at http://localhost:3000.
    { app: false, override: null, live: 'ws://localhost:3000/api/live' },
  ])('live address, app $app, override $override', ({ app, override, live }) => {
    if (app) installShell();
    if (override !== null) localStorage.setItem('marlix-notes-server', override);
    expect(liveUrl()).toBe(live);
  });
});
