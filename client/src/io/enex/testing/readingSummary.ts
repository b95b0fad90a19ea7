/**
 * What the Evernote import makes of a file, without the store: the notes' fields and their
 * bodies as the editor would hold them. The unit tests take it with their XML reader and the
 * browser tests in real browsers; both must match the summaries kept beside the corpus.
 */
import { yXmlFragmentToProsemirrorJSON } from '@tiptap/y-tiptap';
import * as Y from 'yjs';
import { htmlToBody } from '../../../editor/schema';
import type { AttachmentInfo } from '../../../files';
import { bytesOfBase64 } from '../../formats/base64';
import { md5Hex } from '../../formats/md5';
import { noteHtml } from '../importEnex';
import { readEnex } from '../readEnex';

export function enexReading(text: string): unknown {
  const reading = readEnex(text);
  if ('refused' in reading) return { refused: reading.refused };
  return reading.notes.map((note, n) => {
    const byHash = new Map<string, AttachmentInfo>();
    const stored: AttachmentInfo[] = [];
    const files: string[] = [];
    let unreadable = 0;
    note.resources.forEach((resource, r) => {
      const bytes = resource.data ? bytesOfBase64(resource.data) : undefined;
      if (!bytes) {
        unreadable += 1;
        files.push(resource.data ? 'damaged' : 'empty');
        return;
      }
      const id = `00000000-0000-4000-8000-${String(n * 1000 + r).padStart(12, '0')}`;
      const info = { id, name: resource.fileName, mime: resource.mime, size: bytes.length };
      byHash.set(md5Hex(bytes), info);
      stored.push(info);
      files.push(`${resource.fileName} ${resource.mime} ${md5Hex(bytes)}`);
    });
    const { html, skipped } = noteHtml(note, note.title || 'A note', byHash, stored, unreadable);
    const doc = new Y.Doc();
    htmlToBody(doc, html);
    const body = yXmlFragmentToProsemirrorJSON(doc.getXmlFragment('body'));
    doc.destroy();
    return {
      title: note.title,
      created: note.created ?? null,
      updated: note.updated ?? null,
      tags: note.tags,
      reminder: note.reminderTime ?? null,
      files,
      skipped,
      body,
    };
  });
}
