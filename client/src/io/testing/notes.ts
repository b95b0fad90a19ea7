/** Notes made the way the app makes them, with attachments in the fake store, for the io tests. */
import * as Y from 'yjs';
import { changeNote } from '../../docs/noteDocs';
import { attachmentHtml, htmlToBody } from '../../editor';
import type { AttachmentInfo } from '../../files';
import { createNote } from '../../model/create';
import type { NoteRecord } from '../../model/records';
import { fakeFilesModule } from './fakeFiles';

export interface NoteSpec {
  title?: string;
  html?: string;
  kind?: 'note' | 'list';
  items?: { text: string; checked?: boolean; indent?: number }[];
  tags?: string[];
  notebook?: string | null;
  created?: number;
  edited?: number;
  files?: { name: string; mime: string; bytes: Uint8Array | string }[];
  colour?: string;
}

type AddFile = (noteId: string, file: Blob, name?: string) => Promise<AttachmentInfo>;

/** `addFile` is the fake store's unless given (the benchmarks pass the real one). */
export async function makeNote(
  spec: NoteSpec = {},
  addFile: AddFile = fakeFilesModule.addFile,
): Promise<NoteRecord> {
  const note = createNote({
    kind: spec.kind ?? 'note',
    notebook: spec.notebook ?? null,
    tags: spec.tags ?? [],
    colour: spec.colour,
    created: spec.created,
  });
  const placeholders: string[] = [];
  for (const file of spec.files ?? []) {
    const bytes =
      typeof file.bytes === 'string' ? new TextEncoder().encode(file.bytes) : file.bytes;
    const blob = new Blob([bytes as Uint8Array<ArrayBuffer>], { type: file.mime });
    placeholders.push(attachmentHtml(await addFile(note.id, blob, file.name)));
  }
  changeNote(note, (doc) => {
    doc.getText('title').insert(0, spec.title ?? '');
    htmlToBody(doc, (spec.html ?? '') + placeholders.join(''));
    const items = doc.getArray('items');
    for (const item of spec.items ?? []) {
      items.push([
        new Y.Map<unknown>([
          ['id', crypto.randomUUID()],
          ['text', item.text],
          ['checked', item.checked ?? false],
          ['indent', item.indent ?? 0],
        ]),
      ]);
    }
  });
  if (spec.created !== undefined) note.created = spec.created;
  note.edited = spec.edited ?? spec.created ?? note.edited;
  return note;
}

export const utf8 = (bytes: Uint8Array): string => new TextDecoder().decode(bytes);
