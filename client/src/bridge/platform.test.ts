import { afterEach, describe, expect, test } from 'vitest';
import { isApp, isDesktop, isPhone, platformName } from './platform';
import { installPhone, installShell, resetPlatform } from './testing/platformFakes';

afterEach(resetPlatform);

describe('telling the platforms apart', () => {
  test.each([
    { page: 'both shell interfaces', setup: () => installShell(), kind: 'desktop' },
    {
      page: 'only the internal shell interface',
      setup: () => installShell(undefined, { internal: true }),
      kind: 'desktop',
    },
    {
      page: 'only the public shell interface',
      setup: () => installShell(undefined, { public: true }),
      kind: 'desktop',
    },
    {
      page: 'the shell and a native phone bridge',
      setup: () => (installShell(), installPhone('android')),
      kind: 'desktop',
    },
    {
      page: 'a native phone bridge naming android',
      setup: () => installPhone('android'),
      kind: 'android',
    },
    {
      page: 'a native phone bridge naming no platform',
      setup: () => installPhone(),
      kind: 'phone',
    },
    {
      page: 'a phone bridge naming an empty platform',
      setup: () => installPhone(''),
      kind: 'phone',
    },
    {
      page: 'a phone bridge that is not native',
      setup: () => installPhone('web', false),
      kind: 'web',
    },
    { page: 'nothing', setup: () => undefined, kind: 'web' },
  ])('$page: $kind', ({ setup, kind }) => {
    setup();
    const desktop = kind === 'desktop';
    const web = kind === 'web';
    expect(platformName()).toBe(kind);
    expect(isDesktop()).toBe(desktop);
    expect(isPhone()).toBe(!desktop && !web);
    expect(isApp()).toBe(!web);
  });

  test('is tested anew on every call', () => {
    expect(isApp()).toBe(false);
    installShell();
    expect(isDesktop()).toBe(true);
    resetPlatform();
    expect(isDesktop()).toBe(false);
  });
});
