import type * as Y from 'yjs';

export function badObject(): unknown;

export interface OddFields {
  f?: Record<string, unknown>;
  u?: Record<string, unknown>;
  reads: { kind?: string; colour?: string; tags?: string[]; reminder?: string | null };
}

export const oddFields: [name: string, odd: OddFields][];

export interface OddDocument {
  kind: 'note' | 'list';
  fill: (doc: Y.Doc) => void;
  reads: { items?: [text: string, checked: boolean][]; files?: string[]; text?: string };
  /** Nested deeper than an editor can show. */
  deep?: boolean;
}

export const oddDocuments: [name: string, odd: OddDocument][];

export function nestedLists(doc: Y.Doc, depth: number): void;
