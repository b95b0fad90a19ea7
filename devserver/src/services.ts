import type { IncomingMessage } from 'node:http';
import type { Db } from './db.ts';
import type { LiveHub } from './live/hub.ts';
import type { ReminderScheduler } from './live/reminders.ts';

/** What the request handlers share: storage, settings and the live channel. */
export interface Services {
  db: Db;
  dataDir: string;
  devLogin: boolean;
  /** Served over HTTPS: cookies get the Secure attribute. */
  secure: boolean;
  fileLimit: number;
  storageLimit: number;
  /** Largest push request taken, in bytes. */
  pushLimit: number;
  /** This service's own origin, e.g. http://127.0.0.1:8080. */
  origin(): string;
  /**
   * The origin as this request reached it: "localhost" or 127.0.0.1, whichever loopback name
   * the caller used, so that the OpenID issuer is the address a test configured.
   */
  originFor(req: IncomingMessage): string;
  live: LiveHub;
  reminders: ReminderScheduler;
}
