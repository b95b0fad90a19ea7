// The service's own share of a sync, without HTTP or a client: one account of 10,000 notes
// pushed a hundred at a time, then pushes of 1,000 edited and 1,000 new notes, and a pull of
// everything from the start. Run with `npm run bench`; figures are wall-clock and move with
// the machine's load. The client benchmarks (client/bench/sync.mjs) time the same pushes
// end to end, so the two together tell the client's share from the service's.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as Y from 'yjs';
import { openDb } from '../src/db.ts';
import { applyPush, parsePush } from '../src/sync/push.ts';
import { pull } from '../src/sync/pull.ts';
import { pushedNote } from '../../client/bench/pushedNote.mjs';

const NOTES = 10_000;
const CHANGED = 1_000;
const PER_PUSH = 100;
const SUB = 'bench';

function newDoc(i: number): Y.Doc {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, `Note ${i}`);
  const paragraph = new Y.XmlElement('paragraph');
  paragraph.insert(0, [new Y.XmlText(`Body of note ${i}: ${'some words to read '.repeat(6)}`)]);
  doc.getXmlFragment('body').insert(0, [paragraph]);
  return doc;
}

function base64(bytes: Uint8Array): string {
  return Buffer.from(bytes).toString('base64');
}

/** Pushes the notes a hundred at a time, as the client does; answers the handler's time in ms. */
function pushAll(db: ReturnType<typeof openDb>, notes: unknown[]): number {
  let ms = 0;
  for (let start = 0; start < notes.length; start += PER_PUSH) {
    // Parsed from JSON text, as a request body is.
    const body = JSON.parse(
      JSON.stringify({ notebooks: [], notes: notes.slice(start, start + PER_PUSH) }),
    );
    const begin = performance.now();
    const { reply } = applyPush(db, SUB, parsePush(body));
    ms += performance.now() - begin;
    if (reply.errors.length > 0)
      throw new Error(`the service refused notes: ${reply.errors[0]!.error}`);
  }
  return ms;
}

function line(name: string, ms: number): void {
  console.log(`  ${name.padEnd(44)} ${(ms / 1000).toFixed(2).padStart(7)} s`);
}

const dataDir = mkdtempSync(join(tmpdir(), 'marlix-service-bench-'));
const db = openDb(dataDir);
try {
  db.prepare('INSERT INTO users (sub, name, email, created) VALUES (?, ?, ?, ?)').run(
    SUB,
    'Bench',
    'bench@example.org',
    Date.now(),
  );
  const t = Date.now();
  const docs: Y.Doc[] = [];
  const ids: string[] = [];
  const seeded = Array.from({ length: NOTES }, (_, i) => {
    docs.push(newDoc(i));
    ids.push(crypto.randomUUID());
    return { ...pushedNote(base64(Y.encodeStateAsUpdate(docs[i]!)), t), id: ids[i] };
  });
  console.log('\nnotes service, sync handling on its own');
  line(`push of ${NOTES} new notes into one account`, pushAll(db, seeded));
  const edited = docs.slice(0, CHANGED).map((doc, i) => {
    const before = Y.encodeStateVector(doc);
    doc.getText('title').insert(0, 'Edited ');
    return { id: ids[i], f: {}, u: {}, updates: [base64(Y.encodeStateAsUpdate(doc, before))] };
  });
  line(`push of ${CHANGED} edited notes`, pushAll(db, edited));
  const created = Array.from({ length: CHANGED }, (_, i) =>
    pushedNote(base64(Y.encodeStateAsUpdate(newDoc(NOTES + i))), t),
  );
  line(`push of ${CHANGED} new notes, sent whole`, pushAll(db, created));
  let cursor = 0;
  let pages = 0;
  const begin = performance.now();
  for (let more = true; more; pages++) {
    const page = pull(db, SUB, cursor);
    cursor = Number(page.cursor);
    more = page.more === true;
  }
  line(
    `pull of ${NOTES + CHANGED} notes from the start (${pages} pages)`,
    performance.now() - begin,
  );
  console.log();
} finally {
  db.close();
  rmSync(dataDir, { recursive: true, force: true });
}
