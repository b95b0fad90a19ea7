import { badRequest } from '../http/errors.ts';
import { isObject, type Json } from '../http/validate.ts';

/** One last-writer-wins field: the value and its stamp in ms. */
export interface FieldRegister {
  v: Json;
  t: number;
}

export type RegisterMap = Record<string, FieldRegister>;

/**
 * Field names come from clients, so a map has no prototype: a field named "__proto__" or
 * "constructor" is a field like any other, never the object's own machinery.
 */
export function registerMap(from: RegisterMap = {}): RegisterMap {
  return Object.assign(Object.create(null) as RegisterMap, from);
}

/** Deeper than any field's value; JSON.stringify of a far deeper one runs out of stack. */
export const VALUE_DEPTH_MAX = 64;

function depthBeyond(value: unknown, limit: number): boolean {
  // A stack of its own, so that checking a deep value cannot run out of stack either.
  const pending: [unknown, number][] = [[value, 1]];
  while (pending.length > 0) {
    const [item, depth] = pending.pop()!;
    if (typeof item !== 'object' || item === null) continue;
    if (depth > limit) return true;
    for (const inner of Object.values(item)) pending.push([inner, depth + 1]);
  }
  return false;
}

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
  const merged = registerMap(local);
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
  const map = registerMap();
  for (const [name, register] of Object.entries(value)) {
    if (!isObject(register) || !Object.hasOwn(register, 'v')) {
      throw badRequest(`${what}.${name} must be a register {"v", "t"}.`);
    }
    const t = register['t'];
    if (typeof t !== 'number' || !Number.isSafeInteger(t) || t < 0) {
      throw badRequest(`${what}.${name}.t must be a whole number of milliseconds.`);
    }
    if (depthBeyond(register['v'], VALUE_DEPTH_MAX)) {
      throw badRequest(
        `${what}.${name}.v nests too deeply (more than ${VALUE_DEPTH_MAX} levels of lists and objects).`,
      );
    }
    map[name] = { v: register['v']!, t };
  }
  return map;
}

export function readRegisters(text: string | null | undefined): RegisterMap {
  return registerMap(text ? (JSON.parse(text) as RegisterMap) : {});
}
