import { defineConfig } from 'vitest/config';
import { variableFonts } from './build/fonts';

/** Build settings shared with the desktop shell; the CMake build passes the same values. */
const settings = {
  notesOrigin: process.env['MARLIX_NOTES_ORIGIN'] ?? 'https://notes.marlix.uk',
  accountHost: process.env['MARLIX_ACCOUNT_HOST'] ?? 'id.marlix.uk',
  makerDomain: process.env['MARLIX_MAKER_DOMAIN'] ?? 'marlix.uk',
  devLogin: process.env['MARLIX_DEV_LOGIN'] === '1',
};

export default defineConfig({
  root: import.meta.dirname,
  // Every reference in the page stays relative, so the same build works under any base path.
  base: './',
  publicDir: 'public',
  plugins: [variableFonts(import.meta.dirname)],
  define: {
    __MARLIX_NOTES_ORIGIN__: JSON.stringify(settings.notesOrigin),
    __MARLIX_ACCOUNT_HOST__: JSON.stringify(settings.accountHost),
    __MARLIX_MAKER_DOMAIN__: JSON.stringify(settings.makerDomain),
    __MARLIX_DEV_LOGIN__: JSON.stringify(settings.devLogin),
  },
  build: {
    outDir: process.env['MARLIX_CLIENT_DIST'] ?? '../client-dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'happy-dom',
    setupFiles: ['./vitest.setup.ts'],
    include: ['src/**/*.test.ts', 'tests/**/*.test.ts'],
  },
});
