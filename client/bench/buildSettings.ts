/**
 * The build settings Vite would otherwise write into the client's modules, for benchmarks that
 * import them in plain Node. Import it before any client module, so it runs first.
 */
Object.assign(globalThis, {
  __MARLIX_NOTES_ORIGIN__: 'https://notes.invalid',
  __MARLIX_ACCOUNT_HOST__: 'id.invalid',
  __MARLIX_MAKER_DOMAIN__: 'invalid',
  __MARLIX_DEV_LOGIN__: false,
  __MARLIX_TAKEOUT_HOST__: 'takeout.invalid',
});
