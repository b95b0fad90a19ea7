// Import and export benchmarks in Chromium, each printed beside its goal: an account of 1,000
// notes with 200 attachments (20 MB) exported as the archive is built and zipped, its ENEX
// imported, and a Keep archive of the same size imported, all with the real store. Beside each
// time: the longest stretch in which the page could not draw. Run from anywhere:
// `node client/bench/importExport.mjs`. Figures are wall-clock and move with the machine's
// load; nothing here passes or fails.
import { launchChromium } from '../e2e/chromium.mjs';
import { pageBundle } from '../e2e/pageBundle.mjs';

const NOTES = 1000;
const FILES = 200;
const FILE_BYTES = 100 * 1024;
const GOAL_MS = 10_000;
// One line of Evernote checkboxes, at two counts whose times are compared.
const CHECKBOXES = [1000, 5000];
// A page that stops drawing for longer than this no longer looks alive.
const STALL_GOAL_MS = 500;

/** With BENCH_PROFILE set, the functions that took the most of a run's processor time. */
async function profiled(page, label, run) {
  if (!process.env.BENCH_PROFILE) return run();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
  await cdp.send('Profiler.start');
  const result = await run();
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.detach();
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes)
    for (const child of node.children ?? []) parent.set(child, node.id);
  const name = (node) => {
    const frame = node.callFrame;
    return `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.lineNumber + 1}`;
  };
  const self = new Map();
  const total = new Map();
  profile.samples.forEach((id, i) => {
    const dt = profile.timeDeltas[i] ?? 0;
    const key = name(byId.get(id));
    self.set(key, (self.get(key) ?? 0) + dt);
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const k = name(byId.get(at));
      if (!seen.has(k)) total.set(k, (total.get(k) ?? 0) + dt);
      seen.add(k);
    }
  });
  const top = (map) =>
    [...map]
      .sort((a, b) => b[1] - a[1])
      .slice(0, 30)
      .map(([k, t]) => `    ${(t / 1000).toFixed(0).padStart(7)} ms  ${k}`)
      .join('\n');
  console.log(
    `\n  profile of ${label}, self time:\n${top(self)}\n  with callees:\n${top(total)}\n`,
  );
  return result;
}

function line(label, run) {
  const met = run.ms <= GOAL_MS && run.longestStallMs <= STALL_GOAL_MS ? 'met' : 'NOT met';
  console.log(
    `  ${label.padEnd(52)} ${(run.ms / 1000).toFixed(2).padStart(7)} s (goal ${GOAL_MS / 1000} s)` +
      `  longest stall ${run.longestStallMs.toFixed(0).padStart(5)} ms (goal ${STALL_GOAL_MS} ms)` +
      `  ${(run.bytes / 1048576).toFixed(1)} MB  ${met}`,
  );
}

const script = await pageBundle('iife', 'src/io/testing/benchInPage.ts');
const browser = await launchChromium(process.env.E2E_CHROMIUM);
try {
  const context = await browser.newContext();
  // localhost is a secure context, as the app's pages are; nothing is fetched from it.
  await context.route('http://localhost/bench', (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>bench</title>' }),
  );
  const page = await context.newPage();
  page.setDefaultTimeout(600_000);
  await page.goto('http://localhost/bench');
  await page.addScriptTag({ content: script });
  console.log(
    `\nimport and export (Chromium, ${NOTES} notes, ${FILES} files of ${FILE_BYTES / 1024} KB)`,
  );
  await page.evaluate(
    ([n, f, b]) => window.ioProbe.makeAccount(n, f, b),
    [NOTES, FILES, FILE_BYTES],
  );
  line(
    'export of the account (archive built and zipped)',
    await profiled(page, 'the export', () => page.evaluate(() => window.ioProbe.benchExport())),
  );
  const enex = await profiled(page, 'the ENEX import', () =>
    page.evaluate(() => window.ioProbe.benchEnexImport()),
  );
  line(`ENEX import (${enex.progressCalls} progress calls)`, enex);
  const keep = await profiled(page, 'the Keep import', () =>
    page.evaluate(
      ([n, f, b]) => window.ioProbe.benchKeepImport(n, f, b),
      [NOTES, FILES, FILE_BYTES],
    ),
  );
  line(`Keep import (${keep.progressCalls} progress calls)`, keep);
  // One note of checkboxes all on one line: its time must grow with the count, not its square.
  // A small one first, so that neither count pays for compiling the code on its first run.
  await page.evaluate(() => window.ioProbe.benchEnexCheckboxes(100));
  const boxes = {};
  for (const count of CHECKBOXES) {
    boxes[count] = await profiled(page, `${count} checkboxes`, () =>
      page.evaluate((n) => window.ioProbe.benchEnexCheckboxes(n), count),
    );
    line(`ENEX note of ${count.toLocaleString('en')} checkboxes on one line`, boxes[count]);
  }
  const [few, many] = CHECKBOXES;
  console.log(
    `  ${`checkboxes ${many.toLocaleString('en')} / ${few.toLocaleString('en')}`.padEnd(52)} ` +
      `${(boxes[many].ms / boxes[few].ms).toFixed(1).padStart(7)} x  ` +
      `(linear in the count: ${many / few} or less; quadratic: ${(many / few) ** 2})`,
  );
  console.log();
} finally {
  await browser.close();
}
