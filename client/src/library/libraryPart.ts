import { drawList } from './drawList';
import { loadInvites, onInvitesChanged } from './invites';

onInvitesChanged(drawList);

/** The list's side of the library part, which the entry module installs. */
export const libraryList = { drawList, loadInvites };
