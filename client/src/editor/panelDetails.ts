/**
 * The panel's parts under the body, drawn from the note's record at each refresh: a
 * checklist's files, the chips (notebook, reminder, tags, the bin, view only, last edit) and
 * the tools. Each is drawn again only when what it shows has changed (regionSlot).
 */
import { noteKind } from '../model/fields';
import type { NoteRecord } from '../model/records';
import { el } from '../ui/el';
import { chipsRegion, filesRegion, toolsRegion, type ToolActions } from './panelRegions';
import { regionSlot } from './regionSlot';
import { openAttachment } from './viewer';

export interface PanelDetails {
  filesRow: HTMLElement;
  chips: HTMLElement;
  tools: HTMLElement;
  update: (current: NoteRecord) => void;
}

export function panelDetails(readOnly: boolean, actions: ToolActions): PanelDetails {
  const filesRow = el('div', { class: 'list-files' });
  const chips = el('div', { class: 'ed-meta' });
  const tools = el('div', { class: 'ed-tools' });
  const drawFiles = regionSlot(filesRow);
  const drawChips = regionSlot(chips);
  const drawTools = regionSlot(tools);
  return {
    filesRow,
    chips,
    tools,
    update: (current) => {
      drawChips(chipsRegion(current, readOnly));
      drawFiles(
        filesRegion(current, noteKind(current) === 'list', (file) => void openAttachment(file)),
      );
      drawTools(toolsRegion(current, readOnly, actions));
    },
  };
}
