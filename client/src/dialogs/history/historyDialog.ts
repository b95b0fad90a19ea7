import * as Y from 'yjs';
import { apiRequest } from '../../account/apiRequest';
import { failureMessage } from '../../account/failureMessage';
import { computePreview } from '../../model/preview';
import { displayTitle } from '../../model/display';
import type { NotePreview, NoteRecord } from '../../model/records';
import { canEdit } from '../../model/user';
import { noteMap } from '../../store/workingSet';
import { fromBase64 } from '../../sync/base64';
import type { DialogKit } from '../kit';
import { putVersionBack } from './putBack';

/** One kept version, as GET ".../history" lists it. */
export interface VersionEntry {
  id: string;
  at: string;
}

const PICK_TEXT = 'Pick a version to see it.';

function versionLabel({ ui }: DialogKit, at: string): string {
  try {
    return ui.when(at);
  } catch {
    return String(at);
  }
}

/** The version's document, made only for this dialog and never stored. */
async function fetchVersion(noteId: string, versionId: string): Promise<Y.Doc> {
  const answer = await apiRequest<{ data?: unknown }>(
    'GET',
    `/api/notes/${encodeURIComponent(noteId)}/history/${encodeURIComponent(versionId)}`,
  );
  const data = typeof answer === 'object' && answer !== null ? answer.data : undefined;
  if (typeof data !== 'string') throw new Error('That version came without its document.');
  const doc = new Y.Doc();
  try {
    Y.applyUpdate(doc, fromBase64(data));
  } catch (failure) {
    doc.destroy();
    throw failure;
  }
  return doc;
}

export function previewView({ ui }: DialogKit, preview: NotePreview): HTMLElement[] {
  const { el } = ui;
  const heading = el('h3', null, preview.title || 'Untitled');
  if (preview.items.length > 0) {
    return [
      heading,
      el(
        'ul',
        { class: 'version-items' },
        preview.items.map((item) => el('li', null, `${item.checked ? '☑ ' : '☐ '}${item.text}`)),
      ),
    ];
  }
  return [heading, el('div', { class: 'version-text' }, preview.text)];
}

/**
 * Opens the earlier versions of the note: the list, a preview of the chosen one and, for those
 * who may edit, putting it back. Completes once the list or its error shows.
 */
export async function showHistory(kit: DialogKit, note: NoteRecord): Promise<void> {
  const { el, clear, dialog, toast, confirmBox } = kit.ui;
  const list = el('div', { class: 'versions' }, 'Loading…');
  const preview = el('div', { class: 'version-preview' }, PICK_TEXT);
  /** The version shown in the preview; only it can be put back. */
  let shown: Y.Doc | null = null;
  /** Each choice counts up; an answer for an earlier choice is dropped. */
  let choices = 0;
  let closed = false;

  const showVersion = (doc: Y.Doc | null): void => {
    shown?.destroy();
    shown = doc;
    if (!doc) {
      clear(preview, PICK_TEXT);
      return;
    }
    const current = noteMap.get(note.id) ?? note;
    clear(
      preview,
      previewView(kit, computePreview(doc)),
      canEdit(current) &&
        el(
          'div',
          { class: 'row-end' },
          el(
            'button',
            { type: 'button', class: 'btn', onclick: () => void putBack(doc) },
            'Put this version back',
          ),
        ),
    );
  };

  const choose = async (button: HTMLButtonElement, entry: VersionEntry): Promise<void> => {
    const mine = ++choices;
    for (const other of list.querySelectorAll('.version.on')) other.classList.remove('on');
    button.classList.add('on');
    let doc: Y.Doc;
    try {
      doc = await fetchVersion(note.id, entry.id);
    } catch {
      if (mine !== choices) return;
      // Nothing of an earlier version may stay on show beside this one's mark.
      button.classList.remove('on');
      showVersion(null);
      return;
    }
    if (mine !== choices || closed) {
      doc.destroy();
      return;
    }
    showVersion(doc);
  };

  const putBack = async (doc: Y.Doc): Promise<void> => {
    const sure = await confirmBox(
      "Put this version back? The note's current text is replaced (you can find it here again tomorrow).",
      'Put it back',
    );
    if (!sure || closed || shown !== doc) return;
    try {
      putVersionBack(noteMap.get(note.id) ?? note, doc);
    } catch (failure) {
      // The dialog stays, so the version can be tried again.
      toast(`Couldn't put the version back: ${failureMessage(failure)}`);
      return;
    }
    handle.close();
    toast('Version put back');
  };

  const handle = dialog({
    title: `Earlier versions of "${displayTitle(note)}"`,
    wide: true,
    body: el('div', { class: 'history' }, list, preview),
    onClose: () => {
      closed = true;
      shown?.destroy();
      shown = null;
    },
  });

  let versions: unknown;
  try {
    versions = await apiRequest('GET', `/api/notes/${encodeURIComponent(note.id)}/history`);
  } catch (failure) {
    clear(
      list,
      el(
        'div',
        { class: 'muted' },
        navigator.onLine
          ? failureMessage(failure)
          : "You're offline. Earlier versions need a connection.",
      ),
    );
    return;
  }
  const entries = Array.isArray(versions) ? (versions as VersionEntry[]) : [];
  if (entries.length === 0) {
    clear(
      list,
      el(
        'div',
        { class: 'muted' },
        'No earlier versions yet. A version is kept each day the note changes.',
      ),
    );
    return;
  }
  clear(
    list,
    entries.map((entry) => {
      const button = el(
        'button',
        { type: 'button', class: 'version' },
        versionLabel(kit, entry.at),
      );
      button.addEventListener('click', () => void choose(button, entry));
      return button;
    }),
  );
}
