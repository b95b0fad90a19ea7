/**
 * Marks the text blocks that hold a tab, so that only they give tabs their width (editor.css).
 *
 * WebKit measures text whose spaces are kept, as the editor's are, without its cache of word
 * widths wherever a tab may occur: a tab's width depends on where the word falls in the line.
 * With tabs at no width that cache works again, which halves the time a long note takes to lay
 * out; the blocks marked here keep the usual tab stops.
 */
import { Extension } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export const TABBED_CLASS = 'has-tab';

const key = new PluginKey<DecorationSet>('tabbedBlocks');

/** The marks of the text blocks between from and to that hold a tab. */
function marksBetween(doc: PMNode, from: number, to: number): Decoration[] {
  const marks: Decoration[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return true;
    if (node.textContent.includes('\t')) {
      marks.push(Decoration.node(pos, pos + node.nodeSize, { class: TABBED_CLASS }));
    }
    return false;
  });
  return marks;
}

/** The ranges of the new document that the transaction's steps replaced. */
function changedRanges(tr: Transaction): [number, number][] {
  const ranges: [number, number][] = [];
  tr.mapping.maps.forEach((map, i) => {
    const rest = tr.mapping.slice(i + 1);
    map.forEach((_oldStart, _oldEnd, start, end) => {
      ranges.push([rest.map(start, -1), rest.map(end, 1)]);
    });
  });
  return ranges;
}

/** The text block around the position, start and end, or the position alone outside one. */
function blockAround(doc: PMNode, pos: number): [number, number] {
  const $pos = doc.resolve(pos);
  for (let depth = $pos.depth; depth > 0; depth--) {
    if ($pos.node(depth).isTextblock) return [$pos.before(depth), $pos.after(depth)];
  }
  return [pos, pos];
}

function follow(tr: Transaction, marks: DecorationSet): DecorationSet {
  let next = marks.map(tr.mapping, tr.doc);
  const size = tr.doc.content.size;
  for (const [from, to] of changedRanges(tr)) {
    // Whole text blocks: a change inside one may have added or removed its only tab.
    const [blockFrom] = blockAround(tr.doc, Math.min(from, size));
    const [, blockTo] = blockAround(tr.doc, Math.min(to, size));
    const inside = next
      .find(blockFrom, blockTo)
      .filter((mark) => mark.from >= blockFrom && mark.to <= blockTo);
    next = next.remove(inside);
    next = next.add(tr.doc, marksBetween(tr.doc, blockFrom, blockTo));
  }
  return next;
}

export const TabbedBlocks = Extension.create({
  name: 'tabbedBlocks',
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key,
        state: {
          init: (_config, state) =>
            DecorationSet.create(state.doc, marksBetween(state.doc, 0, state.doc.content.size)),
          apply: (tr, marks) => (tr.docChanged ? follow(tr, marks) : marks),
        },
        props: {
          decorations: (state) => key.getState(state),
        },
      }),
    ];
  },
});
