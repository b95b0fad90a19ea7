/**
 * What the dialogs loaded on demand build with: the UI kit of the entry module and the sync run.
 * They take it as an argument rather than importing it, so that each dialog's chunk holds only
 * the dialog and shares the entry module's very operations and state (the one toast stack, the
 * one open menu). Modules of the dialogs import this file for its types only.
 */
import type { uiKit } from '../ui/kit';

export interface DialogKit {
  ui: typeof uiKit;
  /** Starts a sync run; completes when it has ended (failures are the engine's to report). */
  runSync(): Promise<void>;
}
