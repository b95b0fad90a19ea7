/**
 * Vite plugin that writes /sw.js from src/worker/sw.js with the build's stamp and the list of
 * files the worker keeps for offline use, both taken from the bundle being written. The list
 * is never kept by hand: one stale name would make every install fail.
 */
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { OutputBundle } from 'rolldown';
import type { Plugin } from 'vite';

/** Files outside the bundle's chunks that the page needs to open offline. */
export const KEPT_FILES = [
  '/manifest.webmanifest',
  '/img/notes-icon.svg',
  '/img/icon-192.png',
  '/img/marlix-notes-light.svg',
  '/img/marlix-notes-dark.svg',
  '/fonts/bricolage.ttf',
  '/fonts/atkinson-next.ttf',
];

/** The worker's text with its two build constants filled in. */
export function workerSource(template: string, version: string, assets: string[]): string {
  const filled = template
    .replace(/^const VERSION = .*;$/m, `const VERSION = ${JSON.stringify(version)};`)
    .replace(/^const ASSETS = .*;$/m, `const ASSETS = ${JSON.stringify(assets)};`);
  if (!filled.includes(JSON.stringify(version)) || !filled.includes(JSON.stringify(assets))) {
    throw new Error('src/worker/sw.js lost its VERSION or ASSETS line');
  }
  return filled;
}

/** Every script chunk and style sheet the bundle writes under assets/, by address. */
export function bundledFiles(bundle: OutputBundle): string[] {
  return Object.values(bundle)
    .map((file) => file.fileName)
    .filter((name) => name.startsWith('assets/') && /\.(js|css)$/.test(name))
    .map((name) => `/${name}`)
    .sort();
}

function bytesOf(source: string | Uint8Array): Uint8Array {
  return typeof source === 'string' ? Buffer.from(source) : source;
}

export function serviceWorker(root: string): Plugin {
  const template = join(root, 'src', 'worker', 'sw.js');
  const publicDir = join(root, 'public');
  return {
    name: 'marlix-service-worker',
    apply: 'build',
    // After the page, the style sheet and the fonts have been added to the bundle.
    enforce: 'post',
    generateBundle(_options, bundle) {
      const contentOf = (address: string): Uint8Array => {
        const name = address === '/' ? 'index.html' : address.slice(1);
        const file = bundle[name];
        if (file) return bytesOf(file.type === 'chunk' ? file.code : file.source);
        const copied = join(publicDir, name);
        if (existsSync(copied)) return readFileSync(copied);
        throw new Error(`the service worker would keep ${address}, which the build does not write`);
      };
      const assets = ['/', ...KEPT_FILES, ...bundledFiles(bundle)];
      const text = readFileSync(template, 'utf8');
      // The stamp changes whenever any kept file or the worker itself changes.
      const digest = createHash('sha256').update(text);
      for (const address of assets) digest.update(address).update('\0').update(contentOf(address));
      const version = digest.digest('hex').slice(0, 12);
      this.emitFile({
        type: 'asset',
        fileName: 'sw.js',
        source: workerSource(text, version, assets),
      });
    },
  };
}
