import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ViewSpec } from '../model/query';
import { notifyChange } from '../model/changes';
import { setUserField } from '../model/setters';
import { noteMap, notebookMap } from '../store/workingSet';
import { setCardLayout, setInvites, type InviteEntry } from '../frame/state/frameState';
import { el } from '../ui/el';
import { installLibraryActions, libraryActions } from './actions';
import { drawList } from './drawList';
import { emptyListNotice } from './emptyNotice';
import { loadInvites } from './invites';
import { foundHint, invitationText, moreItems, sharedWith, tickedCount } from './texts';
import { person, sketchNote, sketchNotebook } from './testing/notes';
import { listMain, showList, useListFrame } from './testing/listFrame';

const api = vi.hoisted(() => ({ apiRequest: vi.fn() }));
const sync = vi.hoisted(() => ({ runSync: vi.fn(async () => undefined) }));
vi.mock('../account', () => api);
vi.mock('../sync', () => sync);

const main = listMain;

/** The list as a reader meets it: headings, hints, banners and cards, in order. */
function outline(): string[] {
  const lines: string[] = [];
  for (const part of main().children) {
    if (part.matches('.main-head')) lines.push(`head ${part.querySelector('h1')?.textContent}`);
    else if (part.matches('h2.section')) lines.push(`## ${part.textContent}`);
    else if (part.matches('.composer')) lines.push('composer');
    else if (part.matches('.hint')) lines.push(`hint ${part.textContent}`);
    else if (part.matches('.empty')) lines.push(`empty ${part.textContent}`);
    else if (part.matches('.banner')) lines.push(`banner ${part.textContent}`);
    else if (part.matches('.cards'))
      lines.push(
        `cards ${[...part.children].map((card) => card.getAttribute('aria-label')).join(',')}`,
      );
    else lines.push(part.className);
  }
  return lines;
}

const show = showList;

const titled = (title: string, sketch: Parameters<typeof sketchNote>[0] = {}) =>
  sketchNote({ ...sketch, preview: { title, ...sketch.preview } });

useListFrame();

afterEach(() => {
  for (const key of Object.keys(libraryActions)) delete libraryActions[key as 'emptyBin'];
  document.querySelectorAll('.toasts').forEach((toasts) => toasts.replaceChildren());
  vi.clearAllMocks();
});

