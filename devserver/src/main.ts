import { parseArgs } from 'node:util';
import { startServer } from './server.ts';

const USAGE = `Usage: npm start -- [--port N] [--data DIR] [--dev-login] [--https] [--web DIR]

  --port N      port on 127.0.0.1 (default 8080; 0 picks a free one)
  --data DIR    data folder: database, files, certificate (default ./data)
  --dev-login   offer development sign-in to app builds
  --https       serve HTTPS with a generated test certificate
  --web DIR     also serve this web build at the root`;

function options() {
  try {
    const { values } = parseArgs({
      options: {
        port: { type: 'string', default: '8080' },
        data: { type: 'string', default: 'data' },
        'dev-login': { type: 'boolean', default: false },
        https: { type: 'boolean', default: false },
        web: { type: 'string' },
        help: { type: 'boolean', default: false },
      },
      strict: true,
    });
    if (values.help) {
      console.log(USAGE);
      process.exit(0);
    }
    const port = Number(values.port);
    if (!/^\d+$/.test(values.port) || port > 65535) throw new Error(`bad port "${values.port}"`);
    return {
      port,
      dataDir: values.data,
      devLogin: values['dev-login'],
      https: values.https,
      webDir: values.web,
    };
  } catch (err) {
    console.error(`${(err as Error).message}\n\n${USAGE}`);
    process.exit(2);
  }
}

const server = await startServer(options());
console.log(`listening on ${server.url}`);
if (server.caPath) console.log(`certificate authority: ${server.caPath}`);

const stop = () => void server.close().then(() => process.exit(0));
for (const signal of ['SIGINT', 'SIGTERM'] as const) process.once(signal, stop);

// npm does not pass a SIGTERM on to the script it runs: under `npm start`, stop when the process
// that started this one is gone, rather than holding the port for nobody.
if (process.env['npm_lifecycle_event'] === 'start') {
  const parent = process.ppid;
  setInterval(() => {
    if (process.ppid !== parent) stop();
  }, 500).unref();
}
