/**
 * Copying a note. The copy has attachments of its own: new stored files under new ids, which
 * its attachment elements name and which are uploaded as the copy's. Deleting the original, or
 * losing access to it, takes the original's files with it on the service and on this device, so
 * a copy that pointed at them would lose its files too.
 */
import * as Y from 'yjs';
import { itemValues, newItem } from '../docs/itemValues';
import { createNote } from '../model/create';
import { deleteNoteLocally } from '../model/deleteNote';
import { displayTitle } from '../model/display';
import type { NoteRecord } from '../model/records';
import { noteColour, noteKind, noteNotebook } from '../model/fields';
import { numberValue, textValue } from '../model/values';
import { currentUser } from '../model/user';
import { putFile } from '../store/notesStore';
import type { FileRecord } from '../store/fileRecord';
import { scheduleSync } from '../sync/engine/run';
import { COPY_SUFFIX } from './noteTexts';
import { tagsOf } from './tagLists';

/** How soon after the copy's files are stored the sync engine runs, as for an added file. */
const SYNC_AFTER_FILES_MS = 500;

export const FILES_NOT_COPIED =
  "The note's files aren't on this device and couldn't be downloaded, so it wasn't copied. Try again when you're online.";

interface FileCopy {
  id: string;
  contents: Blob;
}

function attachmentsIn(node: Y.XmlFragment, found: Y.XmlElement[]): Y.XmlElement[] {
  for (const child of node.toArray()) {
    if (!(child instanceof Y.XmlElement)) continue;
    if (child.nodeName === 'attachment') found.push(child);
    else attachmentsIn(child, found);
  }
  return found;
}

/** The contents of every file the body names, each under a new id for the copy. */
async function copiesOfFiles(body: Y.XmlFragment): Promise<Map<string, FileCopy>> {
  const copies = new Map<string, FileCopy>();
  const elements = attachmentsIn(body, []);
  if (elements.length === 0) return copies;
  // Loaded on demand, as wherever else the list deals with files.
  const { fileBlob } = await import('../files');
  for (const element of elements) {
    const id = textValue(element.getAttribute('id'));
    if (id === '' || copies.has(id)) continue;
    const contents = await fileBlob(id);
    if (!contents) throw new Error(FILES_NOT_COPIED);
    copies.set(id, { id: crypto.randomUUID(), contents });
  }
  return copies;
}

function fillCopy(doc: Y.Doc, source: Y.Doc, title: string, files: Map<string, FileCopy>): void {
  doc.getText('title').insert(0, title);
  const body = doc.getXmlFragment('body');
  body.insert(
    0,
    source
      .getXmlFragment('body')
      .toArray()
      .filter((node) => node instanceof Y.XmlElement || node instanceof Y.XmlText)
      .map((node) => (node as Y.XmlElement | Y.XmlText).clone()),
  );
  // Renamed once in the copy's own document: elements made by clone are not readable before.
  for (const element of attachmentsIn(body, [])) {
    const copy = files.get(textValue(element.getAttribute('id')));
    if (copy) element.setAttribute('id', copy.id);
  }
  doc.getArray('items').push(
    source
      .getArray<unknown>('items')
      .toArray()
      .filter((item): item is Y.Map<unknown> => item instanceof Y.Map)
      .map((item) => newItem(crypto.randomUUID(), itemValues(item))),
  );
}

function fileRecord(copy: FileCopy, noteId: string, element: Y.XmlElement): FileRecord {
  const size = numberValue(element.getAttribute('size'), NaN);
  return {
    id: copy.id,
    noteId,
    name: textValue(element.getAttribute('name')) || 'file',
    mime:
      textValue(element.getAttribute('mime')) || copy.contents.type || 'application/octet-stream',
    size: Number.isFinite(size) && size > 0 ? size : copy.contents.size,
    blob: copy.contents,
    uploaded: false,
    created: Date.now(),
  };
}

/**
 * Makes an unopened copy of the note for the current user: its title with " (copy)", its
 * content, kind, colour and tags, and its notebook only when the user owns the note. Fails,
 * leaving nothing behind, when a file cannot be had or stored.
 */
export async function copyNote(note: NoteRecord): Promise<NoteRecord> {
  const source = new Y.Doc();
  try {
    Y.applyUpdate(source, note.state);
    const files = await copiesOfFiles(source.getXmlFragment('body'));
    const title = (source.getText('title').toString() || displayTitle(note)) + COPY_SUFFIX;
    const owned = note.owner === currentUser.sub;
    const copy = createNote({
      kind: noteKind(note),
      notebook: owned ? noteNotebook(note) : null,
      colour: noteColour(note),
      tags: tagsOf(note),
      init: (doc) => fillCopy(doc, source, title, files),
    });
    if (files.size > 0) await storeFiles(copy, source, files);
    return copy;
  } finally {
    source.destroy();
  }
}

async function storeFiles(copy: NoteRecord, source: Y.Doc, files: Map<string, FileCopy>) {
  const elements = new Map<string, Y.XmlElement>();
  for (const element of attachmentsIn(source.getXmlFragment('body'), [])) {
    elements.set(textValue(element.getAttribute('id')), element);
  }
  try {
    // All writes start in this task, before the list draws the copy and asks for its images,
    // so those reads come after the writes.
    await Promise.all(
      [...files].map(([oldId, fileCopy]) =>
        putFile(fileRecord(fileCopy, copy.id, elements.get(oldId)!)),
      ),
    );
  } catch (failure) {
    // A copy whose files are missing is no copy: take it away again.
    await deleteNoteLocally(copy.id).catch(() => undefined);
    throw failure;
  }
  scheduleSync(SYNC_AFTER_FILES_MS);
}
