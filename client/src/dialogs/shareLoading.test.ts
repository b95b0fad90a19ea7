import { afterEach, describe, expect, it, vi } from 'vitest';
import { sketchNote, sketchNotebook } from '../library/testing/notes';
import { clearPage, toastTexts } from './testing/kit';
import { shareNote, shareNotebook } from './index';

// As for a web build whose share chunk cannot be fetched (offline, or replaced by a newer build).
vi.mock('./share/share', () => {
  throw new TypeError('Failed to fetch dynamically imported module');
});

afterEach(clearPage);

describe('a share dialog that cannot be loaded', () => {
  it("is told in the same toast by the editor's Share tool and by the notebook's Share", async () => {
    await shareNote(sketchNote());
    await shareNotebook(sketchNotebook('n1', 'Work'));
    const [fromEditor, fromNotebook, ...more] = toastTexts();
    expect(fromEditor).not.toBe('');
    expect([fromNotebook, ...more]).toEqual([fromEditor]);
  });
});
