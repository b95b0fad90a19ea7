/**
 * The documents of a pull's new notes, read by a worker while the page goes on. Taking in a
 * note means reading its whole Yjs document for the preview, the larger part of taking in a
 * page; on the page's thread that holds up the answers the write under way waits for, since
 * the web view commits a write only once the page has taken every one of them. Where no worker
 * can be had, or it fails, every answer is empty and the page reads the notes itself, as it
 * always can.
 */
import type { NewDocument } from '../../docs/newDocument';
import { noteMap } from '../../store/workingSet';
import type { NoteEntry } from '../wire';
import type { ReadReply, ReadRequest } from './messages';

export type ReadDocuments = ReadonlyMap<string, NewDocument>;

const NONE: ReadDocuments = new Map();

/**
 * New notes in a page for which the worker is worth its start (some 40 ms in WebKit before it
 * reads, then it reads slower than a warmed-up page); fewer are read on the page.
 */
export const WORKER_LEAST_NOTES = 50;

/**
 * How long a page waits for the worker's answer before giving up on it and reading its notes
 * itself; a worker reads a page in well under a second, so only a worker that stalled (one
 * held by an inspector, say) gets there, and the pull must not wait for ever.
 */
export const WORKER_ANSWER_MS = 10_000;

export class NewDocuments {
  /**
   * Unset until a page brings enough new notes: a pull of an account that has none, whose
   * cursor stays where it was, must not start a worker every time it runs.
   */
  #worker: Worker | null | undefined;
  #batches = 0;
  readonly #waiting = new Map<number, (documents: ReadDocuments) => void>();

  /** Reads the documents of the entries that would make notes new to this device. */
  read(entries: readonly NoteEntry[] | undefined): Promise<ReadDocuments> {
    if (!Array.isArray(entries)) return Promise.resolve(NONE);
    const notes = entries
      .filter(
        (entry) =>
          entry?.full === true &&
          Array.isArray(entry.updates) &&
          entry.updates.length > 0 &&
          !noteMap.has(entry.id),
      )
      .map((entry) => ({ id: entry.id, updates: entry.updates, u: entry.u }));
    if (notes.length < WORKER_LEAST_NOTES) return Promise.resolve(NONE);
    const worker = this.#start();
    if (!worker) return Promise.resolve(NONE);
    const batch = ++this.#batches;
    return new Promise((resolve) => {
      const late = setTimeout(() => this.close(), WORKER_ANSWER_MS);
      this.#waiting.set(batch, (documents) => {
        clearTimeout(late);
        resolve(documents);
      });
      try {
        worker.postMessage({ batch, notes } satisfies ReadRequest);
      } catch {
        // Entries that cannot be copied to the worker: the page reads these itself.
        this.#waiting.get(batch)?.(NONE);
        this.#waiting.delete(batch);
      }
    });
  }

  /**
   * Starts the worker before any page has come, for a pull that will bring many new notes: the
   * first pull of an account. Its start (the worker's script loaded and run) then goes on
   * beside the first request, where otherwise the first page waits for it.
   */
  prepare(): void {
    this.#start();
  }

  /** Ends the worker; what it has not answered is answered empty. */
  close(): void {
    this.#worker?.terminate();
    this.#worker = null;
    for (const resolve of this.#waiting.values()) resolve(NONE);
    this.#waiting.clear();
  }

  #start(): Worker | null {
    if (this.#worker !== undefined) return this.#worker;
    try {
      const worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
      worker.onmessage = ({ data }: MessageEvent<ReadReply>) => {
        const resolve = this.#waiting.get(data.batch);
        this.#waiting.delete(data.batch);
        resolve?.(new Map(data.documents));
      };
      // A worker that cannot load or breaks down is given up on for the rest of the pull.
      worker.onerror = worker.onmessageerror = () => this.close();
      this.#worker = worker;
    } catch {
      this.#worker = null;
    }
    return this.#worker;
  }
}
