/**
 * Turning a rich-text note into a checklist and back. The content and the kind change as two
 * separate changes, content first, so a device that has only the first still shows everything.
 */
import * as Y from 'yjs';
import { changeNote } from '../docs/noteDocs';
import type { NoteRecord } from '../model/records';
import { fieldValue } from '../model/registers';
import { textValue } from '../model/values';
import { setNoteField } from '../model/setters';

interface NewItem {
  text: string;
  checked: boolean;
}

const LINE_ELEMENTS = new Set(['paragraph', 'heading', 'codeBlock']);

const isTicked = (value: unknown): boolean => value === true || value === 'true';

/** The element's text with formatting dropped and a line feed for each hard break. */
function lineText(element: Y.XmlElement): string {
  let text = '';
  for (const child of element.toArray()) {
    if (child instanceof Y.XmlText) {
      for (const op of child.toDelta() as { insert?: unknown }[]) {
        if (typeof op.insert === 'string') text += op.insert;
      }
    } else if (child instanceof Y.XmlElement && child.nodeName === 'hardBreak') text += '\n';
  }
  return text;
}

/** Walks the body depth first: attachments kept aside, the lines of text blocks as items. */
function collect(node: Y.XmlFragment, items: NewItem[], attachments: Y.XmlElement[]): void {
  for (const child of node.toArray()) {
    if (!(child instanceof Y.XmlElement)) continue;
    if (child.nodeName === 'attachment') {
      attachments.push(child.clone());
    } else if (LINE_ELEMENTS.has(child.nodeName)) {
      const parent = child.parent;
      const checked =
        parent instanceof Y.XmlElement &&
        parent.nodeName === 'taskItem' &&
        isTicked(parent.getAttribute('checked'));
      for (const line of lineText(child).split('\n')) {
        if (line.trim() !== '') items.push({ text: line.trim(), checked });
      }
    } else collect(child, items, attachments);
  }
}

function itemMap({ text, checked }: NewItem): Y.Map<unknown> {
  const item = new Y.Map<unknown>();
  item.set('id', crypto.randomUUID());
  item.set('text', text);
  item.set('checked', checked);
  item.set('indent', 0);
  return item;
}

function toChecklist(doc: Y.Doc): void {
  const body = doc.getXmlFragment('body');
  const items: NewItem[] = [];
  const attachments: Y.XmlElement[] = [];
  collect(body, items, attachments);
  doc.getArray('items').push(items.map(itemMap));
  body.delete(0, body.length);
  body.insert(0, attachments);
}

function toRichText(doc: Y.Doc): void {
  const items = doc.getArray<unknown>('items');
  const maps = items.toArray().filter((item): item is Y.Map<unknown> => item instanceof Y.Map);
  if (maps.length > 0) {
    const list = new Y.XmlElement('taskList');
    list.insert(
      0,
      maps.map((item) => {
        // The editor's node keeps "checked" as a boolean.
        const task = new Y.XmlElement<Record<string, boolean>>('taskItem');
        task.setAttribute('checked', item.get('checked') === true);
        const paragraph = new Y.XmlElement('paragraph');
        paragraph.insert(0, [new Y.XmlText(textValue(item.get('text')))]);
        task.insert(0, [paragraph]);
        return task as unknown as Y.XmlElement;
      }),
    );
    // Before the attachments that a checklist's body holds.
    doc.getXmlFragment('body').insert(0, [list]);
  }
  items.delete(0, items.length);
}

/** Turns a note into a checklist, or a checklist into a note, keeping every line and file. */
export function convertNoteKind(note: NoteRecord): void {
  const toList = fieldValue<unknown>(note.f, 'kind', 'note') !== 'list';
  changeNote(note, toList ? toChecklist : toRichText);
  setNoteField(note, 'kind', toList ? 'list' : 'note');
}
