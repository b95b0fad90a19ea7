import { afterEach, describe, expect, test, vi } from 'vitest';
import { installPhone, installShell, resetPlatform } from '../bridge/testing/platformFakes';
import { deviceLabel, operatingSystem } from './deviceLabel';

afterEach(() => {
  resetPlatform();
  vi.restoreAllMocks();
});

describe('device label', () => {
  test.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0', 'Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15', 'Mac'],
    ['Mozilla/5.0 (iPad; CPU OS 17_2 like Mac OS X) AppleWebKit/605.1.15', 'iPhone'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) Mobile/15E148', 'iPhone'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36', 'Android'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'Linux'],
    ['', 'Linux'],
  ])('%j is %s', (userAgent, system) => {
    expect(operatingSystem(userAgent)).toBe(system);
  });

  test('says "desktop, " only inside the desktop shell', () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 10.0)');
    expect(deviceLabel()).toBe('Marlix Notes (Windows)');
    installShell();
    expect(deviceLabel()).toBe('Marlix Notes (desktop, Windows)');
    resetPlatform();
    installPhone('android');
    expect(deviceLabel()).toBe('Marlix Notes (Windows)');
  });
});
