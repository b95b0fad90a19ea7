/** The bodies that the sync engine exchanges with the notes service. */
import type { Person, RegisterMap, Role } from '../model/records';

export interface PushedNotebook {
  id: string;
  f: RegisterMap;
}

export interface PushedNote {
  id: string;
  f: RegisterMap;
  u: RegisterMap;
  /** Base64 Yjs v1 updates: one for a note with content to send, else none. */
  updates: string[];
}

export interface PushBody {
  notebooks: PushedNotebook[];
  notes: PushedNote[];
}

export interface PushError {
  id: string;
  status: number;
  error: string;
}

export interface PushReply {
  ok: string[];
  errors: PushError[];
}

/** A note as the service tells it, in pull pages and GET /api/notes/<id>. */
export interface NoteEntry {
  id: string;
  owner: string;
  role: Role;
  /** ISO 8601. */
  created: string;
  people: Person[];
  bytes: number;
  f: RegisterMap;
  u: RegisterMap;
  /** Base64 Yjs v1 updates. */
  updates: string[];
  /** The updates hold the whole document. */
  full?: boolean;
}

export interface NotebookEntry {
  id: string;
  owner: string;
  role: Role;
  people: Person[];
  f: RegisterMap;
}

export interface PullPage {
  notebooks: NotebookEntry[];
  notes: NoteEntry[];
  gone: string[];
  goneNotebooks: string[];
  invites?: boolean;
  cursor: string;
  more?: boolean;
}
