/**
 * The editor panel: the modal editor over the list with the note's title, the people in it, the
 * body (rich text or checklist), its files and chips, and the tools. At most one is open.
 */
import { Editor } from '@tiptap/core';
import { Awareness, removeAwarenessStates } from 'y-protocols/awareness';
import { openNoteDoc, releaseNoteDoc } from '../docs/noteDocs';
import type { EditorOptions } from '../frame/parts/parts';
import { onNotesChanged } from '../model/changes';
import { deleteNoteLocally } from '../model/deleteNote';
import { isEmptyNote } from '../model/display';
import { noteColour, noteKind } from '../model/fields';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { setNoteField, setUserField } from '../model/setters';
import { canEdit, currentUser } from '../model/user';
import { noteMap } from '../store/workingSet';
import { relayPresence } from '../sync/presence';
import { clear, el, type Child } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { closeMenu } from '../ui/menu';
import { toast } from '../ui/toast';
import { OPEN_ATTACHMENT_EVENT } from './attachmentNode';
import { panelFiles } from './attachments';
import { followBodyHeight } from './bodyHeight';
import { checklistEditor } from './checklist';
import { liveBody, type PresenceUser } from './liveExtensions';
import { chipsRegion, filesRegion, presenceRegion, toolsRegion, type Region } from './panelRegions';
import { presenceColour } from './presenceColours';
import { applyTitleEdit } from './titleEdit';
import { editorToolbar } from './toolbar';
import { openAttachment, type OpenedFile } from './viewer';

export const NOT_ON_DEVICE = "That note isn't on this device.";

interface OpenPanel {
  id: string;
  close: () => void;
}

let openPanel: OpenPanel | undefined;

/** The presence record of the open panel's note, by note id: one entry at most. */
export const presenceStates = new Map<string, Awareness>();

/** The open panel's note id, or nothing. */
export function openEditorId(): string | undefined {
  return openPanel?.id;
}

/** Closes the open panel, if any, and opens one on the note. */
export function openEditor(id: string, options: EditorOptions = {}): void {
  openPanel?.close();
  const note = noteMap.get(id);
  if (!note) {
    toast(NOT_ON_DEVICE);
    options.onClosed?.();
    return;
  }
  openPanel = editorPanel(note, options);
}

const kindOf = noteKind;

function presenceUser(): PresenceUser {
  return {
    name: currentUser.name || currentUser.email || 'Someone',
    color: presenceColour(currentUser.sub),
  };
}

function sizeTitle(field: HTMLTextAreaElement): void {
  field.style.height = 'auto';
  field.style.height = `${field.scrollHeight}px`;
}

interface MountedBody {
  editor?: Editor;
  destroy: () => void;
  focus: () => void;
}

