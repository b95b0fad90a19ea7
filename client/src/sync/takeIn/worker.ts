/// <reference lib="webworker" />
/** The take-in worker: reads pulled notes' documents beside the page (see newDocuments). */
import { readNotes } from './readNotes';
import type { ReadRequest } from './messages';

self.onmessage = (event: MessageEvent<ReadRequest>) => {
  self.postMessage(readNotes(event.data));
};
