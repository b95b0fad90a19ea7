import { readFileSync } from 'node:fs';
import {
  createServer as createHttpServer,
  type IncomingMessage,
  type ServerResponse,
} from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import type { AddressInfo } from 'node:net';
import { resolve } from 'node:path';
import { addAccountRoutes } from './accounts/accountRoutes.ts';
import { addOidcRoutes } from './accounts/oidc.ts';
import { addSignInRoutes } from './accounts/signIn.ts';
import { seedUsers } from './accounts/users.ts';
import { openDb } from './db.ts';
import { addFileRoutes } from './files/routes.ts';
import { JSON_LIMIT } from './http/body.ts';
import { HttpError, notFound } from './http/errors.ts';
import { sendError } from './http/respond.ts';
import { Router } from './http/router.ts';
import { LiveHub } from './live/hub.ts';
import { ReminderScheduler } from './live/reminders.ts';
import type { Services } from './services.ts';
import { addShareRoutes } from './sharing/routes.ts';
import { addHistoryRoutes } from './sync/history.ts';
import { addSyncRoutes } from './sync/routes.ts';
import { ensureCertificate } from './tls/certificate.ts';
import { serveWeb } from './web/static.ts';

export const DEFAULT_FILE_LIMIT = 26_214_400;
export const DEFAULT_STORAGE_LIMIT = 1_073_741_824;

export interface ServerOptions {
  /** 0 picks a free port. */
  port: number;
  dataDir: string;
  devLogin?: boolean;
  https?: boolean;
  /** A web build to serve at the root. */
  webDir?: string;
  fileLimit?: number;
  storageLimit?: number;
  /** Largest push request taken (default 64 MiB); tests set a small one. */
  pushLimit?: number;
}

export interface RunningServer {
  url: string;
  port: number;
  /** With https: the test authority's certificate (PEM) to trust. */
  caPath?: string;
  close(): Promise<void>;
}

/** Paths that belong to the service even when a web build is served. */
function isServicePath(pathname: string): boolean {
  return /^\/(api|auth|oauth|\.well-known|internal)(\/|$)/.test(pathname);
}

function allowCrossOrigin(res: ServerResponse): void {
  // App builds call across origins with a bearer token and no cookies, so "*" admits them and
  // still keeps other sites from using a browser's cookie.
  res.setHeader('Access-Control-Allow-Origin', '*');
}

/** Starts the notes service and account service on 127.0.0.1 only. */
export async function startServer(options: ServerOptions): Promise<RunningServer> {
  const dataDir = resolve(options.dataDir);
  const db = openDb(dataDir);
  seedUsers(db);
  const live = new LiveHub(db);
  const reminders = new ReminderScheduler(db, live);
  const scheme = options.https ? 'https' : 'http';
  let port = options.port;
  const services: Services = {
    db,
    dataDir,
    devLogin: options.devLogin ?? false,
    secure: options.https ?? false,
    fileLimit: options.fileLimit ?? DEFAULT_FILE_LIMIT,
    storageLimit: options.storageLimit ?? DEFAULT_STORAGE_LIMIT,
    pushLimit: options.pushLimit ?? JSON_LIMIT,
    origin: () => `${scheme}://127.0.0.1:${port}`,
    originFor(req) {
      const host = req.headers.host ?? '';
      const loopback = ['127.0.0.1', 'localhost', '[::1]'].map((name) => `${name}:${port}`);
      return loopback.includes(host.toLowerCase())
        ? `${scheme}://${host.toLowerCase()}`
        : this.origin();
    },
    live,
    reminders,
  };

  const router = new Router();
  addSignInRoutes(router, services);
  addOidcRoutes(router, services);
  addAccountRoutes(router, services);
  addSyncRoutes(router, services);
  addHistoryRoutes(router, services);
  addFileRoutes(router, services);
  addShareRoutes(router, services);
  const webDir = options.webDir && resolve(options.webDir);

  const handle = async (req: IncomingMessage, res: ServerResponse) => {
    allowCrossOrigin(res);
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'Access-Control-Allow-Methods': 'GET, HEAD, POST, PUT, PATCH, DELETE',
        'Access-Control-Allow-Headers': 'Authorization, Content-Type',
        'Access-Control-Max-Age': '600',
      });
      res.end();
      return;
    }
    try {
      const url = new URL(req.url ?? '/', services.origin());
      const method = req.method ?? 'GET';
      const route = router.match(method, url.pathname);
      if (route) {
        await route.handler({ req, res, url, params: route.params });
        return;
      }
      const readable = method === 'GET' || method === 'HEAD';
      if (
        webDir &&
        readable &&
        !isServicePath(url.pathname) &&
        serveWeb(webDir, req, res, url.pathname)
      ) {
        return;
      }
      throw notFound();
    } catch (err) {
      if (err instanceof HttpError) {
        sendError(res, err.status, err.message);
      } else {
        console.error('devserver: request failed:', err);
        sendError(res, 500, 'Something went wrong on the notes service.');
      }
    }
  };

  const tls = options.https ? ensureCertificate(dataDir) : undefined;
  const server = tls
    ? createHttpsServer(
        { cert: readFileSync(tls.certPath), key: readFileSync(tls.keyPath) },
        handle,
      )
    : createHttpServer(handle);
  server.on('upgrade', (req, socket, head) => {
    if (new URL(req.url ?? '/', services.origin()).pathname === '/api/live') {
      live.handleUpgrade(req, socket, head);
    } else {
      socket.destroy();
    }
  });

  await new Promise<void>((resolveListen, reject) => {
    server.once('error', reject);
    server.listen(options.port, '127.0.0.1', () => resolveListen());
  });
  port = (server.address() as AddressInfo).port;
  reminders.start();

  let closed: Promise<void> | undefined;
  return {
    url: services.origin(),
    port,
    caPath: tls?.caPath,
    close() {
      closed ??= new Promise<void>((done) => {
        reminders.stop();
        live.close();
        server.close(() => {
          db.close();
          done();
        });
        server.closeAllConnections();
      });
      return closed;
    },
  };
}
