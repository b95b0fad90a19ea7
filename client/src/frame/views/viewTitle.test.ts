import { afterEach, describe, expect, it } from 'vitest';
import { NAME_LENGTH } from '../../model/bounds';
import type { ViewSpec } from '../../model/query';
import type { NotebookRecord } from '../../model/records';
import { notebookMap } from '../../store/workingSet';
import { titleOf } from './viewTitle';

function notebook(id: string, name: unknown): NotebookRecord {
  return {
    id,
    owner: 'me',
    role: 'owner',
    f: { name: { v: name, t: 1 }, stack: { v: '', t: 1 }, sort: { v: 0, t: 1 } },
    pf: {},
    people: [],
    known: true,
  };
}

afterEach(() => notebookMap.clear());

describe('titleOf', () => {
  it.each<[ViewSpec, string]>([
    [{ kind: 'notes' }, 'Notes'],
    [{ kind: 'reminders' }, 'Reminders'],
    [{ kind: 'untagged' }, 'Without tags'],
    [{ kind: 'shared' }, 'Shared notes'],
    [{ kind: 'archive' }, 'Archive'],
    [{ kind: 'bin' }, 'Bin'],
    [{ kind: 'tag', id: 'work/home' }, 'work/home'],
    [{ kind: 'notebook', id: 'travel' }, 'Travel plans'],
    [{ kind: 'notebook', id: 'elsewhere' }, 'Notebook'],
    [{ kind: 'notebook', id: 'unnamed' }, ''],
    // A peer's name of millions is cut as the sidebar draws it; so is a tag as long as its key.
    [{ kind: 'notebook', id: 'long' }, `${'n'.repeat(NAME_LENGTH - 1)}…`],
    [{ kind: 'tag', id: 't'.repeat(300) }, `${'t'.repeat(NAME_LENGTH - 1)}…`],
  ])('%j', (view, title) => {
    notebookMap.set('travel', notebook('travel', 'Travel plans'));
    notebookMap.set('long', notebook('long', 'n'.repeat(1_000_000)));
    notebookMap.set('unnamed', notebook('unnamed', null));
    expect(titleOf(view)).toBe(title);
  });
});
