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

function quantile(samples, q) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  return sorted[low] + (sorted[Math.ceil(at)] - sorted[low]) * (at - low);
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
  for (let i = 0; i < KEYS; i++) {
    await tab.keyboard.press(i % 7 === 6 ? 'Space' : 'KeyA');
    await tab.waitForFunction((n) => window.benchSamples.key.length >= n, i + 2, {
      polling: 'raf',
    });
  }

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
} finally {
  await browser?.close();
  server?.close();
}
