import { afterEach, describe, expect, it, vi } from 'vitest';
import { el } from '../ui/el';
import { emptyPreview } from '../model/preview';
import type { NoteRecord } from '../model/records';
import { NAME_LENGTH } from '../model/bounds';
import { notebookMap } from '../store/workingSet';
import { chipsRegion, filesRegion } from './panelRegions';

function noteEdited(edited: number): NoteRecord {
  return {
    id: 'n',
    owner: 'me',
    role: 'owner',
    created: edited,
    edited,
    f: {},
    u: {},
    pf: {},
    pu: {},
    state: new Uint8Array([0, 0]),
    acked: new Uint8Array([0]),
    dirty: 0,
    preview: emptyPreview(),
    people: [],
    bytes: 0,
    known: false,
  };
}

/** The edited time as the chips show it. */
const editedLabel = (edited: number): unknown =>
  (chipsRegion(noteEdited(edited), false).signature as unknown[]).at(-1);

describe('the edited chip', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('follows both the edit and the present minute by minute', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const at = (day: number, hour: number, minute: number, second: number): number =>
      new Date(2026, 11, day, hour, minute, second).getTime();
    // [now, edited, label]: each step asked right after the one before.
    const steps: [number, number, string][] = [
      [at(16, 23, 58, 50), at(16, 23, 58, 50), 'Today, 23:58'],
      [at(16, 23, 58, 59), at(16, 23, 58, 59), 'Today, 23:58'],
      [at(16, 23, 59, 1), at(16, 23, 59, 1), 'Today, 23:59'],
      // The same edit, seen on the next day.
      [at(17, 0, 0, 5), at(16, 23, 59, 1), '16 Dec, 23:59'],
      [at(17, 0, 0, 6), at(17, 0, 0, 6), 'Today, 00:00'],
      // An edit time from another device, a minute ahead of this clock.
      [at(17, 0, 0, 7), at(17, 0, 1, 0), 'Today, 00:01'],
    ];
    for (const [now, edited, label] of steps) {
      vi.setSystemTime(now);
      expect(editedLabel(edited)).toBe(label);
    }
  });
});

describe('the chips of a peer’s huge values', () => {
  afterEach(() => notebookMap.clear());

  it('hold them cut in the signature, which every refresh writes out', () => {
    notebookMap.set('nb', {
      id: 'nb',
      owner: 'me',
      role: 'owner',
      f: { name: { v: 'n'.repeat(1_000_000), t: 1 } },
      pf: {},
      people: [],
      known: true,
    });
    const note = noteEdited(1);
    note.f = { notebook: { v: 'nb', t: 1 } };
    note.u = { tags: { v: Array.from({ length: 1000 }, (_, i) => `${i}`.repeat(10_000)), t: 1 } };
    const region = chipsRegion(note, false);
    const [notebook, , tags] = region.signature as [string, unknown, string[]];
    expect([notebook.length, tags.length, Math.max(...tags.map((tag) => tag.length))]).toEqual([
      NAME_LENGTH,
      200,
      NAME_LENGTH,
    ]);
  });
});

describe('the file chips of a checklist', () => {
  it.each([
    ['a named file', 'Plan.pdf', 'Plan.pdf'],
    // Drawn as stored, the override would show "photoexe.jpg".
    ['a name that overrides its direction', 'photo\u202egpj.exe', 'photogpj.exe'],
    ['a name of millions', 'n'.repeat(1_000_000), `${'n'.repeat(NAME_LENGTH - 1)}…`],
  ])('draw %s isolated, in its true order and bounded', (_case, name, shown) => {
    const note = noteEdited(1);
    note.preview = { ...emptyPreview(), files: [{ id: 'f', name, mime: 'application/pdf' }] };
    const chip = el('div', null, filesRegion(note, true, () => undefined).build());
    expect(chip.querySelector('.att-chip bdi')?.textContent).toBe(shown);
  });
});
