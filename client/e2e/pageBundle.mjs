/**
 * The io tests' page module (src/io/testing/inPage.ts) and its libraries as one classic script
 * that sets the global `ioProbe`, for pages of a real browser or of the desktop program.
 * Run directly, it writes the script to standard output.
 */
import { join } from 'node:path';
import { parseAst } from 'rolldown/parseAst';
import { build } from 'vite';

const CLIENT = join(import.meta.dirname, '..');

export async function pageBundle(format = 'iife', entry = 'src/io/testing/inPage.ts') {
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
      // The pieces run as classic scripts, where "import.meta" does not parse; the address is
      // only where the pull's worker would come from, and the probe never pulls.
      'import.meta.url': '"http://127.0.0.1/io-probe.js"',
    },
    build: {
      write: false,
      minify: false,
      lib: {
        entry: join(CLIENT, entry),
        formats: [format],
        name: 'ioProbe',
        fileName: 'io-probe',
      },
    },
  });
  return [output].flat()[0].output.find((file) => file.type === 'chunk').code;
}

/**
 * The same as classic scripts of at most `limit` bytes each, to be run in order in one page:
 * the desktop program's inspector takes no larger message. Top-level declarations of one
 * script stay visible to the next, and the last piece sets `ioProbe`. Function declarations
 * come first, as one script would hoist them: a statement that runs at the top level may call
 * a function declared further down, which in a later piece would not exist yet.
 */
export async function pagePieces(limit = 40 * 1024) {
  const code = await pageBundle('es');
  const program = parseAst(code);
  const hoisted = (statement) => statement.type === 'FunctionDeclaration';
  const pieces = [];
  let piece = '';
  let exported = '';
  const statements = [
    ...program.body.filter(hoisted),
    ...program.body.filter((statement) => !hoisted(statement)),
  ];
  for (const statement of statements) {
    const text = code.slice(statement.start, statement.end);
    if (statement.type === 'ExportNamedDeclaration') {
      exported = statement.specifiers
        .map((specifier) => `${specifier.exported.name}: ${specifier.local.name}`)
        .join(', ');
      continue;
    }
    if (statement.type === 'ImportDeclaration') throw new Error('the probe imports a module');
    if (text.length > limit) throw new Error(`a statement of ${text.length} bytes`);
    if (piece.length + text.length + 1 > limit) {
      pieces.push(piece);
      piece = '';
    }
    piece += `${text}\n`;
  }
  pieces.push(`${piece}globalThis.ioProbe = { ${exported} };\n`);
  return pieces;
}

// Run directly: the script, or with --pieces the pieces as a JSON list.
if (process.argv[1] === import.meta.filename) {
  const pieces = process.argv.includes('--pieces');
  process.stdout.write(pieces ? JSON.stringify(await pagePieces()) : await pageBundle());
}
