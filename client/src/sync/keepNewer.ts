import type { FieldRegister, RegisterMap } from '../model/records';

/**
 * What stays pending after a push was acknowledged: the current registers whose field was not
 * sent, or that were set again after the push was built (a greater stamp than the one sent).
 */
export function keepNewer(current: RegisterMap, sent: RegisterMap): RegisterMap {
  const kept: Record<string, FieldRegister> = {};
  for (const [name, register] of Object.entries(current)) {
    const before = Object.hasOwn(sent, name) ? sent[name] : undefined;
    if (before && register.t <= before.t) continue;
    // Defined rather than assigned, so that a field named "__proto__" stays a field.
    Object.defineProperty(kept, name, {
      value: register,
      enumerable: true,
      writable: true,
      configurable: true,
    });
  }
  return kept;
}

export function isEmptyMap(map: RegisterMap): boolean {
  return Object.keys(map).length === 0;
}
