/**
 * The panel's body: the note's rich text with its formatting bar, or its checklist, mounted
 * for the note's kind and mounted again when the kind changes or a checklist gains a file.
 * Files picked, pasted or dropped go into it; its height is followed for the card's size.
 */
import { Editor } from '@tiptap/core';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import { noteKind, type NoteKind } from '../model/fields';
import type { NoteRecord } from '../model/records';
import { noteMap } from '../store/workingSet';
import { clear, el } from '../ui/el';
import { OPEN_ATTACHMENT_EVENT } from './attachmentNode';
import { panelFiles } from './attachments';
import { followBodyHeight } from './bodyHeight';
import { checklistEditor } from './checklist';
import { liveBody, type PresenceUser } from './liveExtensions';
import { editorToolbar } from './toolbar';
import { openAttachment, type OpenedFile } from './viewer';

export interface BodyContext {
  /** The note as the panel opened it, for as long as the working set does not hold it. */
  note: NoteRecord;
  doc: Y.Doc;
  readOnly: boolean;
  awareness: Awareness;
  user: PresenceUser;
  isOpen: () => boolean;
}

export interface PanelBody {
  /** The formatting bar, shown for rich text that can be edited. */
  toolbar: HTMLElement;
  dom: HTMLElement;
  /** Mounts the body for the note's kind now, in place of the one mounted before. */
  mount: () => void;
  /** The kind mounted last. */
  kind: () => NoteKind;
  pickFiles: () => void;
  focus: () => void;
  destroy: () => void;
}

interface MountedBody {
  editor?: Editor;
  destroy: () => void;
  focus: () => void;
}

export function panelBody(context: BodyContext): PanelBody {
  const { note, doc, readOnly } = context;
  const toolbar = el('div', { class: 'fmt-bar', role: 'toolbar', 'aria-label': 'Formatting' });
  const body = el('div', { class: 'ed-body' });
  let mounted: MountedBody | undefined;
  let kindSeen = noteKind(note);

  const files = panelFiles({
    noteId: note.id,
    readOnly,
    editor: () => mounted?.editor,
    remount: () => mount(),
    isOpen: context.isOpen,
  });

  function mount(): void {
    mounted?.destroy();
    mounted = undefined;
    clear(body);
    clear(toolbar);
    kindSeen = noteKind(noteMap.get(note.id) ?? note);
    if (kindSeen === 'list') {
      toolbar.hidden = true;
      const list = checklistEditor(body, doc, readOnly);
      mounted = followingHeight(list);
      return;
    }
    // Another device's change that brings content this editor has no type for: a new one has.
    const live = liveBody(doc.getXmlFragment('body'), context.awareness, context.user, () =>
      setTimeout(() => context.isOpen() && mount()),
    );
    toolbar.hidden = readOnly || !live.editable;
    const prose = el('div', { class: 'prose' });
    body.append(prose);
    const editor = new Editor({
      element: prose,
      editable: !readOnly && live.editable,
      ...(live.content ? { content: live.content } : {}),
      extensions: live.extensions,
      editorProps: {
        handlePaste: (_view, event) => files.handleFiles(event.clipboardData?.files),
        handleDrop: (_view, event) => files.handleFiles(event.dataTransfer?.files),
      },
    });
    editorToolbar(toolbar, editor, files.pick);
    prose.addEventListener(OPEN_ATTACHMENT_EVENT, (event) => {
      void openAttachment((event as CustomEvent<OpenedFile>).detail);
    });
    mounted = followingHeight({
      editor,
      destroy: () => editor.destroy(),
      focus: () => {
        if (editor.isDestroyed) return;
        editor.view.focus();
        editor.commands.setTextSelection(1);
        // At its start now, not through the editor's own focus command: that one focuses the
        // view again a frame later, taking the keys from a field the user has gone to meanwhile.
        editor.commands.scrollIntoView();
      },
    });
  }

  /** The mounted body, its element's height followed until it is destroyed. */
  function followingHeight(inner: MountedBody): MountedBody {
    const content = body.firstElementChild;
    if (!content) return inner;
    const stop = followBodyHeight(body, content);
    return {
      ...inner,
      destroy: () => {
        stop();
        inner.destroy();
      },
    };
  }

  return {
    toolbar,
    dom: body,
    mount,
    kind: () => kindSeen,
    pickFiles: files.pick,
    focus: () => mounted?.focus(),
    destroy: () => {
      mounted?.destroy();
      mounted = undefined;
    },
  };
}
