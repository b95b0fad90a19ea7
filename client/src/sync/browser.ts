/** The browser's own view of the connection; true where there is no browser to ask. */
export function browserOnline(): boolean {
  return globalThis.navigator?.onLine !== false;
}