describe('the parts of the list', () => {
  it.each([
    { pinned: 2, others: 3, expect: ['## Pinned', 'cards p1,p0', '## Others', 'cards o2,o1,o0'] },
    { pinned: 2, others: 0, expect: ['## Pinned', 'cards p1,p0'] },
    { pinned: 0, others: 3, expect: ['cards o2,o1,o0'] },
  ])('$pinned pinned and $others other notes', ({ pinned, others, expect: parts }) => {
    for (let i = 0; i < others; i++) titled(`o${i}`);
    for (let i = 0; i < pinned; i++) titled(`p${i}`, { u: { pinned: true } });
    show({ kind: 'notes' });
    expect(outline()).toEqual(['head Notes', 'composer', ...parts]);
  });

  it.each<[ViewSpec, string[]]>([
    [{ kind: 'archive' }, ['head Archive', 'cards b,a']],
    [{ kind: 'shared' }, ['head Shared notes', 'cards b,a']],
    [
      { kind: 'bin' },
      ['head Bin', 'hint Notes in the bin are deleted for good after 7 days.', 'cards d,c'],
    ],
    [{ kind: 'untagged' }, ['head Without tags', '## Pinned', 'cards a', '## Others', 'cards e,b']],
    [{ kind: 'tag', id: 'x' }, ['head x', 'composer', 'empty No notes with this tag.']],
  ])('the %j view', (view, parts) => {
    const shared = [person('ann', 'Ann')];
    titled('a', { u: { pinned: true, archived: true }, people: shared });
    titled('b', { owner: 'ann', u: { archived: true } });
    titled('c', { f: { binned: true }, u: { pinned: true } });
    titled('d', { f: { binned: true } });
    titled('e');
    show(view);
    expect(outline()).toEqual(parts);
  });

  it('lists the soonest reminder first', () => {
    titled('later', { f: { reminder: { at: '2030-02-01T10:00:00Z', repeat: 'none' } } });
    titled('sooner', { f: { reminder: { at: '2030-01-01T10:00:00Z', repeat: 'none' } } });
    show({ kind: 'reminders' });
    expect(outline()).toEqual(['head Reminders', 'cards sooner,later']);
  });

  it.each<[ViewSpec, string, string]>([
    [{ kind: 'notes' }, 'milk', 'hint 1 note found.'],
    [{ kind: 'notes' }, 'no-such-word', 'hint 0 notes found.'],
    [{ kind: 'archive' }, 'milk', 'hint 0 notes found in Archive.'],
    [{ kind: 'notebook', id: 'nb' }, 'e', 'hint 1 note found in Home.'],
    [{ kind: 'tag', id: 'work' }, '   ', 'hint 2 notes found in work.'],
  ])('searching the %j view for %j hides the composer and counts', (view, search, count) => {
    sketchNotebook('nb', 'Home');
    titled('milk', { f: { notebook: 'nb' }, u: { tags: ['work'] } });
    titled('eggs', { f: { notebook: 'nb' }, u: { tags: ['work'] } });
    show(view, search);
    expect(outline().filter((line) => line.startsWith('hint') || line === 'composer')).toEqual([
      count,
    ]);
  });

  it.each<[ViewSpec, string]>([
    [{ kind: 'notes' }, 'Notes you add appear here.'],
    [{ kind: 'reminders' }, 'Notes with reminders appear here.'],
    [{ kind: 'notebook', id: 'gone' }, 'No notes in this notebook yet.'],
    [{ kind: 'tag', id: 't' }, 'No notes with this tag.'],
    [{ kind: 'untagged' }, 'Every note has a tag.'],
    [{ kind: 'shared' }, 'Notes you share, or that are shared with you, appear here.'],
    [{ kind: 'archive' }, 'Archived notes appear here.'],
    [{ kind: 'bin' }, 'No notes in the bin.'],
  ])('the empty %j view', (view, text) => {
    show(view);
    expect(outline().at(-1)).toBe(`empty ${text}`);
    expect(main().querySelector('.empty svg')?.getAttribute('width')).toBe('72');
    show(view, 'x');
    expect(emptyListNotice().textContent).toBe('No notes match your search.');
  });

  it('leaves the composer out of a notebook the user only views, and keeps one composer', () => {
    sketchNotebook('mine', 'Mine');
    sketchNotebook('theirs', 'Theirs', { role: 'viewer', owner: 'ann' });
    show({ kind: 'notebook', id: 'mine' });
    const composer = main().querySelector('.composer');
    show({ kind: 'notebook', id: 'theirs' });
    expect(main().querySelector('.composer')).toBeNull();
    show({ kind: 'notes' });
    expect(main().querySelector('.composer')).toBe(composer);
  });

  it('shows cards in the chosen layout', () => {
    titled('a');
    show({ kind: 'notes' });
    expect(main().querySelector('.cards')?.className).toBe('cards grid');
    setCardLayout('list');
    drawList();
    expect(main().querySelector('.cards')?.className).toBe('cards rows');
  });

  it('keeps the signed-out banner first across redraws', () => {
    titled('a');
    show({ kind: 'notes' });
    const banner = el('div', { class: 'banner top-banner' }, 'signed out');
    main().prepend(banner);
    show({ kind: 'archive' });
    show({ kind: 'notes' }, 'a');
    expect(main().firstElementChild).toBe(banner);
    expect(main().querySelectorAll('.top-banner')).toHaveLength(1);
  });
});

