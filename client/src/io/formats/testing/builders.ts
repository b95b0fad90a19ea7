/** Small builders of editor JSON and export inputs for the writers' tests. */
import type { JSONContent } from '@tiptap/core';
import type { ExportedAttachment, NoteForExport } from '../exportNote';

export const doc = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });
export const p = (...content: JSONContent[]): JSONContent => ({ type: 'paragraph', content });
export const emptyP: JSONContent = { type: 'paragraph' };
export const br: JSONContent = { type: 'hardBreak' };

export interface Mark {
  type: string;
  attrs?: Record<string, unknown>;
}

/** A text run with marks given by name, or as full marks. */
export function t(text: string, ...marks: (string | Mark)[]): JSONContent {
  return {
    type: 'text',
    text,
    ...(marks.length
      ? { marks: marks.map((mark) => (typeof mark === 'string' ? { type: mark } : mark)) }
      : {}),
  };
}

export const link = (href: string): Mark => ({ type: 'link', attrs: { href } });
export const h = (level: number, ...content: JSONContent[]): JSONContent => ({
  type: 'heading',
  attrs: { level },
  content,
});
export const quote = (...content: JSONContent[]): JSONContent => ({ type: 'blockquote', content });
export const code = (text: string): JSONContent => ({
  type: 'codeBlock',
  ...(text ? { content: [t(text)] } : {}),
});
export const rule: JSONContent = { type: 'horizontalRule' };
export const li = (...content: JSONContent[]): JSONContent => ({ type: 'listItem', content });
export const bullets = (...items: JSONContent[]): JSONContent => ({
  type: 'bulletList',
  content: items,
});
export const numbered = (...items: JSONContent[]): JSONContent => ({
  type: 'orderedList',
  content: items,
});
export const task = (checked: boolean | string, ...content: JSONContent[]): JSONContent => ({
  type: 'taskItem',
  attrs: { checked },
  content,
});
export const tasks = (...items: JSONContent[]): JSONContent => ({
  type: 'taskList',
  content: items,
});
export const table = (...rows: string[][]): JSONContent => ({
  type: 'table',
  content: rows.map((row, r) => ({
    type: 'tableRow',
    content: row.map((text) => ({
      type: r === 0 ? 'tableHeader' : 'tableCell',
      content: [text ? p(t(text)) : emptyP],
    })),
  })),
});
export const file = (id: string, name: string, mime: string, size = 3): JSONContent => ({
  type: 'attachment',
  attrs: { id, name, mime, size },
});

/** A note of kind "note" with no attachments stored, created 2024-05-01 at 10:20:30.123 UTC. */
export function exportNote(overrides: Partial<NoteForExport> = {}): NoteForExport {
  return {
    title: 'Plans',
    kind: 'note',
    body: doc(p(t('text'))),
    items: [],
    tags: [],
    created: Date.UTC(2024, 4, 1, 10, 20, 30, 123),
    edited: Date.UTC(2024, 4, 2, 8, 0, 0, 5),
    attachments: new Map<string, ExportedAttachment>(),
    resources: [],
    ...overrides,
  };
}
