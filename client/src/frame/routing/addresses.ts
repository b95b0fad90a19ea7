import type { ViewSpec } from '../../model/query';

/** What an address asks for. */
export type Route =
  | { kind: 'note'; id: string }
  | { kind: 'new'; noteKind: 'note' | 'list' }
  | { kind: 'settings' }
  | { kind: 'view'; view: ViewSpec };

const PLAIN_VIEWS = new Set(['reminders', 'untagged', 'shared', 'archive', 'bin']);

/**
 * Percent-decodes the whole text. A malformed escape (a lone "%", say, in a hand-typed tag)
 * leaves the text as typed rather than losing the route.
 */
function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/**
 * Reads an address fragment ("#/tag/a%2Fb", "#notes", "") as a route. The text after "#" and
 * an optional "/" is decoded as a whole and split at its first "/": a route word and the rest as
 * its argument, so an encoded "/" inside a tag stays part of the tag.
 */
export function parseRoute(hash: string): Route {
  let text = hash.startsWith('#') ? hash.slice(1) : hash;
  if (text.startsWith('/')) text = text.slice(1);
  const [word = '', ...rest] = decoded(text).split('/');
  const argument = rest.join('/');
  switch (word) {
    case 'note':
      if (argument) return { kind: 'note', id: argument };
      break;
    case 'notebook':
    case 'tag':
      if (argument) return { kind: 'view', view: { kind: word, id: argument } };
      break;
    case 'new':
      return { kind: 'new', noteKind: 'note' };
    case 'new-list':
      return { kind: 'new', noteKind: 'list' };
    case 'settings':
      return { kind: 'settings' };
    default:
      if (PLAIN_VIEWS.has(word)) {
        return { kind: 'view', view: { kind: word as 'reminders' } };
      }
  }
  return { kind: 'view', view: { kind: 'notes' } };
}

/** The address of a viewed list; `parseRoute` reads it back as the same view. */
export function routeOf(view: ViewSpec): string {
  switch (view.kind) {
    case 'notes':
      return '#/notes';
    case 'notebook':
      return `#/notebook/${view.id}`;
    case 'tag':
      return `#/tag/${encodeURIComponent(view.id)}`;
    default:
      return `#/${view.kind}`;
  }
}
