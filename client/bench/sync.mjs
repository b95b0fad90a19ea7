// Sync benchmarks in Chromium against the local notes service, each printed beside its goal:
// the first pull of 10,000 notes on a device that has none, and a push of 1,000 notes with
// content to send. Run from anywhere: `node client/bench/sync.mjs`. It builds the convergence
// harness page, starts the service on a free loopback port and stops everything at the end.
// Figures are wall-clock and move with the machine's load; nothing here passes or fails.
import * as Y from 'yjs';
import { pushedNote } from './pushedNote.mjs';
import {
  buildHarness,
  Device,
  launchBrowser,
  NotesService,
  removeDir,
  serveStatic,
  tempDir,
} from '../convergence/harness.mjs';

const NOTES = 10_000;
const DIRTY = 1_000;
const PER_PUSH = 100;

function noteUpdate(i) {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, `Note ${i}`);
  const paragraph = new Y.XmlElement('paragraph');
  paragraph.insert(0, [new Y.XmlText(`Body of note ${i}: ${'some words to read '.repeat(6)}`)]);
  doc.getXmlFragment('body').insert(0, [paragraph]);
  const update = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return Buffer.from(update).toString('base64');
}

/** Another device of the account fills it with notes, a hundred per push. */
async function seed(service, token) {
  const t = Date.now();
  for (let start = 0; start < NOTES; start += PER_PUSH) {
    const notes = [];
    for (let i = start; i < Math.min(NOTES, start + PER_PUSH); i++) {
      notes.push(pushedNote(noteUpdate(i), t));
    }
    const reply = await service.call(token, 'POST', '/api/sync', { notebooks: [], notes });
    if (reply.ok.length !== notes.length) throw new Error('the service refused seeded notes');
  }
}

function line(name, ms, goalMs, extra = '') {
  const verdict = goalMs === undefined ? '' : ms <= goalMs ? '  met' : '  MISSED';
  const goal = goalMs === undefined ? 'reference' : `<= ${(goalMs / 1000).toFixed(0)} s`;
  console.log(
    `  ${name.padEnd(44)} ${(ms / 1000).toFixed(2).padStart(7)} s   goal: ${goal}${verdict}${extra}`,
  );
}

const dist = tempDir('marlix-bench-page-');
const dataDir = tempDir('marlix-bench-data-');
const service = new NotesService(dataDir);
let pages;
let browser;
try {
  await buildHarness(dist);
  pages = await serveStatic(dist);
  await service.start();
  console.log(`seeding ${NOTES} notes...`);
  await seed(service, await service.signIn('dev'));
  browser = await launchBrowser();
  const device = await Device.create({
    browser,
    pageUrl: pages.url,
    service,
    sub: 'dev',
    label: 'bench',
    manual: true,
  });
  console.log('\nsync (Chromium, local notes service)');
  const pull = await device.eval((d, n) => d.timeFirstPull(n), NOTES);
  if (pull.notes !== NOTES) throw new Error(`the first pull brought ${pull.notes} notes`);
  line(`first pull of ${NOTES} notes (${pull.runs} run(s))`, pull.ms, 10_000);

  await device.eval((d, n) => d.editNotes(n), DIRTY);
  const edited = await device.eval((d) => d.timePush());
  if (edited.pending !== DIRTY || edited.left !== 0)
    throw new Error(`push: ${JSON.stringify(edited)}`);
  line(`push of ${DIRTY} edited notes`, edited.ms, 2_000);

  await device.eval((d, n) => d.newNotes(n), DIRTY);
  const created = await device.eval((d) => d.timePush());
  line(`push of ${DIRTY} new notes, sent whole`, created.ms);
  console.log();
} finally {
  await browser?.close();
  await pages?.close();
  await service.kill();
  removeDir(dist);
  removeDir(dataDir);
}
