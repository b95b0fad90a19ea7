import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installPhone, installShell, resetPlatform } from '../../bridge/testing/platformFakes';
import { registerServiceWorker } from './serviceWorker';

const register = vi.fn(async () => ({}));

beforeEach(() => {
  Object.defineProperty(navigator, 'serviceWorker', { value: { register }, configurable: true });
});
afterEach(() => {
  delete (navigator as { serviceWorker?: unknown }).serviceWorker;
  register.mockClear();
  resetPlatform();
});

describe('registering the service worker', () => {
  // The desktop window's page is served from "localhost", where a browser allows a worker:
  // only the app check keeps the worker out of the shell.
  it.each<[string, () => void, boolean]>([
    ['a web page on localhost registers it', () => undefined, true],
    ['the desktop window never does', () => installShell(), false],
    [
      'the desktop window with its page interface alone never does',
      () => installShell(undefined, { public: true }),
      false,
    ],
    ['the phone app never does', () => installPhone('android'), false],
  ])('%s', (_, platform, registers) => {
    expect(location.hostname).toBe('localhost');
    platform();
    registerServiceWorker();
    expect(register.mock.calls).toEqual(registers ? [['/sw.js', { scope: '/' }]] : []);
  });
});