describe('redrawing', () => {
  it('changes nothing in the page when nothing changed, keeping every card', () => {
    for (let i = 0; i < 5; i++) titled(`n${i}`, { u: { pinned: i === 0 } });
    setInvites([
      { id: 'i1', kind: 'note', title: 'T', role: 'editor', from: { name: 'Ann', email: '' } },
    ]);
    show({ kind: 'notes' });
    const cards = [...main().querySelectorAll('.card')];
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(main(), {
      childList: true,
      subtree: true,
      attributes: true,
      characterData: true,
    });
    drawList();
    drawList();
    observer.disconnect();
    changes.push(...observer.takeRecords());
    expect(changes).toEqual([]);
    expect([...main().querySelectorAll('.card')]).toEqual(cards);
  });

  it('rebuilds only the card of the changed note', () => {
    const notes = [titled('a'), titled('b'), titled('c')];
    show({ kind: 'notes' });
    const before = new Map(
      [...main().querySelectorAll<HTMLElement>('.card')].map((c) => [c.dataset['id'], c]),
    );
    setUserField(notes[1]!, 'archived', false);
    notes[1]!.preview = { ...notes[1]!.preview, title: 'b2' };
    // A record replaced by an equal one (a sync entry that changed nothing) keeps its card.
    notes[2]!.preview = { ...notes[2]!.preview, search: 'other words' };
    // Changed in place, as sync does, and announced as the model announces every change.
    for (const note of notes.slice(1)) notifyChange({ note: note.id });
    drawList();
    const after = [...main().querySelectorAll<HTMLElement>('.card')];
    expect(after.map((card) => card === before.get(card.dataset['id']))).toEqual([
      true,
      false,
      true,
    ]);
    expect(after[1]!.getAttribute('aria-label')).toBe('b2');
  });

  it('moves a card between pinned and others and back without losing it', () => {
    const [a] = [titled('a'), titled('b')];
    show({ kind: 'notes' });
    const outlines: string[][] = [];
    for (const pinned of [true, false, true, false]) {
      setUserField(a!, 'pinned', pinned);
      drawList();
      outlines.push(outline().slice(2));
    }
    expect(outlines).toEqual([
      ['## Pinned', 'cards a', '## Others', 'cards b'],
      ['cards b,a'],
      ['## Pinned', 'cards a', '## Others', 'cards b'],
      ['cards b,a'],
    ]);
  });

  it.each<[ViewSpec, string]>([
    // Due at the same time: in the order the notes came.
    [{ kind: 'reminders' }, 'cards a,c'],
    [{ kind: 'shared' }, 'cards c,a'],
  ])(
    'shows every card of the Notes view again after the %j view showed some of them',
    (other, shown) => {
      const reminder = { reminder: { at: '2030-01-01T10:00:00Z', repeat: 'none' } };
      const people = [person('ann', 'Ann')];
      titled('a', { f: reminder, u: { pinned: true }, people });
      titled('b', { u: { pinned: true } });
      titled('c', { f: reminder, people });
      titled('d');
      show({ kind: 'notes' });
      const notes = outline();
      show(other);
      expect(outline().at(-1)).toBe(shown);
      show({ kind: 'notes' });
      expect(outline()).toEqual(notes);
      expect(notes.slice(2)).toEqual(['## Pinned', 'cards b,a', '## Others', 'cards d,c']);
    },
  );

  it('rebuilds cards when the search, the notebook name or the address changes', () => {
    sketchNotebook('nb', 'Home');
    const note = titled('milk', { f: { notebook: 'nb' } });
    show({ kind: 'notes' });
    const first = main().querySelector('.card');
    show({ kind: 'notes' }, 'mil');
    const searched = main().querySelector('.card');
    expect(searched).not.toBe(first);
    expect(searched?.querySelector('mark')?.textContent).toBe('mil');
    notebookMap.get('nb')!.f = { ...notebookMap.get('nb')!.f, name: { v: 'House', t: 2 } };
    notifyChange({ notebook: 'nb' });
    drawList();
    expect(main().querySelector('.card .chip')?.textContent).toBe('House');
    show({ kind: 'notebook', id: 'nb' }, 'mil');
    expect(main().querySelector('.card .chip')).toBeNull();
    noteMap.delete(note.id);
    drawList();
    expect(main().querySelector('.card')).toBeNull();
  });
});

describe('the head', () => {
  it.each([
    { role: 'owner' as const, owner: 'me', controls: ['Share', 'Notebook options'] },
    { role: 'viewer' as const, owner: 'ann', controls: ['Notebook options'] },
  ])('a notebook the user has as $role', ({ role, owner, controls }) => {
    installLibraryActions({ shareNotebook: vi.fn(), notebookMenu: vi.fn() });
    sketchNotebook('nb', 'Trips', {
      role,
      owner,
      people: [person('me', 'Me', role, true), person('ann', 'Ann Lee')],
    });
    show({ kind: 'notebook', id: 'nb' });
    const head = main().querySelector('.main-head')!;
    expect(
      [...head.querySelectorAll('button')].map(
        (b) => b.getAttribute('aria-label') ?? b.textContent,
      ),
    ).toEqual(controls);
    expect(
      [...head.querySelectorAll('.avatar')].map((a) => [a.textContent, a.getAttribute('title')]),
    ).toEqual([['AL', 'Ann Lee']]);
  });

  it('offers "Empty the bin" only when a note of the user is in it', () => {
    installLibraryActions({ emptyBin: vi.fn() });
    titled('theirs', { owner: 'ann', f: { binned: true } });
    show({ kind: 'bin' });
    expect(main().querySelector('.main-head button')).toBeNull();
    titled('mine', { f: { binned: true } });
    drawList();
    const button = main().querySelector<HTMLButtonElement>('.main-head button');
    expect(button?.textContent).toBe('Empty the bin');
    button?.click();
    expect(libraryActions.emptyBin).toHaveBeenCalledOnce();
  });

  it('offers nothing a part not installed would do', () => {
    sketchNotebook('nb', 'Trips');
    titled('mine', { f: { binned: true } });
    show({ kind: 'notebook', id: 'nb' });
    expect(main().querySelector('.main-head button')).toBeNull();
    show({ kind: 'bin' });
    expect(main().querySelector('.main-head button')).toBeNull();
  });
});

