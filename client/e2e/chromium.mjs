/**
 * Debian's Chromium for the browser tests, headless, with the flags that keep it off the
 * network: without the background-networking ones it keeps trying hosts this machine never
 * reaches.
 */
import { chromium } from 'playwright-core';

export function launchChromium(executablePath = '/usr/bin/chromium') {
  return chromium.launch({
    executablePath,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}
