/**
 * What the convergence runs stand on: the harness page built with Vite and served from a small
 * static server, the local notes service as a child process that can be killed and started
 * again on the same port and data, and Chromium with one browser context per device.
 */
import { spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { build } from 'vite';
import { launchChromium } from '../e2e/chromium.mjs';

const here = import.meta.dirname;
const devserverDir = resolve(here, '../../devserver');

const madeDirs = new Set();
process.once('exit', () => {
  for (const dir of madeDirs) rmSync(dir, { recursive: true, force: true });
});

/** A new folder under the system's temporary folder, removed when this process ends at last. */
export function tempDir(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  madeDirs.add(dir);
  return dir;
}

/** Builds the harness page into `outDir`. */
export async function buildHarness(outDir) {
  await build({
    configFile: join(here, 'vite.config.ts'),
    logLevel: 'error',
    build: { outDir, emptyOutDir: true },
  });
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.map': 'application/json' };

/** Serves the built page on a free loopback port; answers { url, close }. */
export async function serveStatic(root) {
  const server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => server.close(done)),
  };
}

/**
 * The local notes service in a process of its own, so that a run can kill it as a crash would
 * and start it again on the same port and data.
 */
export class NotesService {
  constructor(dataDir) {
    this.dataDir = dataDir;
    this.port = 0;
    this.child = null;
    this.log = '';
  }

  get url() {
    return `http://127.0.0.1:${this.port}`;
  }

  get running() {
    return this.child !== null;
  }

  async start() {
    const child = spawn(
      process.execPath,
      [
        '--import',
        'tsx',
        'src/main.ts',
        '--port',
        String(this.port),
        '--data',
        this.dataDir,
        '--dev-login',
      ],
      { cwd: devserverDir, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    this.child = child;
    // However this process ends, the service must not outlive it holding its port.
    const stopWithUs = () => child.kill('SIGKILL');
    process.once('exit', stopWithUs);
    child.once('exit', () => process.off('exit', stopWithUs));
    const listening = new Promise((resolveListen, reject) => {
      const onData = (chunk) => {
        this.log += chunk;
        const m = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(this.log);
        if (m) {
          this.port = Number(m[1]);
          resolveListen();
        }
      };
      child.stdout.on('data', onData);
      child.stderr.on('data', (chunk) => (this.log += chunk));
      child.once('exit', (code) =>
        reject(new Error(`the notes service ended (${code}):\n${this.log}`)),
      );
    });
    this.log = '';
    await listening;
  }

  /** Ends the service at once, as a crash would; its data stays. */
  async kill() {
    const child = this.child;
    if (!child) return;
    this.child = null;
    const ended = new Promise((done) => child.once('exit', done));
    child.kill('SIGKILL');
    await ended;
  }

  async restart() {
    await this.kill();
    await this.start();
  }

  async call(token, method, path, body) {
    const answer = await fetch(this.url + path, {
      method,
      headers: {
        Authorization: `Bearer ${token}`,
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await answer.text();
    if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status} ${text}`);
    return text ? JSON.parse(text) : null;
  }

  /** A new session of the account, through development sign-in. */
  async signIn(sub) {
    const answer = await fetch(`${this.url}/api/auth/app`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ as: sub, device: 'convergence' }),
    });
    if (!answer.ok) throw new Error(`sign-in as ${sub}: ${answer.status}`);
    return (await answer.json()).token;
  }
}

// Ctrl-C, a closed terminal or a closed pipe end the run through the exit handlers above.
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.once(signal, () => process.exit(130));
process.stdout.on('error', () => process.exit(1));

export function launchBrowser() {
  return launchChromium(process.env.CONVERGENCE_CHROMIUM);
}

const STEP_MS = 20_000;

/** One simulated device: a browser context of its own with the harness page booted in it. */
export class Device {
  constructor({ browser, pageUrl, service, sub, label, manual = false }) {
    this.manual = manual;
    this.browser = browser;
    this.service = service;
    this.sub = sub;
    this.label = label;
    this.errors = [];
    this.offline = false;
    this.context = null;
    this.page = null;
    this.token = '';
    this.pageUrl = pageUrl;
  }

  static async create(options) {
    const device = new Device(options);
    device.context = await options.browser.newContext();
    device.context.setDefaultTimeout(STEP_MS);
    if (options.latency) {
      // Requests take a while to leave, as over a real network, so that changes made while a
      // push is away are common rather than rare.
      await device.context.route(`${options.service.url}/api/**`, async (route) => {
        await new Promise((done) => setTimeout(done, options.latency()));
        await route.continue().catch(() => undefined);
      });
    }
    device.token = await options.service.signIn(options.sub);
    await device.openPage();
    return device;
  }

  async openPage() {
    this.page = await this.context.newPage();
    this.page.on('pageerror', (error) => this.errors.push(String(error?.stack ?? error)));
    this.frames = [];
    this.page.on('websocket', (ws) => {
      const note = (dir) => (frame) =>
        this.frames.push(`${Date.now() % 100000} ${dir} ${String(frame.payload).slice(0, 60)}`);
      this.frames.push(`${Date.now() % 100000} socket ${ws.url()}`);
      ws.on('framesent', note('>'));
      ws.on('framereceived', note('<'));
      ws.on('close', () => this.frames.push(`${Date.now() % 100000} closed`));
    });
    await this.page.goto(this.pageUrl);
    await this.boot();
  }

  async boot() {
    await this.page.waitForFunction(() => 'driver' in window);
    await this.eval((d, options) => d.boot(options), {
      server: this.service.url,
      token: this.token,
      sub: this.sub,
      label: this.label,
      manual: this.manual,
    });
  }

  /** Runs `fn(driver, arg)` in the page. */
  async eval(fn, arg) {
    return this.page.evaluate(
      ([source, value]) => {
        const run = new Function(`return (${source})`)();
        return run(window.driver, value);
      },
      [fn.toString(), arg],
    );
  }

  async setOffline(offline) {
    this.offline = offline;
    await this.context.setOffline(offline);
  }

  async close() {
    await this.context?.close().catch(() => undefined);
  }
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
  madeDirs.delete(dir);
}
