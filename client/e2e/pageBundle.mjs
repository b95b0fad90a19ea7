/**
 * The io tests' page module (src/io/testing/inPage.ts) and its libraries as one classic script
 * that sets the global `ioProbe`, for pages of a real browser or of the desktop program.
 * Run directly, it writes the script to standard output.
 */
import { join } from 'node:path';
import { build } from 'vite';

const CLIENT = join(import.meta.dirname, '..');

export async function pageBundle() {
  const output = await build({
    configFile: false,
    root: CLIENT,
    logLevel: 'error',
    define: {
      __MARLIX_NOTES_ORIGIN__: '"http://127.0.0.1"',
      __MARLIX_ACCOUNT_HOST__: '"127.0.0.1"',
      __MARLIX_MAKER_DOMAIN__: '"example.test"',
      __MARLIX_DEV_LOGIN__: 'false',
      __MARLIX_TAKEOUT_HOST__: '"takeout.example.test"',
    },
    build: {
      write: false,
      minify: false,
      lib: {
        entry: join(CLIENT, 'src/io/testing/inPage.ts'),
        formats: ['iife'],
        name: 'ioProbe',
        fileName: 'io-probe',
      },
    },
  });
  return [output].flat()[0].output.find((file) => file.type === 'chunk').code;
}

if (process.argv[1] === import.meta.filename) {
  process.stdout.write(await pageBundle());
}
