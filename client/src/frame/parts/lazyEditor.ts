import type { EditorOptions, EditorPart } from './parts';

/** Waits for the page to be idle (or, where the web view cannot tell, a moment). */
function whenIdle(run: () => void): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: 2000 });
  else setTimeout(run, 300);
}

/**
 * The editor panel, loaded on first use: its rich-text libraries are most of the client's
 * script and the list needs none of them, so the list is drawn without waiting for them.
 * `preload` fetches them once the page is idle, so that opening a note need not wait either.
 * A note opened while the panel loads counts as open; when another is opened meanwhile, only
 * the later one opens and the earlier one is closed unseen. A failed load is reported and the
 * note closed.
 */
export function lazyEditor(
  load: () => Promise<EditorPart>,
  onFailure: (failure: unknown) => void,
): EditorPart & { preload(): void } {
  let panel: EditorPart | null = null;
  let loading: Promise<EditorPart> | null = null;
  let waiting: { id: string; options: EditorOptions } | null = null;
  const loaded = (): Promise<EditorPart> =>
    (loading ??= load().then(
      (module) => (panel = module),
      (failure: unknown) => {
        loading = null;
        throw failure;
      },
    ));
  return {
    openEditor(id, options) {
      if (panel) return panel.openEditor(id, options);
      const earlier = waiting;
      const request = (waiting = { id, options });
      earlier?.options.onClosed?.();
      loaded().then(
        (module) => {
          if (waiting !== request) return;
          waiting = null;
          module.openEditor(id, options);
        },
        (failure: unknown) => {
          if (waiting !== request) return;
          waiting = null;
          onFailure(failure);
          options.onClosed?.();
        },
      );
    },
    openEditorId: () => (panel ? panel.openEditorId() : waiting?.id),
    preload: () => whenIdle(() => void loaded().catch(() => undefined)),
  };
}
