/**
 * Google Keep import from a Takeout zip: each Keep note becomes a note here, text or checklist,
 * with its colour, labels, pin, archive and bin state, times, attachments and web links.
 */
import * as Y from 'yjs';
import { takeoutHost } from '../../buildSettings';
import { changeNote } from '../../docs/noteDocs';
import { attachmentHtml, escapeHtml, textToParagraphs } from '../../editor/htmlText';
import { htmlToBody } from '../../editor/schema';
import { addFile } from '../../files';
import type { AttachmentInfo } from '../../files';
import { notifyChange } from '../../model/changes';
import { createNote } from '../../model/create';
import { saveNote } from '../../model/saving';
import { TOO_LARGE_TO_IMPORT } from '../../sync/noteLimit';
import { fitsOnePush } from '../fitsOnePush';
import type { ImportProgress, ImportResult } from '../importResult';
import { archiveView, ArchiveRefused, noteFiles } from './archiveView';
import { colourOf, isKeepNote, keepTime, objectsOf, textOf } from './keepNote';
import type { KeepNote } from './keepNote';

interface KeptFile {
  name: string;
  mime: string;
  bytes: Uint8Array;
}

/**
 * Imports the Keep notes of a zip into the notebook (or none). Unlike the Evernote import, an
 * error while making a note ends the whole import; the notes made before it stay.
 */
export async function importKeep(
  file: Blob,
  notebook: string | null,
  progress: ImportProgress = () => undefined,
): Promise<ImportResult> {
  const view = unpack(new Uint8Array(await file.arrayBuffer()));
  const paths = noteFiles(view);
  if (paths.length === 0) {
    throw new Error(
      `No Keep notes found in that zip. Download it from ${takeoutHost} with Keep selected.`,
    );
  }
  const result: ImportResult = { imported: 0, skipped: [], files: 0 };
  const json = new TextDecoder('utf-8', { fatal: true });
  for (const [index, path] of paths.entries()) {
    const i = index + 1;
    let value: unknown;
    try {
      value = JSON.parse(json.decode(view.get(path)!));
    } catch {
      result.skipped.push(`${path}: not a Keep note`);
      continue;
    }
    if (!isKeepNote(value)) continue;
    const label = textOf(value['title']) || path;
    progress(i, paths.length, label);
    await importNote(value, label, notebook, view, result);
    // Lets the page draw and take input now and then.
    if (i % 20 === 0) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return result;
}

function unpack(zip: Uint8Array): Map<string, Uint8Array> {
  try {
    return archiveView(zip);
  } catch (error) {
    if (error instanceof ArchiveRefused) throw error;
    throw new Error(`That file isn't a zip that can be read (${(error as Error).message}).`);
  }
}

async function importNote(
  keep: KeepNote,
  label: string,
  notebook: string | null,
  view: ReadonlyMap<string, Uint8Array>,
  result: ImportResult,
): Promise<void> {
  const kept: KeptFile[] = [];
  for (const attachment of objectsOf(keep['attachments'])) {
    const name = textOf(attachment['filePath']);
    const bytes = lookUp(view, name);
    if (bytes)
      kept.push({
        name,
        mime: textOf(attachment['mimetype']) || 'application/octet-stream',
        bytes,
      });
    else result.skipped.push(`${label}: a file (${name}) wasn't in the zip`);
  }
  const list = objectsOf(keep['listContent']);
  const checklist = Array.isArray(keep['listContent']) && keep['listContent'].length > 0;
  // A creation time of zero or nonsense falls back to the edit time rather than to now, so
  // the note is never made after its last edit.
  const created =
    keepTime(keep['createdTimestampUsec']) ??
    keepTime(keep['userEditedTimestampUsec']) ??
    Date.now();
  const title = textOf(keep['title']);
  const links = objectsOf(keep['annotations'])
    .filter((annotation) => textOf(annotation['url']) !== '')
    .map((annotation) => {
      const url = textOf(annotation['url']);
      return `<p><a href="${escapeHtml(url)}">${escapeHtml(textOf(annotation['title']) || url)}</a></p>`;
    })
    .join('');
  const body = (doc: Y.Doc, infos: readonly AttachmentInfo[]): void => {
    const placeholders = infos.map(attachmentHtml).join('');
    if (checklist) {
      doc.getArray('items').insert(0, list.map(checklistItem));
      if (placeholders || links) htmlToBody(doc, placeholders + links);
    } else {
      const html = textOf(keep['textContentHtml']);
      htmlToBody(
        doc,
        (html || textToParagraphs(textOf(keep['textContent']))) + placeholders + links,
      );
    }
  };
  // Measured with stand-ins for the stored files (their ids are as long), before anything is
  // made: a note that could never reach the service is not made at all.
  const standIns = kept.map((file) => ({
    id: crypto.randomUUID(),
    name: file.name || 'file',
    mime: file.mime,
    size: file.bytes.length,
  }));
  const fits = fitsOnePush((doc) => {
    doc.getText('title').insert(0, title);
    body(doc, standIns);
  });
  if (!fits) {
    result.skipped.push(`${label}: ${TOO_LARGE_TO_IMPORT}`);
    return;
  }
  const note = createNote({
    kind: checklist ? 'list' : 'note',
    notebook,
    colour: colourOf(keep['color']),
    tags: objectsOf(keep['labels'])
      .map((labelEntry) => textOf(labelEntry['name']))
      .filter((name) => name !== ''),
    pinned: keep['isPinned'] === true,
    archived: keep['isArchived'] === true,
    binned: keep['isTrashed'] === true,
    created,
    // In place from the start, so a note whose files then fail to store is still named.
    init: (doc) => doc.getText('title').insert(0, title),
  });
  const infos: AttachmentInfo[] = [];
  for (const file of kept) {
    infos.push(
      await addFile(
        note.id,
        new Blob([file.bytes as Uint8Array<ArrayBuffer>], { type: file.mime }),
        file.name,
      ),
    );
    result.files += 1;
  }
  changeNote(note, (doc) => body(doc, infos));
  note.edited = keepTime(keep['userEditedTimestampUsec']) ?? created;
  saveNote(note);
  notifyChange({ note: note.id });
  result.imported += 1;
}

function checklistItem(entry: Record<string, unknown>): Y.Map<unknown> {
  return new Y.Map<unknown>([
    ['id', crypto.randomUUID()],
    ['text', textOf(entry['text'])],
    ['checked', entry['isChecked'] === true],
    ['indent', 0],
  ]);
}

/** The file under its listed name, or under the other spelling of a .jpg or .jpeg ending. */
function lookUp(view: ReadonlyMap<string, Uint8Array>, name: string): Uint8Array | undefined {
  return (
    view.get(name) ??
    (name.endsWith('.jpg') ? view.get(`${name.slice(0, -4)}.jpeg`) : undefined) ??
    (name.endsWith('.jpeg') ? view.get(`${name.slice(0, -5)}.jpg`) : undefined)
  );
}
