import type { ViewSpec } from '../../model/query';
import { readLayout, type CardLayout } from './cardLayout';

/** An invitation addressed to the signed-in user, as GET "/api/invites" lists it. */
export interface InviteEntry {
  id: string;
  kind: 'note' | 'notebook';
  title: string;
  role: 'editor' | 'viewer';
  from: { name: string; email: string };
}

/** The page elements the shell makes once and the views draw into. */
export interface FrameElements {
  search: HTMLInputElement;
  syncButton: HTMLButtonElement;
  title: HTMLHeadingElement;
  sidebar: HTMLElement;
  main: HTMLElement;
}

/**
 * What the library shows, kept for the page's life. Only routing changes the view, only the
 * search box the search text, only the layout switch the layout.
 */
const state = {
  view: { kind: 'notes' } as ViewSpec,
  search: '',
  // Read once, when the module loads.
  layout: readLayout(),
  invites: [] as InviteEntry[],
  elements: null as FrameElements | null,
};

export function currentView(): ViewSpec {
  return state.view;
}

export function setView(view: ViewSpec): void {
  state.view = view;
}

export function searchText(): string {
  return state.search;
}

export function setSearchText(text: string): void {
  state.search = text;
}

export function cardLayout(): CardLayout {
  return state.layout;
}

export function setCardLayout(layout: CardLayout): void {
  state.layout = layout;
}

export function pendingInvites(): readonly InviteEntry[] {
  return state.invites;
}

/** Replaces the invitation list (the list view draws it at its next drawing). */
export function setInvites(invites: readonly InviteEntry[]): void {
  state.invites = [...invites];
}

/** The shell's elements, or null before `startFrame` has built the page frame. */
export function frameElements(): FrameElements | null {
  return state.elements;
}

export function setFrameElements(elements: FrameElements): void {
  state.elements = elements;
}

/** The main list element, or null before the frame exists. */
export function mainElement(): HTMLElement | null {
  return state.elements?.main ?? null;
}
