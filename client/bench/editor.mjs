// The editor in Chromium: key to next paint while typing at the end of a long note, opening that
// note, and ticking an item of a long checklist. Bundles bench/editorPage.ts as the other page
// benchmarks are bundled, serves it on loopback with the client's style sheet, and drives it with
// Playwright. Prints figures beside their goals; nothing passes or fails on time.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { launchChromium } from '../e2e/chromium.mjs';
import { pageBundle } from '../e2e/pageBundle.mjs';

const here = import.meta.dirname;
const KEYS = 300;
const OPENS = 15;
const TICKS = 40;
// BENCH_TRACE=<file>: a trace of the typing, and each key's sample set beside the time the
// browser presented its frame (the trace's Event Timing records it unrounded).
const TRACE = process.env.BENCH_TRACE;
const TRACE_CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'disabled-by-default-devtools.timeline.frame',
  'benchmark',
];

function quantile(samples, q) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  return sorted[low] + (sorted[Math.ceil(at)] - sorted[low]) * (at - low);
}

/** Each key's sample beside the presentation of its frame in the trace, in milliseconds. */
function compareWithTrace(keySamples, keyTimes) {
  const records = [];
  for (const event of JSON.parse(readFileSync(TRACE, 'utf8')).traceEvents) {
    const data = event.name === 'EventTiming' && event.ph === 'b' ? event.args.data : undefined;
    if (data?.type === 'keydown') records.push(data);
  }
  // The page's time stamps are coarsened; the trace's are not.
  const browserTimes = keyTimes.map(
    (time) => records.find((data) => Math.abs(data.timeStamp - time) < 0.5)?.duration,
  );
  if (browserTimes.some((time) => time === undefined)) {
    console.log('  trace: some keys have no Event Timing record');
    return;
  }
  const late = keySamples.map((sample, i) => sample - browserTimes[i]);
  const row = (name, values) =>
    `${name} median ${quantile(values, 0.5).toFixed(1)}, 99th percentile ${quantile(values, 0.99).toFixed(1)}`;
  console.log(`  trace: ${row('presented', browserTimes)} ms; ${row('sample', keySamples)} ms`);
  console.log(
    `  trace: sample minus presentation ${row('', late)}, from ${Math.min(...late).toFixed(1)} to ` +
      `${Math.max(...late).toFixed(1)} ms`,
  );
}

