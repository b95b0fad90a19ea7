/**
 * Recording stand-ins for the parts the shell drives, for tests: an editor panel that stays open
 * until its backdrop is clicked, a sync engine whose status the test sets, and a library that
 * counts its drawings.
 */
import { vi } from 'vitest';
import { el } from '../../../ui/el';
import type { SyncState, SyncStatusListener } from '../../../sync/engine/status';
import type { ClientParts, EditorOptions } from '../parts';

export interface FakeParts extends ClientParts {
  /** The panel the fake editor shows, if any. */
  panel: { id: string; options: EditorOptions; backdrop: HTMLElement } | null;
  drawings: string[];
  setStatus(status: SyncState, detail?: string): void;
  openSettings: ReturnType<typeof vi.fn<() => void>>;
}

export function fakeParts(): FakeParts {
  const statusListeners: SyncStatusListener[] = [];
  let status: [SyncState, string] = ['syncing', ''];
  const fake: FakeParts = {
    panel: null,
    drawings: [],
    setStatus(next, detail = '') {
      status = [next, detail];
      for (const listener of statusListeners) listener(next, detail);
    },
    openSettings: vi.fn<() => void>(),
    library: {
      drawSidebar: vi.fn(() => void fake.drawings.push('sidebar')),
      drawList: vi.fn(() => void fake.drawings.push('list')),
      loadInvites: vi.fn(async () => undefined),
    },
    editor: {
      openEditor: vi.fn((id: string, options: EditorOptions) => {
        fake.panel?.backdrop.click();
        const backdrop = el('div', {
          class: 'editor-backdrop',
          onclick: () => {
            backdrop.remove();
            fake.panel = null;
            options.onClosed?.();
          },
        });
        document.body.append(backdrop);
        fake.panel = { id, options, backdrop };
      }),
      openEditorId: () => fake.panel?.id,
    },
    live: { applyRemoteAwareness: vi.fn() },
    settings: vi.fn(async () => ({ openSettings: fake.openSettings })),
    sync: {
      startSync: vi.fn(async () => undefined),
      runSync: vi.fn(async () => undefined),
      onSyncStatus: vi.fn((listener: SyncStatusListener) => {
        statusListeners.push(listener);
        listener(...status);
        return () => undefined;
      }),
      setSyncHandlers: vi.fn(),
    },
    reminders: { startReminders: vi.fn(), fromServer: vi.fn() },
  };
  return fake;
}

/** Closes the fake editor panel the way the user does. */
export function closePanel(fake: FakeParts): void {
  fake.panel?.backdrop.click();
}
