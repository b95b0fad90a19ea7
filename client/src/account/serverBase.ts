import { isApp } from '../bridge';
import { notesOrigin } from '../buildSettings';
import { readItem } from './localItems';

/** Lets a tester point an app build at another notes service; the client never writes it. */
const SERVER_KEY = 'marlix-notes-server';

/**
 * The origin request paths are appended to. Web builds are served by the notes service, so
 * their paths stay relative to the page; app builds talk to it across origins.
 */
export function serverBase(): string {
  if (!isApp()) return '';
  const override = readItem(SERVER_KEY);
  const base = override !== null && override !== '' ? override : notesOrigin;
  return base.endsWith('/') ? base.slice(0, -1) : base;
}

/** The live channel's WebSocket address. */
export function liveUrl(): string {
  const base = isApp() ? serverBase() : location.origin;
  return base.replace(/^http/, 'ws') + '/api/live';
}
