/**
 * The three dialogs that are loaded when first opened: Settings, sharing and earlier versions.
 * Each is a chunk of its own; these entry points stay in the entry module, load the chunk and
 * hand it the kit it builds with.
 */
import { failureMessage } from '../account/failureMessage';
import { parts } from '../frame/parts/installed';
import type { SettingsModule } from '../frame/parts/parts';
import { leave } from '../frame/routing/leave';
import type { NoteRecord, NotebookRecord } from '../model/records';
import { uiKit } from '../ui/kit';
import type { DialogKit } from './kit';

const SETTINGS_ROUTE = '#/settings';

const kit: DialogKit = {
  ui: uiKit,
  runSync: () => parts.sync.runSync().catch(() => undefined),
};

/** The Settings dialog's module; closing the dialog leaves the settings address. */
export async function loadSettings(): Promise<SettingsModule> {
  const { openSettings } = await import('./settings/settings');
  return { openSettings: () => void openSettings(kit, () => leave(SETTINGS_ROUTE)) };
}

type ShareModule = typeof import('./share/share');

/**
 * Loads the share chunk and opens sharing. A chunk that cannot be had (a web build offline, or
 * replaced by a newer build) is told in a toast, the same for every Share control.
 */
async function withShareModule(open: (module: ShareModule) => void): Promise<void> {
  try {
    open(await import('./share/share'));
  } catch (failure) {
    uiKit.toast(failureMessage(failure));
  }
}

/** Opens the share dialog of a note (or says why it cannot). */
export function shareNote(note: NoteRecord): Promise<void> {
  return withShareModule((module) => module.shareNote(kit, note));
}

/** Opens the share dialog of a notebook (or says why it cannot). */
export function shareNotebook(notebook: NotebookRecord): Promise<void> {
  return withShareModule((module) => module.shareNotebook(kit, notebook));
}

/** Opens the earlier versions of a note; completes once the list (or its error) shows. */
export async function showHistory(note: NoteRecord): Promise<void> {
  await (await import('./history/history')).showHistory(kit, note);
}

export { installSettingsSeams, type SettingsSeams } from './settings/seams';
