/**
 * The extensions of a live editor bound to a note: the note schema's list, with the trailing
 * paragraph added only after the user's own edits, web addresses linked only where typed, the
 * marks of text blocks with tabs, then the placeholder, the collaboration binding and the other
 * members' carets.
 */
import { Extension, getSchema, type Extensions, type JSONContent } from '@tiptap/core';
import Collaboration from '@tiptap/extension-collaboration';
import CollaborationCaret from '@tiptap/extension-collaboration-caret';
import { Placeholder } from '@tiptap/extensions';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { ySyncPluginKey, yXmlFragmentToProsemirrorJSON } from '@tiptap/y-tiptap';
import type { ProsemirrorBinding } from '@tiptap/y-tiptap';
import type { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { editorExtensions } from './extensions';
import { fittedBody } from './fittedBody';
import { TabbedBlocks } from './tabbedBlocks';
import { unknownContentOf, type UnknownContent } from './unknownContent';

export const PLACEHOLDER = 'Take a note…';

export interface PresenceUser {
  name: string;
  color: string;
}

/** A transaction of the binding's own: the note's body as it fills, or another device's change. */
const fromBinding = (tr: Transaction): boolean =>
  tr.getMeta(ySyncPluginKey)?.isChangeOrigin === true;

/**
 * The base kit's trailing paragraph also answers the binding's own transactions: opening a body
 * that ends in a table or an attachment, or receiving one from another device, would write a
 * paragraph into the note (a local edit that marks it changed, and one more paragraph from every
 * device that has it open). This one adds it only after an edit typed here.
 */
const TrailingParagraph = Extension.create({
  name: 'localTrailingParagraph',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('localTrailingParagraph'),
        appendTransaction: (transactions, _old, state) => {
          const typedHere = transactions.some((tr) => tr.docChanged && !fromBinding(tr));
          if (!typedHere) return null;
          const paragraph = state.schema.nodes['paragraph'];
          if (!paragraph || state.doc.lastChild?.type === paragraph) return null;
          return state.tr.insert(state.doc.content.size, paragraph.create());
        },
      }),
    ];
  },
});

/**
 * Text that arrives through the binding (the note's body as the editor fills at opening, or
 * what another device sends) is left as it came: the link extension's autolink looks at every
 * change of the document, and would show a web address ending a paragraph as a link that the
 * note does not hold, until the next key typed here wrote it into the note. Addresses typed
 * here are still linked, and those are the links other devices receive.
 */
const LinksOnlyWhereTyped = Extension.create({
  name: 'linksOnlyWhereTyped',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('linksOnlyWhereTyped'),
        // Before the transaction is applied, so the autolink's own look at it sees the mark.
        filterTransaction: (tr) => {
          if (fromBinding(tr)) tr.setMeta('preventAutolink', true);
          return true;
        },
      }),
    ];
  },
});

/**
 * The binding cannot show text held straight in the body and fails every change while the body
 * holds some, which would fail taking in the change that brought it (a pull from the service)
 * and every later one. When another device's change puts such text into the body of an open
 * note, this editor lets go of the body instead: the binding no longer follows it nor writes to
 * it (its next write would delete the text the editor does not hold), the editor turns
 * read-only, and `onBareText` is told once, so that a read-only editor can show it.
 */
function bareTextGuard(body: Y.XmlFragment, onBareText: () => void): Extension {
  let stopped = false;
  return Extension.create({
    name: 'bareTextGuard',
    addProseMirrorPlugins() {
      return [
        new Plugin({
          key: new PluginKey('bareTextGuard'),
          props: { editable: () => !stopped },
          filterTransaction: (tr) => !stopped || !tr.docChanged,
          // Made after the binding's own view (the collaboration extension goes first), so
          // its observer of the body is there to be wrapped.
          view: (view) => {
            const binding = ySyncPluginKey.getState(view.state)?.binding as
              ProsemirrorBinding | undefined;
            if (!binding) return {};
            const follow = binding._observeFunction;
            const guarded: typeof follow = (events, transaction) => {
              if (stopped) return;
              if (!events.some((event) => event.target === body && insertsText(event))) {
                follow(events, transaction);
                return;
              }
              stopped = true;
              binding._prosemirrorChanged = () => {};
              // A transaction of no change, so the view reads its editable state again.
              view.dispatch(view.state.tr);
              onBareText();
            };
            body.unobserveDeep(follow);
            body.observeDeep(guarded);
            return { destroy: () => body.unobserveDeep(guarded) };
          },
        }),
      ];
    },
  });
}

function insertsText(event: Y.YEvent<Y.XmlFragment>): boolean {
  return event.changes.delta.some(
    (change) =>
      Array.isArray(change.insert) && change.insert.some((type) => type instanceof Y.XmlText),
  );
}

/** How a note's body is mounted in a live editor. */
export interface LiveBody {
  extensions: Extensions;
  /**
   * False for a body the binding cannot show at all (text held straight in the body, outside
   * any block, which the binding refuses): it is shown read-only from `content`, unbound, so
   * the note opens and nothing of it changes.
   */
  editable: boolean;
  content?: JSONContent;
}

/**
 * The live editor of a note's body. `onUnknownNames` is told when the body, while open, comes
 * to hold an element or mark name that this editor has no type for (another device's change):
 * the binding then keeps the body as it is and pauses editing, and a new editor can show it.
 */
export function liveBody(
  body: Y.XmlFragment,
  awareness: Awareness,
  user: PresenceUser,
  onUnknownNames?: () => void,
): LiveBody {
  const unknown = unknownContentOf(body);
  if (!unknown.bareText) {
    return {
      extensions: boundExtensions(body, awareness, user, unknown, onUnknownNames),
      editable: true,
    };
  }
  const extensions = [...baseExtensions(), ...unknown.extensions];
  const content = fittedBody(
    yXmlFragmentToProsemirrorJSON(body) as JSONContent,
    getSchema(extensions),
  );
  return { extensions, editable: false, content };
}

/** The note schema's list with the trailing paragraph off (see `TrailingParagraph`). */
function baseExtensions(): Extensions {
  return editorExtensions().map((extension) =>
    extension.name === 'starterKit' ? extension.configure({ trailingNode: false }) : extension,
  );
}

/** The extensions of a live editor bound to the body (see `liveBody`). */
export function liveExtensions(
  body: Y.XmlFragment,
  awareness: Awareness,
  user: PresenceUser,
  onUnknownNames?: () => void,
): Extensions {
  return boundExtensions(body, awareness, user, unknownContentOf(body), onUnknownNames);
}

function boundExtensions(
  body: Y.XmlFragment,
  awareness: Awareness,
  user: PresenceUser,
  unknown: UnknownContent,
  onUnknownNames: (() => void) | undefined,
): Extensions {
  return [
    ...baseExtensions(),
    // After the schema's own types, so that none of them becomes a default block.
    ...unknown.extensions,
    TrailingParagraph,
    LinksOnlyWhereTyped,
    TabbedBlocks,
    Placeholder.configure({ placeholder: PLACEHOLDER }),
    Collaboration.configure({
      fragment: body,
      ySyncOptions: {
        // Content that fits no type is kept in the shared body rather than deleted, and
        // editing pauses while it is there (the binding's own rule).
        onInvalidContent: () => {
          if (onUnknownNames && unknownContentOf(body).signature !== unknown.signature) {
            onUnknownNames();
          }
        },
      },
    }),
    CollaborationCaret.configure({ provider: { awareness }, user }),
    bareTextGuard(body, () => onUnknownNames?.()),
  ];
}
