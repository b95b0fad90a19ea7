/**
 * The open note's presence: this user's entry (name and colour, and the caret the rich-text
 * editor adds), relayed to the service while the panel is open, and the record kept by note id
 * for as long as it is.
 */
import { Awareness, removeAwarenessStates } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import { currentUser } from '../model/user';
import { relayPresence } from '../sync/presence';
import type { PresenceUser } from './liveExtensions';
import { presenceColour } from './presenceColours';

/** The presence record of the open panel's note, by note id: one entry at most. */
export const presenceStates = new Map<string, Awareness>();

export interface PanelPresence {
  awareness: Awareness;
  user: PresenceUser;
  /**
   * Stops the relay and takes this user's entry out, before the body lets go of the record
   * (whose last changes then reach no one); the record itself is destroyed after the body.
   */
  leave: () => void;
}

function presenceUser(): PresenceUser {
  return {
    name: currentUser.name || currentUser.email || 'Someone',
    color: presenceColour(currentUser.sub),
  };
}

export function panelPresence(id: string, doc: Y.Doc): PanelPresence {
  const awareness = new Awareness(doc);
  presenceStates.set(id, awareness);
  const user = presenceUser();
  awareness.setLocalStateField('user', user);
  // Attached after the entry is set, so that the first message is the caret's own (or the
  // library's renewal in a checklist), as other clients expect.
  const stopRelay = relayPresence(id, awareness);
  return {
    awareness,
    user,
    leave: () => {
      stopRelay();
      // Not sent: the others drop this state by the presence library's time-out.
      removeAwarenessStates(awareness, [awareness.clientID], 'closed');
      presenceStates.delete(id);
    },
  };
}