let server;
let browser;
try {
  // Built as the other page benchmarks are, with the same build settings; nothing here reaches
  // the addresses they name.
  const script = await pageBundle('es', 'bench/editorPage.ts');
  const styles = ['app.css', 'editor.css']
    .map((name) => readFileSync(join(here, '../src/styles', name), 'utf8'))
    .join('\n');
  const page = `<!doctype html><html lang="en-GB"><head><meta charset="utf-8"><style>${styles}</style></head>
<body><script type="module" src="/page.js"></script></body></html>`;
  server = createServer((request, response) => {
    if (request.url === '/page.js') {
      response.writeHead(200, { 'Content-Type': 'text/javascript' });
      response.end(script);
    } else if (request.url === '/') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(page);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}/`;

  browser = await launchChromium(process.env.E2E_CHROMIUM);
  const tab = await (
    await browser.newContext({ viewport: { width: 1280, height: 900 } })
  ).newPage();
  tab.on('pageerror', (error) => console.error('page error:', error.message));
  await tab.goto(base);
  const { longNote, list } = await tab.evaluate(() => window.benchReady);

  const closePanel = async () => {
    if ((await tab.locator('.editor-panel').count()) === 0) return;
    await tab.keyboard.press('Escape');
    await tab.locator('.editor-panel').waitFor({ state: 'detached' });
  };
  for (let i = 0; i < OPENS; i++) {
    await closePanel();
    await tab.evaluate((id) => window.benchOpen(id), longNote);
    await tab.click('#open');
    await tab.waitForFunction((n) => window.benchSamples.open.length >= n, i + 1);
  }
  // The panel of the last opening stays: type at the end of its body.
  await tab.locator('.ProseMirror').click();
  await tab.keyboard.press('Control+End');
  if (TRACE) await browser.startTracing(tab, { path: TRACE, categories: TRACE_CATEGORIES });
  for (let i = 0; i < KEYS; i++) {
    // A person's key falls anywhere in a frame. Pressed as soon as the last key's paint is seen
    // (the poll below answers at the start of a frame), every key would land just after a frame
    // began and wait almost a whole one for the next; so each key waits for a frame to begin and
    // then a delay that walks across the frame (0 to 16 ms, in steps of 7 ms modulo 17).
    await tab.evaluate(
      (delay) => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, delay))),
      (i * 7) % 17,
    );
    await tab.keyboard.press(i % 7 === 6 ? 'Space' : 'KeyA');
    // This key's own paint before the next key: a key pressed before the last one is painted
    // queues behind it, and its time would hold the other key's work.
    await tab.waitForFunction((n) => window.benchSamples.key.length >= n, i + 1, {
      polling: 'raf',
    });
  }
  if (TRACE) await browser.stopTracing();

  await closePanel();
  await tab.evaluate((id) => window.benchOpen(id), list);
  await tab.click('#open');
  await tab.locator('.checklist .item-check').first().waitFor();
  // Ticking moves the item away from the unticked rows (the ticked ones are hidden), so the
  // first box is always another unticked item. The box is found by the page's own query and
  // clicked where it is: a locator's click walks every element of the page in script to find
  // it, and that work and its garbage would land in the ticks measured.
  const tickFirst = async () => {
    const { x, y } = await tab.evaluate(() => {
      const box = document.querySelector('.checklist .item-check').getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    });
    await tab.mouse.click(x, y);
  };
  for (let i = 0; i < TICKS; i++) {
    await tickFirst();
    await tab.waitForFunction((n) => window.benchSamples.tick.length >= n, i + 1, {
      polling: 'raf',
    });
  }

  if (process.env.BENCH_PROFILE) {
    const cdp = await tab.context().newCDPSession(tab);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.start');
    for (let i = 0; i < 5; i++) {
      await tickFirst();
      await tab.waitForFunction((n) => window.benchSamples.tick.length >= n, TICKS + i + 1, {
        polling: 'raf',
      });
    }
    const { profile } = await cdp.send('Profiler.stop');
    const self = new Map();
    const dt = profile.timeDeltas;
    profile.samples.forEach((id, i) => self.set(id, (self.get(id) ?? 0) + (dt[i] ?? 0)));
    const rows = profile.nodes.map((n) => [
      self.get(n.id) ?? 0,
      `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber}`,
    ]);
    rows.sort((a, b) => b[0] - a[0]);
    for (const [t, name] of rows.slice(0, 25)) console.log((t / 1000).toFixed(1).padStart(8), name);
  }
  const samples = await tab.evaluate(() => window.benchSamples);
  const browserKeys = await tab.evaluate(() => window.benchBrowserKeys());
  if (process.env.BENCH_PROFILE) {
    for (const name of ['benchScript']) {
      const times = await tab.evaluate((key) => window[key].map((t) => Math.round(t)), name);
      console.log(name, JSON.stringify(times));
    }
  }
  const rows = [
    ['key to next paint, end of a 100,000-character note, median', quantile(samples.key, 0.5), 16],
    [
      'key to next paint, end of a 100,000-character note, 99th percentile',
      quantile(samples.key, 0.99),
      33,
    ],
    ['opening that note: click to editable and painted, median', quantile(samples.open, 0.5), 150],
    [
      'ticking an item of a 1,000-item checklist to redrawn, median',
      quantile(samples.tick, 0.5),
      16,
    ],
  ];
  console.log('\nEditor in Chromium');
  for (const [name, value, goal] of rows) {
    const met = value <= goal ? 'met' : 'NOT MET';
    console.log(
      `  ${name.padEnd(72)} ${value.toFixed(1).padStart(8)} ms  goal <= ${goal} ms  ${met}`,
    );
  }
  // The same keys as the browser times them, for comparison: its presentation comes a few
  // milliseconds after the page's sample ends (the frame is drawn after the page's part of it).
  const stepped = (q) => {
    const value = quantile(browserKeys, q);
    return value < 16 ? 'under 16' : `${value.toFixed(0)}`;
  };
  console.log(
    `  the same ${browserKeys.length} keys by the browser's Event Timing (8 ms steps): ` +
      `median ${stepped(0.5)} ms, 99th percentile ${stepped(0.99)} ms`,
  );
  if (TRACE) compareWithTrace(samples.key, await tab.evaluate(() => window.benchKeyTimes));
} finally {
  await browser?.close();
  server?.close();
}
