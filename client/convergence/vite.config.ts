/**
 * The convergence harness page: a test-only build of the model, documents and sync engine with
 * a driver on `window`. Never part of the product build (the client's own config builds only
 * the product page).
 */
import { defineConfig } from 'vite';

export default defineConfig({
  root: import.meta.dirname,
  base: './',
  publicDir: false,
  logLevel: 'warn',
  define: {
    // An app build talks to the service named by the server override, which the driver sets.
    __MARLIX_NOTES_ORIGIN__: JSON.stringify('http://127.0.0.1'),
    __MARLIX_ACCOUNT_HOST__: JSON.stringify('127.0.0.1'),
    __MARLIX_MAKER_DOMAIN__: JSON.stringify('example.test'),
    __MARLIX_DEV_LOGIN__: 'true',
    __MARLIX_TAKEOUT_HOST__: JSON.stringify('takeout.example.test'),
  },
  build: {
    outDir: process.env['CONVERGENCE_DIST'] ?? 'dist',
    emptyOutDir: true,
    target: 'es2022',
    minify: false,
    sourcemap: true,
  },
});
