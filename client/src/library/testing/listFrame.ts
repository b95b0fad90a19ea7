/** The frame a list test draws into: the main list, its heading and search, signed in as "me". */
import { afterEach, beforeAll, beforeEach } from 'vitest';
import {
  frameElements,
  setCardLayout,
  setFrameElements,
  setInvites,
  setSearchText,
  setView,
} from '../../frame/state/frameState';
import type { ViewSpec } from '../../model/query';
import { setCurrentUser } from '../../model/user';
import { noteMap, notebookMap } from '../../store/workingSet';
import { el } from '../../ui/el';
import { drawList } from '../drawList';
import '../libraryPart';

export const listMain = (): HTMLElement => frameElements()!.main;

/** Sets the frame up for the file's tests, with a grid of cards and no notes between tests. */
export function useListFrame(): void {
  beforeAll(() => {
    setFrameElements({
      search: el('input'),
      syncButton: el('button'),
      title: el('h1', { class: 'view-title' }),
      sidebar: el('nav'),
      main: el('main', { class: 'main' }),
    });
    document.body.append(listMain());
  });
  beforeEach(() => {
    setCurrentUser({ sub: 'me', name: 'Me', email: 'me@example.org', email_verified: true });
    setCardLayout('grid');
    setInvites([]);
    listMain().replaceChildren();
  });
  afterEach(() => {
    noteMap.clear();
    notebookMap.clear();
  });
}

/** Draws the view's list as the frame would. */
export function showList(view: ViewSpec, search = ''): void {
  setView(view);
  setSearchText(search);
  history.replaceState(null, '', view.kind === 'notebook' ? `#/notebook/${view.id}` : '#/notes');
  drawList();
}
