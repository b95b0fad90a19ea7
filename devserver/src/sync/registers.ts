import { badRequest } from '../http/errors.ts';
import { isObject, type Json } from '../http/validate.ts';

/** One last-writer-wins field: the value and its stamp in ms. */
export interface FieldRegister {
  v: Json;
  t: number;
}

export type RegisterMap = Record<string, FieldRegister>;

/**
 * The clients' rule: the later stamp wins; on equal stamps the greater compact JSON text of the
 * value wins (code unit order, which is how JavaScript compares strings).
 */
export function incomingWins(incoming: FieldRegister, local: FieldRegister | undefined): boolean {
  if (!local) return true;
  if (incoming.t !== local.t) return incoming.t > local.t;
  return JSON.stringify(incoming.v) > JSON.stringify(local.v);
}

/** Merges without changing either map; `changed` names the fields the incoming map won. */
export function mergeRegisters(
  local: RegisterMap,
  incoming: RegisterMap,
): { merged: RegisterMap; changed: string[] } {
  const merged: RegisterMap = { ...local };
  const changed: string[] = [];
  for (const [name, register] of Object.entries(incoming)) {
    if (incomingWins(register, merged[name])) {
      merged[name] = register;
      changed.push(name);
    }
  }
  return { merged, changed };
}

export function parseRegisterMap(value: unknown, what: string): RegisterMap {
  if (value === undefined) return {};
  if (!isObject(value)) throw badRequest(`${what} must be a map of field registers.`);
  const map: RegisterMap = {};
  for (const [name, register] of Object.entries(value)) {
    if (!isObject(register) || !('v' in register)) {
      throw badRequest(`${what}.${name} must be a register {"v", "t"}.`);
    }
    const t = register['t'];
    if (typeof t !== 'number' || !Number.isSafeInteger(t) || t < 0) {
      throw badRequest(`${what}.${name}.t must be a whole number of milliseconds.`);
    }
    map[name] = { v: register['v']!, t };
  }
  return map;
}

export function readRegisters(text: string | null | undefined): RegisterMap {
  return text ? (JSON.parse(text) as RegisterMap) : {};
}
