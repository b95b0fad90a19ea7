/**
 * The panel's head: the title, the people in the note and the pin, which follows the note's
 * record at each refresh.
 */
import type { Awareness } from 'y-protocols/awareness';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { setUserField } from '../model/setters';
import { noteMap } from '../store/workingSet';
import { el } from '../ui/el';
import { iconBtn } from '../ui/iconBtn';
import { presenceRegion } from './panelRegions';
import { regionSlot } from './regionSlot';
import type { TitleField } from './titleField';

export interface PanelHead {
  dom: HTMLElement;
  update: (current: NoteRecord) => void;
}

export function panelHead(id: string, title: TitleField, awareness: Awareness): PanelHead {
  const presenceRow = el('div', { class: 'presence' });
  const drawPresence = regionSlot(presenceRow);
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
  return {
    dom: el('div', { class: 'ed-head' }, title.dom, presenceRow, pinButton),
    update: (current) => {
      const pinned = fieldValue<unknown>(current.u, 'pinned', false) === true;
      pinButton.classList.toggle('on', pinned);
      pinButton.setAttribute('aria-pressed', String(pinned));
      pinButton.title = pinned ? 'Unpin' : 'Pin';
      drawPresence(presenceRegion(current, awareness));
    },
  };
}
