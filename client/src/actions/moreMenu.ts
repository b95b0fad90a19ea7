import { apiRequest } from '../account/apiRequest';
import { deleteNoteLocally } from '../model/deleteNote';
import { displayTitle } from '../model/display';
import type { NoteRecord } from '../model/records';
import { isBinned, isPinned, noteKind } from '../model/fields';
import { setNoteField, setUserField } from '../model/setters';
import { canEdit, currentUser } from '../model/user';
import { confirmBox } from '../ui/boxes';
import { menu, type MenuEntry } from '../ui/menu';
import { toast } from '../ui/toast';
import { removeTicked, untickAll } from './checklistEdits';
import { convertNoteKind } from './convertKind';
import { copyNote } from './copyNote';
import { deleteForGoodQuestion, leaveNoteQuestion } from './noteTexts';
import { actionSeams } from './seams';

/** How the More menu was opened: from the editor panel (with its operations) or a card. */
export interface MoreMenuOptions {
  inEditor?: boolean;
  /** Closes the editor panel. */
  close?: () => void;
  /** Mounts the panel's body again. */
  remount?: () => void;
}

const messageOf = (failure: unknown): string =>
  failure instanceof Error ? failure.message : String(failure);

async function deleteForGood(note: NoteRecord, options: MoreMenuOptions): Promise<void> {
  const sure = await confirmBox(deleteForGoodQuestion(displayTitle(note)), 'Delete for good', true);
  if (!sure) return;
  options.close?.();
  if (note.known) {
    try {
      await apiRequest('DELETE', `/api/notes/${encodeURIComponent(note.id)}`);
    } catch (failure) {
      toast(messageOf(failure));
    }
  }
  await deleteNoteLocally(note.id);
}

async function leaveNote(note: NoteRecord, options: MoreMenuOptions): Promise<void> {
  const sure = await confirmBox(leaveNoteQuestion(displayTitle(note)), 'Leave', true);
  if (!sure) return;
  options.close?.();
  try {
    await apiRequest(
      'DELETE',
      `/api/notes/${encodeURIComponent(note.id)}/share/${encodeURIComponent(currentUser.sub)}`,
    );
  } catch (failure) {
    toast(messageOf(failure));
    return;
  }
  await deleteNoteLocally(note.id);
}

async function copyAndOffer(note: NoteRecord): Promise<void> {
  try {
    const copy = await copyNote(note);
    toast('Copied', {
      label: 'Open',
      run: () => {
        location.hash = `#/note/${copy.id}`;
      },
    });
  } catch (failure) {
    toast(messageOf(failure));
  }
}

function moveToBin(note: NoteRecord, options: MoreMenuOptions): void {
  setNoteField(note, 'binned', true);
  options.close?.();
  toast('Note moved to the bin', {
    label: 'Undo',
    run: () => setNoteField(note, 'binned', false),
  });
}

/** The More menu's entries for the note as it stands, in menu order. */
export function moreEntries(note: NoteRecord, options: MoreMenuOptions = {}): (MenuEntry | '-')[] {
  const editable = canEdit(note);
  const owns = note.owner === currentUser.sub;
  const { exportNotes, showHistory } = actionSeams;
  const entries: (MenuEntry | '-' | false)[] = isBinned(note)
    ? [
        editable && {
          label: 'Restore',
          icon: 'restore',
          run: () => {
            setNoteField(note, 'binned', false);
            toast('Note restored');
          },
        },
        owns && {
          label: 'Delete for good',
          icon: 'bin',
          danger: true,
          run: () => void deleteForGood(note, options),
        },
      ]
    : liveEntries(note, options, editable, owns, exportNotes, showHistory);
  return entries.filter((entry): entry is MenuEntry | '-' => entry !== false);
}

function liveEntries(
  note: NoteRecord,
  options: MoreMenuOptions,
  editable: boolean,
  owns: boolean,
  exportNotes: typeof actionSeams.exportNotes,
  showHistory: typeof actionSeams.showHistory,
): (MenuEntry | '-' | false)[] {
  const list = noteKind(note) === 'list';
  const pinned = isPinned(note);
  return [
    editable && {
      label: list ? 'Turn into a note' : 'Turn into a checklist',
      icon: list ? 'note' : 'checks',
      run: () => {
        convertNoteKind(note);
        options.remount?.();
      },
    },
    editable && list && { label: 'Untick all', icon: 'restore', run: () => untickAll(note) },
    editable &&
      list && { label: 'Remove ticked items', icon: 'bin', run: () => removeTicked(note) },
    { label: 'Make a copy', icon: 'copy', run: () => void copyAndOffer(note) },
    !!showHistory && {
      label: 'Earlier versions',
      icon: 'history',
      run: () => void showHistory(note).catch((failure) => toast(messageOf(failure))),
    },
    !!exportNotes && {
      label: 'Export this note',
      icon: 'download',
      run: () => void exportNotes([note], 'single').catch((failure) => toast(messageOf(failure))),
    },
    !options.inEditor && {
      label: pinned ? 'Unpin' : 'Pin',
      icon: 'pin',
      run: () => setUserField(note, 'pinned', !pinned),
    },
    '-',
    !owns && {
      label: 'Leave this note',
      icon: 'signout',
      danger: true,
      run: () => void leaveNote(note, options),
    },
    editable && {
      label: 'Move to the bin',
      icon: 'bin',
      danger: true,
      run: () => moveToBin(note, options),
    },
  ];
}

/** Opens the note's More menu beside the anchor. */
export function noteMoreMenu(
  anchor: HTMLElement,
  note: NoteRecord,
  options: MoreMenuOptions = {},
): void {
  menu(anchor, moreEntries(note, options));
}
