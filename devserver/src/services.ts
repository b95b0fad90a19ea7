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
  /** This service's own origin, e.g. http://127.0.0.1:8080; also the OpenID issuer. */
  origin(): string;
  live: LiveHub;
  reminders: ReminderScheduler;
}
