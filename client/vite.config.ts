import { defineConfig } from 'vitest/config';
import { variableFonts } from './build/fonts';
import { cookieNoticeSettings } from './build/cookieNotice';
import { serviceWorker } from './build/serviceWorker';

/** Build settings shared with the desktop shell; the CMake build passes the same values. */
const settings = {
  notesOrigin: process.env['MARLIX_NOTES_ORIGIN'] ?? 'https://notes.marlix.uk',
  accountHost: process.env['MARLIX_ACCOUNT_HOST'] ?? 'id.marlix.uk',
  makerDomain: process.env['MARLIX_MAKER_DOMAIN'] ?? 'marlix.uk',
  devLogin: process.env['MARLIX_DEV_LOGIN'] === '1',
  takeoutHost: process.env['MARLIX_TAKEOUT_HOST'] ?? 'takeout.google.com',
};

/**
 * The chunk a module belongs to. The entry module needs only the store, with which it begins
 * reading the notes; the client follows (client, api, sync, files, yjs), and the editor panel
 * (editor, html), the export writers, the dialogs and the importers are loaded when first
 * used, the last two keeping the names of their own entry files.
 */
function chunkOf(id: string): string | null {
  const path = id.replace(/\\/g, '/');
  // The bundler's helpers first, or the first group with a module that needs one would take it
  // along, and every chunk that needs it would import that group (the lazy-loading helper once
  // took the notes model to the rich-text libraries). Chunk names are plain words.
  if (path.includes('vite/preload-helper')) return 'preload';
  if (/\/node_modules\/(yjs|lib0|y-protocols)\//.test(path)) return 'yjs';
  if (
    /\/node_modules\/(@tiptap|prosemirror-[^/]+|linkifyjs|orderedmap|rope-sequence|w3c-keyname)\//.test(
      path,
    )
  )
    return 'html';
  if (/\/src\/editor\/(schema|extensions|attachmentNode|htmlText)/.test(path)) return 'html';
  if (
    /\/src\/store\/|\/node_modules\/idb\/|\/src\/frame\/boot\/(earlyRead|accountInfo)\.ts$/.test(
      path,
    )
  )
    return 'store';
  if (/\/src\/(model|docs|bridge|account)\//.test(path)) return 'api';
  if (/\/src\/sync\//.test(path)) return 'sync';
  if (/\/src\/files\//.test(path)) return 'files';
  // Byte helpers of attachments that the exporter and the Evernote import share: in a group,
  // rather than in a common chunk of their own.
  if (/\/src\/io\/formats\/(md5|base64)\.ts$|\/node_modules\/@noble\/hashes\//.test(path))
    return 'files';
  // The rest of the client, also what the lazily loaded chunks share with it, so that those
  // import it rather than small common chunks of their own.
  if (/\/src\/(client|ui|frame|library|sidebar|actions|reminders|buildSettings)[/.]/.test(path))
    return 'client';
  if (/\/src\/dialogs\/[^/]+\.ts$/.test(path)) return 'client';
  if (/\/src\/editor\//.test(path)) return 'editor';
  return null;
}

export default defineConfig({
  root: import.meta.dirname,
  // Every reference in the page stays relative, so the same build works under any base path.
  base: './',
  publicDir: 'public',
  plugins: [
    variableFonts(import.meta.dirname),
    serviceWorker(import.meta.dirname),
    cookieNoticeSettings(settings),
  ],
  define: {
    __MARLIX_NOTES_ORIGIN__: JSON.stringify(settings.notesOrigin),
    __MARLIX_ACCOUNT_HOST__: JSON.stringify(settings.accountHost),
    __MARLIX_MAKER_DOMAIN__: JSON.stringify(settings.makerDomain),
    __MARLIX_DEV_LOGIN__: JSON.stringify(settings.devLogin),
    __MARLIX_TAKEOUT_HOST__: JSON.stringify(settings.takeoutHost),
  },
  build: {
    outDir: process.env['MARLIX_CLIENT_DIST'] ?? '../client-dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        // The module-namespace helper comes as "rolldown-runtime"; chunk names are plain words.
        chunkFileNames: (chunk) =>
          `assets/${chunk.name === 'rolldown-runtime' ? 'runtime' : '[name]'}-[hash].js`,
        // A group takes along the modules its own modules import, unless a group of higher
        // priority took them first. So libraries go first, so that an app chunk never swallows a
        // library it imports, and each app chunk before the chunks that import it (files imports
        // sync, which imports api).
        codeSplitting: {
          groups: [
            'preload',
            'yjs',
            'html',
            'store',
            'api',
            'sync',
            'files',
            'client',
            'editor',
          ].map((chunk, i, all) => ({
            name: (id: string) => (chunkOf(id) === chunk ? chunk : null),
            priority: 10 * (all.length - i),
          })),
        },
      },
    },
  },
  test: {
    environment: 'happy-dom',
    setupFiles: ['./vitest.setup.ts'],
    include: ['src/**/*.test.ts', 'tests/**/*.test.ts'],
    // Generous, because a small or busy machine runs many files side by side.
    testTimeout: 20000,
  },
});
