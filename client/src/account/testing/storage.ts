import { vi } from 'vitest';

/** As a browser with storage switched off: touching it throws. Undo with `vi.unstubAllGlobals`. */
export function breakStorage(): void {
  const fail = (): never => {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  };
  vi.stubGlobal('localStorage', { getItem: fail, setItem: fail, removeItem: fail });
}
