import type { FieldRegister, RegisterMap } from './records';

/** Compact JSON text of a value: the form compared by the setters and the merge. */
export function jsonText(value: unknown): string {
  // JSON.stringify answers undefined for undefined; treat it as a distinct, smallest text.
  return JSON.stringify(value) ?? '';
}

/**
 * The register's value, or the fallback when the map has none under that name (a register
 * holding null yields null). Values are not checked: the caller names the type it expects.
 */
export function fieldValue<T = unknown>(
  map: RegisterMap | undefined,
  name: string,
  fallback?: T,
): T {
  const register = map && Object.hasOwn(map, name) ? map[name] : undefined;
  return (register ? register.v : fallback) as T;
}

/** A stamp that beats the register it replaces, even when the clock stepped back. */
export function nextStamp(current?: FieldRegister): number {
  return Math.max(Date.now(), (current?.t ?? 0) + 1);
}

/** Does the incoming register win over the local one? Later stamp, then greater JSON text. */
export function registerWins(incoming: FieldRegister, local: FieldRegister | undefined): boolean {
  if (!local) return true;
  if (incoming.t !== local.t) return incoming.t > local.t;
  return jsonText(incoming.v) > jsonText(local.v);
}

/**
 * A new map holding, per field, the winning register of the two maps; the local map itself
 * when nothing comes in (maps are never changed in place). Neither input changes.
 */
export function mergeRegisters(local: RegisterMap, incoming: RegisterMap): RegisterMap {
  // Most merges lay a record's pending registers over it, and most records have none.
  if (Object.keys(incoming).length === 0) return local;
  const merged: Record<string, FieldRegister> = { ...local };
  for (const [name, register] of Object.entries(incoming)) {
    if (registerWins(register, Object.hasOwn(merged, name) ? merged[name] : undefined)) {
      // Defined rather than assigned, so that a field named "__proto__" stays a field.
      Object.defineProperty(merged, name, {
        value: register,
        enumerable: true,
        writable: true,
        configurable: true,
      });
    }
  }
  return merged;
}

/** A copy of the map with one register replaced. */
export function withRegister(map: RegisterMap, name: string, register: FieldRegister): RegisterMap {
  return { ...map, [name]: register };
}
