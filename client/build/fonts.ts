/**
 * Vite plugin that ships the two typefaces as variable TrueType files. The npm font packages
 * carry WOFF2 only, so each is decompressed with Debian's woff2 tools at build time; the SIL
 * licence texts travel beside them.
 */
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Plugin } from 'vite';

interface FontSource {
  /** Served name under /fonts/. */
  file: string;
  licence: string;
  pkg: string;
  woff2: string;
}

const fonts: FontSource[] = [
  {
    file: 'bricolage.ttf',
    licence: 'OFL-Bricolage.txt',
    pkg: '@fontsource-variable/bricolage-grotesque',
    // "standard" carries the weight and width axes.
    woff2: 'files/bricolage-grotesque-latin-standard-normal.woff2',
  },
  {
    file: 'atkinson-next.ttf',
    licence: 'OFL-Atkinson.txt',
    pkg: '@fontsource-variable/atkinson-hyperlegible-next',
    woff2: 'files/atkinson-hyperlegible-next-latin-wght-normal.woff2',
  },
];

function decompress(woff2Path: string): Buffer {
  const dir = mkdtempSync(join(tmpdir(), 'marlix-fonts-'));
  try {
    const input = join(dir, 'font.woff2');
    copyFileSync(woff2Path, input);
    try {
      execFileSync('woff2_decompress', [input], { stdio: 'pipe' });
    } catch (error) {
      throw new Error(
        `woff2_decompress failed on ${woff2Path} (is the Debian package "woff2" installed?): ${String(error)}`,
      );
    }
    return readFileSync(join(dir, 'font.ttf'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export function variableFonts(root: string): Plugin {
  return {
    name: 'marlix-variable-fonts',
    apply: 'build',
    generateBundle() {
      for (const font of fonts) {
        const pkgDir = join(root, 'node_modules', font.pkg);
        this.emitFile({
          type: 'asset',
          fileName: `fonts/${font.file}`,
          source: decompress(join(pkgDir, font.woff2)),
        });
        this.emitFile({
          type: 'asset',
          fileName: `fonts/${font.licence}`,
          source: readFileSync(join(pkgDir, 'LICENSE')),
        });
      }
    },
  };
}
