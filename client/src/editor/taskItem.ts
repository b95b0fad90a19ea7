/**
 * The rich-text task item. The editor library's own view draws the item without its node's
 * name, so the style sheet's task rules never met it, and it hands the stored "checked" value to
 * the checkbox as it is: another client may store the text "false", which a checkbox reads as
 * ticked. This view marks the item as the rendered HTML does and reads only true or "true" as
 * ticked, for the box and for the item's look alike.
 */
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { TaskItem } from '@tiptap/extension-list';
import { isTickedTask } from '../model/values';

function markItem(dom: HTMLElement, node: ProseMirrorNode): void {
  const ticked = isTickedTask(node.attrs['checked']);
  dom.dataset['type'] = 'taskItem';
  dom.dataset['checked'] = String(ticked);
  const box = dom.querySelector<HTMLInputElement>(':scope > label > input[type="checkbox"]');
  if (box) box.checked = ticked;
}

export const NoteTaskItem = TaskItem.extend({
  addNodeView() {
    const libraryView = this.parent?.();
    if (!libraryView) return null;
    return (props) => {
      const view = libraryView(props) as NodeView;
      const dom = view.dom as HTMLElement;
      markItem(dom, props.node);
      const update = view.update?.bind(view);
      if (update) {
        view.update = (node, decorations, innerDecorations) => {
          const kept = update(node, decorations, innerDecorations);
          if (kept) markItem(dom, node);
          return kept;
        };
      }
      return view;
    };
  },
});
