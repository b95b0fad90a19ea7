/**
 * Files into an open note: picked, pasted or dropped. Each is stored as an attachment of the
 * note and placed in it: as a node at the selection of a rich-text note, or at the end of the
 * body of a checklist (whose files the panel lists under the items).
 */
import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import * as Y from 'yjs';
import { changeNote } from '../docs/noteDocs';
import { addFile, type AttachmentInfo } from '../files';
import type { NoteRecord } from '../model/records';
import { noteKind } from '../model/fields';
import { noteMap } from '../store/workingSet';
import { el } from '../ui/el';
import { toast } from '../ui/toast';

/** 25 MB. A file of exactly this size is accepted. */
export const FILE_SIZE_LIMIT = 26_214_400;

export interface PanelFileContext {
  noteId: string;
  readOnly: boolean;
  /** The rich-text editor mounted now, if any. */
  editor: () => Editor | undefined;
  /** Mounts the body again (a checklist shows its new file that way). */
  remount: () => void;
  isOpen: () => boolean;
}

export interface PanelFiles {
  pick: () => void;
  /** Takes the files of a paste or drop; answers whether they were taken. */
  handleFiles: (files: FileList | readonly File[] | null | undefined) => boolean;
  addFiles: (files: readonly File[]) => Promise<void>;
}

/** The refusal of the files over the limit, all named in one message. */
export function tooLargeText(names: readonly string[]): string {
  return `${names.join(', ')} ${names.length === 1 ? 'is' : 'are'} over 25 MB, so can't be added.`;
}

/** Appends an "attachment" element to the end of the body, as a checklist keeps its files. */
export function appendAttachment(doc: Y.Doc, info: AttachmentInfo): void {
  const element = new Y.XmlElement('attachment');
  element.setAttribute('id', info.id);
  element.setAttribute('name', info.name);
  element.setAttribute('mime', info.mime);
  element.setAttribute('size', String(info.size));
  doc.getXmlFragment('body').push([element]);
}

const kindOf = noteKind;

export function panelFiles(context: PanelFileContext): PanelFiles {
  const place = (note: NoteRecord, info: AttachmentInfo, editor: Editor | undefined): void => {
    if (kindOf(note) === 'list') {
      changeNote(note, (doc) => appendAttachment(doc, info));
      if (context.isOpen()) context.remount();
      return;
    }
    // The editor the file was meant for may have gone while it was being stored (the panel
    // closed or mounted the body again); the file then goes to the end of the body, not lost.
    if (editor && !editor.isDestroyed && editor === context.editor() && context.isOpen()) {
      const node = { type: 'attachment', attrs: { ...info } };
      const { selection } = editor.state;
      // A selected node (the file just placed, say) stays: the new file goes after it rather
      // than in its place, so several files added at once all stay in the note.
      if (selection instanceof NodeSelection) {
        editor.chain().focus().insertContentAt(selection.to, node).run();
      } else {
        editor.chain().focus().insertContent(node).run();
      }
      return;
    }
    changeNote(note, (doc) => appendAttachment(doc, info));
  };

  const addFiles = async (files: readonly File[]): Promise<void> => {
    const tooLarge = files.filter((file) => file.size > FILE_SIZE_LIMIT);
    if (tooLarge.length > 0) toast(tooLargeText(tooLarge.map((file) => file.name)));
    for (const file of files) {
      if (file.size > FILE_SIZE_LIMIT) continue;
      const editor = context.editor();
      let info: AttachmentInfo;
      try {
        info = await addFile(context.noteId, file);
      } catch (error) {
        toast(
          `${file.name} couldn't be added: ${error instanceof Error ? error.message : String(error)}`,
        );
        continue;
      }
      const note = noteMap.get(context.noteId);
      if (note) place(note, info, editor);
    }
  };

  return {
    addFiles,
    pick: () => {
      const input = el('input', { type: 'file', multiple: true });
      input.addEventListener('change', () => void addFiles([...(input.files ?? [])]));
      input.click();
    },
    handleFiles: (files) => {
      if (context.readOnly || !files || files.length === 0) return false;
      void addFiles([...files]);
      return true;
    },
  };
}
