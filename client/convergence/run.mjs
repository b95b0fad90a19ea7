// Randomized convergence of the sync engine in real browsers against the local notes service.
//   node convergence/run.mjs short          the quick runs of `make test`
//   node convergence/run.mjs long           new seeds until the time is up (`make soak`)
// CONVERGENCE_SEED=<n> replays a seed; CONVERGENCE_ONLY=<scenario> runs one scenario;
// CONVERGENCE_MINUTES sets the long run's length (default 15).
import { buildHarness, launchBrowser, removeDir, serveStatic, tempDir } from './harness.mjs';
import { runScenario, SCENARIOS } from './scenarios.mjs';

const mode = process.argv[2] ?? 'short';
if (mode !== 'short' && mode !== 'long') {
  console.error('usage: node convergence/run.mjs short|long');
  process.exit(2);
}

const SETTINGS = {
  short: { ops: 160, load: { spells: 3, restarts: 1, reloads: 2 } },
  long: { ops: 700, load: { spells: 12, restarts: 3, reloads: 6 } },
};
const only = process.env.CONVERGENCE_ONLY;
if (only && !(only in SCENARIOS)) {
  console.error(`no scenario "${only}"; there are: ${Object.keys(SCENARIOS).join(', ')}`);
  process.exit(2);
}
const names = only ? [only] : Object.keys(SCENARIOS);
const givenSeed = Number(process.env.CONVERGENCE_SEED);
const firstSeed =
  Number.isInteger(givenSeed) && givenSeed > 0
    ? givenSeed
    : 1 + Math.floor(Math.random() * 2 ** 30);
const minutes = Number(process.env.CONVERGENCE_MINUTES ?? 15);
const started = Date.now();

const dist = tempDir('marlix-convergence-page-');
let pages;
let browser;
let failed = false;
try {
  await buildHarness(dist);
  pages = await serveStatic(dist);
  browser = await launchBrowser();
  let seed = firstSeed;
  let runs = 0;
  do {
    for (const name of names) {
      const began = Date.now();
      const { ops, load } = SETTINGS[mode];
      try {
        const summary = await runScenario(name, {
          browser,
          pageUrl: pages.url,
          seed,
          ops,
          load,
        });
        const seconds = ((Date.now() - began) / 1000).toFixed(1);
        console.log(`ok   ${name} (seed ${seed}, ${seconds} s): ${summary}`);
      } catch (error) {
        failed = true;
        console.log(`FAIL ${error.stack ?? error}`);
        console.log(
          `replay: CONVERGENCE_SEED=${seed} CONVERGENCE_ONLY=${name} scripts/convergence ${mode}`,
        );
        break;
      }
      runs += 1;
    }
    seed += 1;
  } while (!failed && mode === 'long' && Date.now() - started < minutes * 60_000);
  const total = ((Date.now() - started) / 1000).toFixed(1);
  console.log(`convergence ${mode}: ${failed ? 'FAILED' : 'passed'}, ${runs} run(s) in ${total} s`);
} finally {
  await browser?.close();
  await pages?.close();
  removeDir(dist);
}
process.exit(failed ? 1 : 0);
