import { yXmlFragmentToProsemirrorJSON } from '@tiptap/y-tiptap';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { editorSchema, htmlToBody } from '../../editor/schema';
import { enmlToHtml } from './enmlToHtml';

interface Json {
  type: string;
  attrs?: Record<string, unknown>;
  content?: Json[];
  text?: string;
}

const textOf = (node: Json): string =>
  node.type === 'hardBreak' ? '⏎' : (node.text ?? (node.content ?? []).map(textOf).join(''));

/**
 * The editor document as an outline: one line per list item, indented by its depth, marked
 * "-", "<n>." or "[x]"/"[ ]", with the text of its first line; other lines as their text. A line
 * break shows as "⏎".
 */
function outline(node: Json, depth = 0, marker = ''): string[] {
  const indent = '  '.repeat(depth);
  switch (node.type) {
    case 'bulletList':
    case 'orderedList':
    case 'taskList': {
      const start = Number(node.attrs?.['start'] ?? 1);
      return (node.content ?? []).flatMap((item, i) =>
        outline(
          item,
          depth,
          node.type === 'bulletList'
            ? '-'
            : node.type === 'orderedList'
              ? `${start + i}.`
              : item.attrs?.['checked'] === true
                ? '[x]'
                : '[ ]',
        ),
      );
    }
    case 'listItem':
    case 'taskItem': {
      const [first, ...rest] = node.content ?? [];
      return [
        `${indent}${marker} ${first ? textOf(first) : ''}`.trimEnd(),
        ...rest.flatMap((child) => outline(child, depth + 1)),
      ];
    }
    case 'paragraph':
    case 'heading':
      return [`${indent}${textOf(node)}`];
    case 'table':
    case 'blockquote':
      return [
        `${indent}${node.type}`,
        ...(node.content ?? []).flatMap((child) => outline(child, depth + 1)),
      ];
    default:
      return (node.content ?? []).flatMap((child) => outline(child, depth));
  }
}

/** What the editor holds for an ENML body, checked against the editor's schema. */
function imported(body: string): string[] {
  const { html } = enmlToHtml(`<en-note>${body}</en-note>`, new Map());
  const doc = new Y.Doc();
  htmlToBody(doc, html);
  const json = yXmlFragmentToProsemirrorJSON(doc.getXmlFragment('body')) as Json;
  doc.destroy();
  editorSchema().schema.nodeFromJSON(json).check();
  return outline(json);
}

describe('Evernote lists and checkboxes in the editor', () => {
  it.each<[string, string, string[]]>([
    [
      'checkboxes in a bulleted list make its items the tasks',
      '<ul><li><en-todo checked="true"/>milk</li><li><en-todo/>eggs</li></ul>',
      ['[x] milk', '[ ] eggs'],
    ],
    [
      'checkboxes in a numbered list written as lines',
      '<ol><li><div><en-todo checked="true"/>milk</div></li><li><div><en-todo/>eggs</div></li></ol>',
      ['[x] milk', '[ ] eggs'],
    ],
    [
      'a numbered list with one checkbox item keeps the others numbered',
      '<ol><li><div>first</div></li><li><div><en-todo/>box</div></li><li><div>third</div></li></ol>',
      ['1. first', '[ ] box', '3. third'],
    ],
    [
      'a checkbox item keeps the list nested under it',
      '<ul><li><div><en-todo/>parent</div><ul><li><div>child</div></li></ul></li></ul>',
      ['[ ] parent', '  - child'],
    ],
    [
      'three levels of lists stay three levels',
      '<ul><li><div>one</div></li><li><ul><li><div>two</div></li>' +
        '<li><ul><li><div>three</div></li></ul></li></ul></li></ul>',
      ['- one', '  - two', '    - three'],
    ],
    [
      'a numbered nested list between items',
      '<ol><li><div>a</div></li>\n<li>\n<ol><li><div>a.1</div></li><li><div>a.2</div></li></ol></li>' +
        '<li><div>b</div></li></ol>',
      ['1. a', '  1. a.1', '  2. a.2', '2. b'],
    ],
    [
      'a list written straight inside a list',
      '<ul><li>a</li><ul><li>b</li></ul><li>c</li></ul>',
      ['- a', '  - b', '- c'],
    ],
    [
      'a first item that begins with a list gets the one empty line the editor needs',
      '<ul><li><ul><li>inner</li></ul></li><li>next</li></ul>',
      ['-', '  - inner', '- next'],
    ],
    [
      'a numbered checklist keeps its ticks',
      '<ol style="--en-todo:true;"><li style="--en-checked:true;"><div>done</div></li>' +
        '<li style="--en-checked:false;"><div>open</div></li></ol>',
      ['[x] done', '[ ] open'],
    ],
    [
      'a checklist nested in a checklist',
      '<ul style="--en-todo:true;"><li style="--en-checked:true;"><div>parent</div></li>' +
        '<li><ul style="--en-todo:true;"><li style="--en-checked:true;">child</li>' +
        '<li style="--en-checked:false;">sibling</li></ul></li></ul>',
      ['[x] parent', '  [x] child', '  [ ] sibling'],
    ],
    [
      'checkboxes on one line make one task each',
      '<div><en-todo checked="true"/>a<en-todo/>b <b>bold<en-todo checked="true"/>c</b> d</div>',
      ['[x] a', '[ ] b bold', '[x] c d'],
    ],
    [
      'text before the first checkbox of a line stays with it',
      '<div>note: <en-todo/>a<en-todo checked="true"/>b</div><div><en-todo/>next line</div>',
      ['[ ] note: a', '[x] b', '[ ] next line'],
    ],
    [
      'checkbox lines parted by line breaks',
      '<div><en-todo/>milk<br/><en-todo checked="true"/><i>eggs<br/></i> </div><div>a<br/>b</div>',
      ['[ ] milk', '[x] eggs', 'a⏎b'],
    ],
    [
      'checkboxes on one line of a list item',
      '<ul><li><en-todo/>a<en-todo checked="true"/>b</li><li>plain</li></ul>',
      ['[ ] a', '[x] b', '- plain'],
    ],
    [
      'a checkbox in a table cell stays in its cell',
      '<div><table><tr><td><en-todo checked="true"/>in cell</td><td>other</td></tr></table></div>',
      ['table', '  [x] in cell', '  other'],
    ],
    [
      'a checkbox in a quote stays in the quote',
      '<div><blockquote><en-todo/>quoted<br/>more</blockquote></div>',
      ['blockquote', '  [ ] quoted', '  more'],
    ],
  ])('%s', (_, body, expected) => {
    expect(imported(body)).toEqual(expected);
  });

  it('keeps each text of a long line of checkboxes in its own item of one list', () => {
    const boxes = Array.from({ length: 300 }, (_, i) => `<en-todo checked="${i % 2 === 0}"/>t${i}`);
    const html = enmlToHtml(`<en-note><div>${boxes.join('')}</div></en-note>`, new Map()).html;
    expect(html.match(/data-type="taskList"/g)).toHaveLength(1);
    expect(imported(`<div>${boxes.join('')}</div>`)).toEqual(
      boxes.map((_, i) => `${i % 2 === 0 ? '[x]' : '[ ]'} t${i}`),
    );
  });
});