describe('invitations', () => {
  const invite = (
    id: string,
    kind: 'note' | 'notebook',
    role: 'editor' | 'viewer',
  ): InviteEntry => ({
    id,
    kind,
    title: `<i>${id}</i>`,
    role,
    from: { name: id === 'a' ? 'Ann' : '', email: 'bob@example.org' },
  });
  const toasts = () =>
    [...document.querySelectorAll('.toast')].map((toast) => toast.firstChild?.textContent);

  it('tells who shared what, with which right, in every view and while searching', async () => {
    api.apiRequest.mockResolvedValueOnce([
      invite('a', 'note', 'viewer'),
      invite('b', 'notebook', 'editor'),
    ]);
    show({ kind: 'archive' }, 'x');
    await loadInvites();
    expect(api.apiRequest).toHaveBeenCalledWith('GET', '/api/invites');
    expect(outline().filter((line) => line.startsWith('banner'))).toEqual([
      'banner Ann shared the note "<i>a</i>" with you (view only).DeclineAccept',
      'banner bob@example.org shared the notebook "<i>b</i>" with you (you can edit).DeclineAccept',
    ]);
    expect(main().querySelector('.banner strong')?.textContent).toBe('Ann');
    expect(main().querySelector('.banner i')).toBeNull();
  });

  it('keeps the banners when the invitations cannot be fetched', async () => {
    setInvites([invite('a', 'note', 'editor')]);
    show({ kind: 'notes' });
    api.apiRequest.mockRejectedValueOnce(new Error('offline'));
    await loadInvites();
    expect(main().querySelectorAll('.banner')).toHaveLength(1);
  });

  it.each([
    { kind: 'note' as const, reply: 'Accept', posted: 'accept', said: ['Note added'], synced: 1 },
    {
      kind: 'notebook' as const,
      reply: 'Accept',
      posted: 'accept',
      said: ['Notebook added'],
      synced: 1,
    },
    { kind: 'note' as const, reply: 'Decline', posted: 'decline', said: [], synced: 0 },
  ])('$reply of a $kind', async ({ kind, reply, posted, said, synced }) => {
    setInvites([invite('a/b', kind, 'editor')]);
    show({ kind: 'notes' });
    api.apiRequest.mockResolvedValueOnce(null);
    [...main().querySelectorAll('button')].find((b) => b.textContent === reply)!.click();
    await vi.waitFor(() => expect(main().querySelector('.banner')).toBeNull());
    expect(api.apiRequest).toHaveBeenCalledWith('POST', `/api/invites/a%2Fb/${posted}`);
    await vi.waitFor(() => expect(sync.runSync).toHaveBeenCalledTimes(synced));
    expect(toasts()).toEqual(said);
  });

  it('keeps the banner and says why when the answer fails', async () => {
    setInvites([invite('a', 'note', 'editor')]);
    show({ kind: 'notes' });
    api.apiRequest.mockRejectedValueOnce(new Error('The server said 500.'));
    const accept = [...main().querySelectorAll('button')].find((b) => b.textContent === 'Accept')!;
    accept.click();
    await vi.waitFor(() => expect(toasts()).toEqual(['The server said 500.']));
    expect(main().querySelectorAll('.banner')).toHaveLength(1);
    expect(accept.disabled).toBe(false);
    expect(sync.runSync).not.toHaveBeenCalled();
  });
});

describe('composed texts', () => {
  it.each([
    [foundHint(1, 'notes', 'Notes'), '1 note found.'],
    [foundHint(3, 'notes', 'Notes'), '3 notes found.'],
    [foundHint(0, 'bin', 'Bin'), '0 notes found in Bin.'],
    [foundHint(1, 'tag', 'a/b'), '1 note found in a/b.'],
    [moreItems(2), '+ 2 more'],
    [tickedCount(1), '1 ticked item'],
    [tickedCount(3), '3 ticked items'],
    [sharedWith(['Ann', 'bob@example.org']), 'Shared with Ann, bob@example.org'],
    [invitationText('note', 'Plans', 'viewer'), ' shared the note "Plans" with you (view only).'],
    [invitationText('notebook', '', 'editor'), ' shared the notebook "" with you (you can edit).'],
  ])('%j', (text, expected) => expect(text).toBe(expected));
});
