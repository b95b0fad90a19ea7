import { describe, expect, it } from 'vitest';
import type { ViewSpec } from '../../model/query';
import { parseRoute, routeOf, type Route } from './addresses';

const notes: Route = { kind: 'view', view: { kind: 'notes' } };
const view = (spec: ViewSpec): Route => ({ kind: 'view', view: spec });

describe('parseRoute', () => {
  it.each<[string, Route]>([
    ['', notes],
    ['#', notes],
    ['#/', notes],
    ['#/notes', notes],
    ['#notes', notes],
    ['#/note/n1', { kind: 'note', id: 'n1' }],
    ['#note/n1', { kind: 'note', id: 'n1' }],
    ['#/note/', notes],
    ['#/note', notes],
    ['#/new', { kind: 'new', noteKind: 'note' }],
    ['#/new-list', { kind: 'new', noteKind: 'list' }],
    ['#/settings', { kind: 'settings' }],
    ['#/reminders', view({ kind: 'reminders' })],
    ['#/untagged', view({ kind: 'untagged' })],
    ['#/shared', view({ kind: 'shared' })],
    ['#/archive', view({ kind: 'archive' })],
    ['#/bin', view({ kind: 'bin' })],
    ['#/notebook/b1', view({ kind: 'notebook', id: 'b1' })],
    ['#/notebook/', notes],
    ['#/tag/', notes],
    ['#/tag/work', view({ kind: 'tag', id: 'work' })],
    // The whole address is decoded before it is split, so an encoded "/" joins the tag again.
    ['#/tag/a%2Fb', view({ kind: 'tag', id: 'a/b' })],
    ['#/tag/a/b', view({ kind: 'tag', id: 'a/b' })],
    ['#/tag/caf%C3%A9%20au%20lait', view({ kind: 'tag', id: 'café au lait' })],
    ['#/%6Eotes', notes],
    ['#/%62in', view({ kind: 'bin' })],
    // A malformed escape keeps the text as typed.
    ['#/tag/100%', view({ kind: 'tag', id: '100%' })],
    ['#/tag/%E0%A4%A', view({ kind: 'tag', id: '%E0%A4%A' })],
    ['#/Bin', notes],
    ['#/nonsense', notes],
    ['#//bin', notes],
  ])('%j', (hash, expected) => {
    expect(parseRoute(hash)).toEqual(expected);
  });
});

describe('routeOf', () => {
  it.each<[ViewSpec, string]>([
    [{ kind: 'notes' }, '#/notes'],
    [{ kind: 'reminders' }, '#/reminders'],
    [{ kind: 'untagged' }, '#/untagged'],
    [{ kind: 'shared' }, '#/shared'],
    [{ kind: 'archive' }, '#/archive'],
    [{ kind: 'bin' }, '#/bin'],
    [{ kind: 'notebook', id: 'b1' }, '#/notebook/b1'],
    [{ kind: 'tag', id: 'a/b #1' }, '#/tag/a%2Fb%20%231'],
    [{ kind: 'tag', id: '100%' }, '#/tag/100%25'],
  ])('%j is %s, which reads back as the same view', (spec, address) => {
    expect(routeOf(spec)).toBe(address);
    expect(parseRoute(address)).toEqual(view(spec));
  });
});
