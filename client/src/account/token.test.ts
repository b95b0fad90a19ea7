import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { breakStorage } from './testing/storage';
import { getToken, setToken } from './token';

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe('session token', () => {
  test('is kept, and removed by an empty or missing value', () => {
    expect(getToken()).toBe('');
    setToken('t-1');
    expect(localStorage.getItem('marlix-notes-token')).toBe('t-1');
    expect(getToken()).toBe('t-1');
    setToken('');
    expect(localStorage.getItem('marlix-notes-token')).toBeNull();
    setToken('t-2');
    setToken(undefined);
    expect(localStorage.getItem('marlix-notes-token')).toBeNull();
  });

  test('storage failures read as no token and are not thrown', () => {
    localStorage.setItem('marlix-notes-token', 't-1');
    breakStorage();
    expect(getToken()).toBe('');
    expect(() => setToken('t-2')).not.toThrow();
    expect(() => setToken('')).not.toThrow();
  });
});
