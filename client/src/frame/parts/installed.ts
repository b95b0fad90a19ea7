/**
 * The parts in place now. Each starts as a stand-in (see standIns.ts); the entry module installs
 * the real ones.
 */
import type { ClientParts, LibraryPart } from './parts';
import {
  placeholderEditor,
  placeholderLibrary,
  placeholderLive,
  placeholderReminders,
  placeholderSettings,
  placeholderSync,
} from './standIns';

export const parts: ClientParts = {
  library: placeholderLibrary,
  editor: placeholderEditor,
  settings: placeholderSettings,
  sync: placeholderSync,
  live: placeholderLive,
  reminders: placeholderReminders,
};

/** Puts real parts in place of the stand-ins; called by the entry module before boot. */
export function installParts(real: Partial<ClientParts>): void {
  Object.assign(parts, real);
}

/** Puts the landed half of the library part (the list, the sidebar) in place of its stand-in. */
export function installLibrary(part: Partial<LibraryPart>): void {
  parts.library = { ...parts.library, ...part };
}
