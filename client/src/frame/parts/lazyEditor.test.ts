import { describe, expect, it, vi, type Mock } from 'vitest';
import { lazyEditor } from './lazyEditor';
import type { EditorOptions, EditorPart } from './parts';

/** A panel module whose load the test settles, and which records what it opens. */
function panelModule() {
  const opened: string[] = [];
  let shown: string | undefined;
  const panel: EditorPart = {
    openEditor: (id) => void opened.push((shown = id)),
    openEditorId: () => shown,
  };
  let settle!: { resolve: (m: EditorPart) => void; reject: (e: unknown) => void };
  const load = vi.fn(
    () => new Promise<EditorPart>((resolve, reject) => (settle = { resolve, reject })),
  );
  return { opened, panel, load, settle: () => settle };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const options = (): EditorOptions & { onClosed: Mock<() => void> } => ({
  onClosed: vi.fn<() => void>(),
});

describe('the editor loaded on first use', () => {
  it('opens the note once loaded, and counts it as open meanwhile', async () => {
    const module = panelModule();
    const editor = lazyEditor(module.load, vi.fn());
    expect(module.load).not.toHaveBeenCalled();
    const asked = options();
    editor.openEditor('n1', asked);
    expect(editor.openEditorId()).toBe('n1');
    module.settle().resolve(module.panel);
    await flush();
    expect(module.opened).toEqual(['n1']);
    expect(editor.openEditorId()).toBe('n1');
    expect(asked.onClosed).not.toHaveBeenCalled();
    // Loaded: later opens go straight to the panel, without loading again.
    editor.openEditor('n2', options());
    expect(module.opened).toEqual(['n1', 'n2']);
    expect(module.load).toHaveBeenCalledTimes(1);
  });

  it('opens only the later of two notes asked for while loading, closing the earlier', async () => {
    const module = panelModule();
    const editor = lazyEditor(module.load, vi.fn());
    const first = options();
    const second = options();
    editor.openEditor('n1', first);
    editor.openEditor('n2', second);
    expect(first.onClosed).toHaveBeenCalledTimes(1);
    expect(editor.openEditorId()).toBe('n2');
    module.settle().resolve(module.panel);
    await flush();
    expect(module.opened).toEqual(['n2']);
    expect(second.onClosed).not.toHaveBeenCalled();
  });

  it('reports a failed load and closes the note; the next open tries again', async () => {
    const module = panelModule();
    const failed = vi.fn();
    const editor = lazyEditor(module.load, failed);
    const asked = options();
    editor.openEditor('n1', asked);
    module.settle().reject(new Error('Failed to fetch the module'));
    await flush();
    expect(failed).toHaveBeenCalledWith(new Error('Failed to fetch the module'));
    expect(asked.onClosed).toHaveBeenCalledTimes(1);
    expect(editor.openEditorId()).toBeUndefined();
    editor.openEditor('n1', options());
    module.settle().resolve(module.panel);
    await flush();
    expect(module.opened).toEqual(['n1']);
    expect(module.load).toHaveBeenCalledTimes(2);
  });

  it('preloads once the page is idle, and a failed preload is silent', async () => {
    vi.useFakeTimers();
    try {
      vi.stubGlobal('requestIdleCallback', undefined);
      const module = panelModule();
      const failed = vi.fn();
      const editor = lazyEditor(module.load, failed);
      editor.preload();
      expect(module.load).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1000);
      expect(module.load).toHaveBeenCalledTimes(1);
      module.settle().reject(new Error('offline'));
      await vi.advanceTimersByTimeAsync(0);
      expect(failed).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
      vi.useRealTimers();
    }
  });
});
