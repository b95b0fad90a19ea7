// Runs the client's benchmarks in plain Node: `node bench/run.mjs [name ...]` from client/.
// Each bench/*.bench.ts is bundled with the client's own bundler (rolldown, which Vite uses)
// and run in turn; each prints its figures beside their goals. Nothing here passes or fails on
// time, and no benchmark is part of the test suite.
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { build } from 'rolldown';

const here = import.meta.dirname;
const wanted = process.argv.slice(2);
const files = readdirSync(here)
  .filter((file) => file.endsWith('.bench.ts'))
  .filter((file) => wanted.length === 0 || wanted.some((name) => file.startsWith(name)))
  .sort();
const out = mkdtempSync(join(tmpdir(), 'marlix-bench-'));
try {
  for (const file of files) {
    const bundle = join(out, file.replace(/\.ts$/, '.mjs'));
    await build({
      input: join(here, file),
      platform: 'node',
      logLevel: 'silent',
      // One file per benchmark, lazily loaded modules included.
      output: { file: bundle, format: 'esm', codeSplitting: false },
    });
    await import(pathToFileURL(bundle).href);
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