function editorPanel(note: NoteRecord, options: EditorOptions): OpenPanel {
  const id = note.id;
  const doc = openNoteDoc(note);
  const readOnly = !canEdit(note);
  const title = doc.getText('title');

  const awareness = new Awareness(doc);
  presenceStates.set(id, awareness);
  const user = presenceUser();
  awareness.setLocalStateField('user', user);
  // Attached after the entry is set, so that the first message is the caret's own (or the
  // library's renewal in a checklist), as other clients expect.
  const stopRelay = relayPresence(id, awareness);

  let closed = false;
  let handingOver = false;
  let mounted: MountedBody | undefined;
  let kindSeen = kindOf(note);
  const handle: OpenPanel = { id, close: () => close() };

  const files = panelFiles({
    noteId: id,
    readOnly,
    editor: () => mounted?.editor,
    remount: () => mountBody(),
    isOpen: () => !closed,
  });

  // --- title
  const titleField = el('textarea', {
    class: 'ed-title',
    placeholder: 'Title',
    rows: 1,
    'aria-label': 'Title',
    spellcheck: 'true',
    readOnly,
    value: title.toString(),
  });
  let ownTitleEdit = false;
  titleField.addEventListener('input', () => {
    const text = titleField.value.replace(/\n/g, ' ');
    if (text !== titleField.value) {
      const caret = titleField.selectionStart;
      titleField.value = text;
      titleField.setSelectionRange(caret, caret);
    }
    ownTitleEdit = true;
    try {
      applyTitleEdit(doc, title, text);
    } finally {
      ownTitleEdit = false;
    }
    sizeTitle(titleField);
  });
  titleField.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    mounted?.focus();
  });
  const followTitle = (): void => {
    if (ownTitleEdit) return;
    const text = title.toString();
    if (titleField.value === text) return;
    const caret = Math.min(titleField.selectionStart, text.length);
    titleField.value = text;
    titleField.setSelectionRange(caret, caret);
    sizeTitle(titleField);
  };
  title.observe(followTitle);

  // --- the panel's elements
  const presenceRow = el('div', { class: 'presence' });
  const pinButton = iconBtn(
    'pin',
    'Pin',
    () => {
      const current = noteMap.get(id);
      if (current)
        setUserField(current, 'pinned', fieldValue<unknown>(current.u, 'pinned', false) !== true);
    },
    { class: 'pin-btn' },
  );
  const toolbar = el('div', { class: 'fmt-bar', role: 'toolbar', 'aria-label': 'Formatting' });
  const body = el('div', { class: 'ed-body' });
  const filesRow = el('div', { class: 'list-files' });
  const chips = el('div', { class: 'ed-meta' });
  const tools = el('div', { class: 'ed-tools' });
  const card = el(
    'div',
    { class: 'editor-card' },
    el('div', { class: 'ed-head' }, titleField, presenceRow, pinButton),
    toolbar,
    body,
    filesRow,
    chips,
    el(
      'div',
      { class: 'ed-foot' },
      tools,
      el('button', { type: 'button', class: 'btn ghost', onclick: () => close() }, 'Close'),
    ),
  );
  const panel = el(
    'div',
    { class: 'editor-panel', role: 'dialog', 'aria-modal': 'true', 'aria-label': 'Note' },
    el('div', { class: 'editor-backdrop', onclick: () => close() }),
    card,
  );

  // --- the body
  function mountBody(): void {
    mounted?.destroy();
    mounted = undefined;
    clear(body);
    clear(toolbar);
    kindSeen = kindOf(noteMap.get(id) ?? note);
    if (kindSeen === 'list') {
      toolbar.hidden = true;
      const list = checklistEditor(body, doc, readOnly);
      mounted = followingHeight(list);
      return;
    }
    // Another device's change that brings content this editor has no type for: a new one has.
    const live = liveBody(doc.getXmlFragment('body'), awareness, user, () =>
      setTimeout(() => closed || mountBody()),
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

  // --- refreshing
  const signatures = new Map<HTMLElement, string>();
  const redraw = (element: HTMLElement, region: Region): void => {
    const signature = JSON.stringify(region.signature);
    if (signatures.get(element) === signature) return;
    signatures.set(element, signature);
    clear(element, region.build() as Child);
  };
  const toggleArchived = (): void => {
    const current = noteMap.get(id);
    if (!current) return;
    const archived = fieldValue<unknown>(current.u, 'archived', false) !== true;
    setUserField(current, 'archived', archived);
    toast(archived ? 'Note archived' : 'Note unarchived');
    close();
  };
  function refresh(): void {
    if (closed) return;
    const current = noteMap.get(id);
    if (!current) {
      close();
      return;
    }
    card.dataset['colour'] = noteColour(current);
    const pinned = fieldValue<unknown>(current.u, 'pinned', false) === true;
    pinButton.classList.toggle('on', pinned);
    pinButton.setAttribute('aria-pressed', String(pinned));
    pinButton.title = pinned ? 'Unpin' : 'Pin';
    redraw(chips, chipsRegion(current, readOnly));
    redraw(presenceRow, presenceRegion(current, awareness));
    redraw(
      filesRow,
      filesRegion(current, kindOf(current) === 'list', (file) => void openAttachment(file)),
    );
    redraw(
      tools,
      toolsRegion(current, readOnly, {
        pickFiles: files.pick,
        toggleArchived,
        close: () => close(),
        remount: () => mountBody(),
      }),
    );
  }

  mountBody();
  refresh();
  document.body.append(panel);
  document.body.classList.add('editing');

  const stopRefresh = onNotesChanged((notice) => {
    if ('all' in notice || ('note' in notice && notice.note === id)) refresh();
  });
  const stopKindWatch = onNotesChanged(() => {
    if (closed) return;
    const current = noteMap.get(id);
    if (!current) return;
    // A role changed by the owner while the note is open (made a viewer, or an editor again)
    // reaches every part of the panel at once: it is built again on the same note, so no part
    // keeps offering an edit the service would refuse.
    if (canEdit(current) === readOnly) handOver();
    else if (kindOf(current) !== kindSeen) mountBody();
  });
  awareness.on('change', refresh);

  requestAnimationFrame(() => {
    if (closed) return;
    sizeTitle(titleField);
    if (readOnly) return;
    if (options.isNew && title.length === 0) titleField.focus();
    else mounted?.focus();
  });

  const onEscape = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || event.isComposing) return;
    // A dialog or a menu over the panel takes its own Escape; a dialog has already gone by the
    // time the key reaches the page, so its target tells. (The rich-text editor marks every
    // Escape as handled, so that cannot tell.)
    const target = event.target instanceof Element ? event.target : null;
    if (target?.closest('dialog, .menu')) return;
    if (document.querySelector('dialog[open], .menu')) return;
    close();
  };
  document.addEventListener('keydown', onEscape);

  /** Closes this panel and opens a new one on the same note, in the same place in the route. */
  function handOver(): void {
    handingOver = true;
    close();
    openEditor(id, { ...options, isNew: false });
  }

  function close(): void {
    if (closed) return;
    closed = true;
    closeMenu();
    document.removeEventListener('keydown', onEscape);
    stopRefresh();
    stopKindWatch();
    awareness.off('change', refresh);
    stopRelay();
    // Not sent: the others drop this state by the presence library's time-out.
    removeAwarenessStates(awareness, [awareness.clientID], 'closed');
    presenceStates.delete(id);
    title.unobserve(followTitle);
    mounted?.destroy();
    mounted = undefined;
    awareness.destroy();
    releaseNoteDoc(id);
    panel.remove();
    document.body.classList.remove('editing');
    if (openPanel === handle) openPanel = undefined;
    if (handingOver) return;
    dropIfLeftEmpty();
    options.onClosed?.();
  }

  /** A note made for this panel and closed without content goes again. */
  function dropIfLeftEmpty(): void {
    if (!options.isNew) return;
    const current = noteMap.get(id);
    if (!current || !isEmptyNote(current) || current.owner !== currentUser.sub) return;
    if (current.known) setNoteField(current, 'binned', true);
    else void deleteNoteLocally(id).catch(() => undefined);
  }

  return handle;
}
