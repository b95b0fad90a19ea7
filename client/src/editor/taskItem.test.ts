import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { mountLiveEditor, unmountLiveEditors } from './testing/liveEditor';

/** A task item as stored, its "checked" as the writing client kept it, with nested items. */
function task(text: string, checked: unknown, nested: Y.XmlElement[] = []): Y.XmlElement {
  const item = new Y.XmlElement('taskItem');
  item.setAttribute('checked', checked as string);
  const paragraph = new Y.XmlElement('paragraph');
  paragraph.insert(0, [new Y.XmlText(text)]);
  item.insert(0, [paragraph]);
  if (nested.length > 0) item.insert(1, [taskList(nested)]);
  return item;
}

function taskList(items: Y.XmlElement[]): Y.XmlElement {
  const list = new Y.XmlElement('taskList');
  list.insert(0, items);
  return list;
}

afterEach(unmountLiveEditors);

describe('task items in the live editor', () => {
  it('are marked as task items and ticked only by true or "true", nested ones too', () => {
    const doc = new Y.Doc();
    doc
      .getXmlFragment('body')
      .insert(0, [
        taskList([
          task('open', false),
          task('ticked', true),
          task('ticked elsewhere', 'true'),
          task('open elsewhere', 'false', [
            task('nested ticked', true),
            task('nested open', false),
          ]),
        ]),
      ]);
    const editor = mountLiveEditor(doc);
    const items = [...editor.view.dom.querySelectorAll<HTMLElement>('li')];
    const seen = items.map((item) => [
      item.querySelector(':scope > div p')?.textContent,
      item.dataset['type'],
      item.dataset['checked'],
      item.querySelector<HTMLInputElement>(':scope > label > input')?.checked,
    ]);
    expect(seen).toEqual([
      ['open', 'taskItem', 'false', false],
      ['ticked', 'taskItem', 'true', true],
      ['ticked elsewhere', 'taskItem', 'true', true],
      ['open elsewhere', 'taskItem', 'false', false],
      ['nested ticked', 'taskItem', 'true', true],
      ['nested open', 'taskItem', 'false', false],
    ]);
  });

  it('keeps its mark when the item is ticked from another device', () => {
    const doc = new Y.Doc();
    const item = task('milk', false);
    doc.getXmlFragment('body').insert(0, [taskList([item])]);
    const editor = mountLiveEditor(doc);
    item.setAttribute('checked', true as unknown as string);
    const li = editor.view.dom.querySelector<HTMLElement>('li')!;
    expect([li.dataset['type'], li.dataset['checked']]).toEqual(['taskItem', 'true']);
    expect(li.querySelector('input')!.checked).toBe(true);
  });
});
