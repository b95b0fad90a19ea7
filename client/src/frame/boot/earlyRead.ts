import { loadAll, openStore } from '../../store/notesStore';
import { readCachedAccount, type AccountInfo } from './accountInfo';

/** The store of an account opened and read into memory; its failure waits for whoever uses it. */
export interface StoreLoad {
  sub: string;
  done: Promise<void>;
}

export function loadStoreOf(sub: string): StoreLoad {
  const done = openStore(sub).then(() => loadAll());
  done.catch(() => undefined);
  return { sub, done };
}

/** The account that signed in last, and the read of its notes begun for it. */
export interface EarlyRead {
  cached: AccountInfo | null;
  load: StoreLoad | null;
}

let started: EarlyRead | null = null;

function begin(): EarlyRead {
  const cached = readCachedAccount();
  return { cached, load: cached ? loadStoreOf(cached.sub) : null };
}

/**
 * Begins reading the notes of the account that signed in last. The entry module calls this
 * before the rest of the client has loaded, so the web view reads while the script is fetched
 * and run; boot then takes the read over.
 */
export function startEarlyRead(): void {
  started ??= begin();
}

/** The early read, begun now if nobody began it; each boot takes its own. */
export function takeEarlyRead(): EarlyRead {
  const read = started ?? begin();
  started = null;
  return read;
}
