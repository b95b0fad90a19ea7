import { getHTMLFromFragment } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { Node as PMNode } from '@tiptap/pm/model';
import { yXmlFragmentToProsemirrorJSON } from '@tiptap/y-tiptap';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { editorExtensions } from './extensions';
import { attachmentHtml, escapeHtml, textToParagraphs } from './htmlText';
import { editorSchema, htmlToBody } from './schema';

/**
 * The body a note document holds after `htmlToBody`, in the editor's JSON form with every
 * attribute (the document leaves out those whose value is null).
 */
function bodyOf(html: string | undefined, doc = new Y.Doc()): JSONContent {
  htmlToBody(doc, html);
  const stored = yXmlFragmentToProsemirrorJSON(doc.getXmlFragment('body'));
  return PMNode.fromJSON(editorSchema().schema, stored).toJSON() as JSONContent;
}

/** The HTML the editor renders for a body. */
function htmlOf(body: JSONContent): string {
  const { schema } = editorSchema();
  return getHTMLFromFragment(PMNode.fromJSON(schema, body).content, schema);
}

const p = (...content: JSONContent[]): JSONContent => ({ type: 'paragraph', content });
const t = (text: string, ...marks: string[]): JSONContent => ({
  type: 'text',
  text,
  ...(marks.length ? { marks: marks.map((type) => ({ type })) } : {}),
});
const doc = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });

describe('the schema', () => {
  it('has the stored node and mark names, from one list built once', () => {
    const first = editorSchema();
    expect(editorSchema()).toBe(first);
    expect(Object.keys(first.schema.nodes).sort()).toEqual(
      [
        'attachment',
        'blockquote',
        'bulletList',
        'codeBlock',
        'doc',
        'hardBreak',
        'heading',
        'horizontalRule',
        'listItem',
        'orderedList',
        'paragraph',
        'table',
        'tableCell',
        'tableHeader',
        'tableRow',
        'taskItem',
        'taskList',
        'text',
      ].sort(),
    );
    expect(Object.keys(first.schema.marks).sort()).toEqual(
      ['bold', 'code', 'highlight', 'italic', 'link', 'strike', 'underline'].sort(),
    );
  });

  it('lists the extensions in their order, each call a fresh list', () => {
    const list = editorExtensions();
    expect(list.map((e) => e.name)).toEqual([
      'starterKit',
      'highlight',
      'taskList',
      'taskItem',
      'tableKit',
      'attachment',
    ]);
    expect(editorExtensions()[0]).not.toBe(list[0]);
  });
});

describe('htmlToBody', () => {
  it.each<[string, string | undefined, JSONContent]>([
    ['an empty text', '', doc({ type: 'paragraph' })],
    ['no text', undefined, doc({ type: 'paragraph' })],
    ['an h4', '<h4>Small</h4>', doc(p(t('Small')))],
    [
      'an h3',
      '<h3>Third</h3>',
      doc({ type: 'heading', attrs: { level: 3 }, content: [t('Third')] }),
    ],
    [
      'a ticked task written as the text "true"',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Milk</p></li></ul>',
      doc({
        type: 'taskList',
        content: [{ type: 'taskItem', attrs: { checked: true }, content: [p(t('Milk'))] }],
      }),
    ],
    [
      'a bare attachment div',
      '<div data-attachment></div>',
      doc({ type: 'attachment', attrs: { id: '', name: '', mime: '', size: 0, width: null } }),
    ],
    [
      'an attachment figure',
      '<figure data-attachment id="f1" name="Beach.png" mime="image/png" size="2048" width="300"></figure>',
      doc({
        type: 'attachment',
        attrs: { id: 'f1', name: 'Beach.png', mime: 'image/png', size: 2048, width: 300 },
      }),
    ],
  ])('reads %s', (_case, html, expected) => {
    expect(bodyOf(html)).toEqual(expected);
  });

  it('replaces what the body held before', () => {
    const note = new Y.Doc();
    bodyOf('<p>old</p><p>older</p>', note);
    expect(bodyOf('<p>new</p>', note)).toEqual(doc(p(t('new'))));
  });

  it.each<[string, string]>([
    ['a script', '<p>a</p><script>window.ran = true</script>'],
    ['an image error handler', '<p>a<img src="x:" onerror="window.ran = true"></p>'],
    [
      'an SVG with a script',
      '<p>a</p><svg onload="window.ran = true"><script>window.ran = true</script></svg>',
    ],
    ['an iframe', '<p>a</p><iframe srcdoc="<script>window.ran = true</script>"></iframe>'],
    [
      'a handler on a paragraph',
      '<p onclick="window.ran = true" onmouseover="window.ran = true">a</p>',
    ],
  ])('keeps only the text of %s, and the page gets none of it', (_case, html) => {
    const page = document.documentElement.outerHTML;
    const body = bodyOf(html);
    expect(body).toEqual(doc(p(t('a'))));
    expect(htmlOf(body)).toBe('<p>a</p>');
    // Parsed in a document of its own: the live page gained no element to load or run.
    expect(document.documentElement.outerHTML).toBe(page);
  });

  it.each<[string, string]>([
    ['javascript:', 'javascript:alert(1)'],
    ['javascript: in mixed case with spaces', ' JavaScript:alert(1)'],
    ['an encoded javascript:', 'java&#x09;script:alert(1)'],
    ['data:', 'data:text/html,<script>alert(1)</script>'],
    ['vbscript:', 'vbscript:msgbox(1)'],
  ])('drops a link to %s', (_case, href) => {
    const body = bodyOf(`<p><a href="${href}">click</a></p>`);
    expect(body).toEqual(doc(p(t('click'))));
  });

  it('keeps an ordinary link, rendered to open apart from the page', () => {
    const body = bodyOf('<p><a href="https://example.test/a?b=1">site</a></p>');
    expect(htmlOf(body)).toBe(
      '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://example.test/a?b=1">site</a></p>',
    );
  });
});

describe('round trips through HTML', () => {
  const cell = (type: string, text: string): JSONContent => ({
    type,
    attrs: { colspan: 1, rowspan: 1, colwidth: null },
    content: [p(t(text))],
  });
  it.each<[string, JSONContent]>([
    ['a paragraph', doc(p(t('plain')))],
    ...(['bold', 'italic', 'underline', 'strike', 'code', 'highlight'] as const).map(
      (mark): [string, JSONContent] => [`the ${mark} mark`, doc(p(t('a '), t('marked', mark)))],
    ),
    [
      'the link mark',
      doc(
        p({
          type: 'text',
          text: 'site',
          marks: [
            {
              type: 'link',
              attrs: {
                href: 'https://example.test',
                target: '_blank',
                rel: 'noopener noreferrer nofollow',
                class: null,
                title: null,
              },
            },
          ],
        }),
      ),
    ],
    ['marks together', doc(p(t('both', 'bold', 'italic')))],
    ...[1, 2, 3].map((level): [string, JSONContent] => [
      `a heading of level ${level}`,
      doc({ type: 'heading', attrs: { level }, content: [t('Head')] }),
    ]),
    ['a hard break', doc(p(t('one'), { type: 'hardBreak' }, t('two')))],
    ['a quote', doc({ type: 'blockquote', content: [p(t('said'))] })],
    [
      'a code block keeping its lines and spaces',
      doc({ type: 'codeBlock', attrs: { language: null }, content: [t('if (a)\n\n  b();')] }),
    ],
    ['a rule', doc(p(t('above')), { type: 'horizontalRule' }, p(t('below')))],
    [
      'a bullet list',
      doc({
        type: 'bulletList',
        content: [
          { type: 'listItem', content: [p(t('one'))] },
          { type: 'listItem', content: [p(t('two'))] },
        ],
      }),
    ],
    [
      'an ordered list',
      doc({
        type: 'orderedList',
        attrs: { start: 3, type: null },
        content: [{ type: 'listItem', content: [p(t('three'))] }],
      }),
    ],
    [
      'nested task lists',
      doc({
        type: 'taskList',
        content: [
          {
            type: 'taskItem',
            attrs: { checked: true },
            content: [
              p(t('done')),
              {
                type: 'taskList',
                content: [
                  { type: 'taskItem', attrs: { checked: false }, content: [p(t('to do'))] },
                ],
              },
            ],
          },
        ],
      }),
    ],
    [
      'a table',
      doc({
        type: 'table',
        content: [
          { type: 'tableRow', content: [cell('tableHeader', 'H1'), cell('tableHeader', 'H2')] },
          { type: 'tableRow', content: [cell('tableCell', 'a'), cell('tableCell', 'b')] },
        ],
      }),
    ],
    [
      'an attachment with a width from another client',
      doc({
        type: 'attachment',
        attrs: { id: 'f1', name: 'Plan "A" & B.pdf', mime: 'application/pdf', size: 9, width: 120 },
      }),
    ],
  ])('keeps %s', (_case, body) => {
    const { schema } = editorSchema();
    const expected = PMNode.fromJSON(schema, body).toJSON();
    expect(bodyOf(htmlOf(body))).toEqual(expected);
  });
});

describe('the attachment element', () => {
  it.each<[string, Record<string, unknown>, string]>([
    [
      'without a width',
      { id: 'f1', name: 'a.png', mime: 'image/png', size: 5, width: null },
      '<div id="f1" name="a.png" mime="image/png" size="5" data-attachment="" data-src="att:f1"></div>',
    ],
    [
      'with a width',
      { id: 'f2', name: 'b', mime: '', size: 0, width: 80 },
      '<div id="f2" name="b" mime="" size="0" width="80" data-attachment="" data-src="att:f2"></div>',
    ],
  ])('renders %s', (_case, attrs, expected) => {
    expect(htmlOf(doc({ type: 'attachment', attrs }))).toBe(expected);
  });
});

describe('HTML text builders', () => {
  it.each<[string, string]>([
    ['', ''],
    ['Tom & "Jerry" <3', 'Tom &amp; &quot;Jerry&quot; &lt;3'],
    ["it's", "it's"],
    ['&lt;', '&amp;lt;'],
  ])('escapeHtml(%j) is %j', (text, expected) => {
    expect(escapeHtml(text)).toBe(expected);
  });

  it.each<[string, string]>([
    ['', '<p></p>'],
    ['one\n\nthree', '<p>one</p><p></p><p>three</p>'],
    ['a\r\nb', '<p>a\r</p><p>b</p>'],
    ['<b>', '<p>&lt;b&gt;</p>'],
  ])('textToParagraphs(%j) is %j', (text, expected) => {
    expect(textToParagraphs(text)).toBe(expected);
  });

  it('makes text lines into paragraphs the body keeps', () => {
    expect(bodyOf(textToParagraphs('one\n\nthree'))).toEqual(
      doc(p(t('one')), { type: 'paragraph' }, p(t('three'))),
    );
  });

  it.each(['Plan "A".pdf', 'Tom & Jerry.png', '<img src=x onerror=alert(1)>', "it's.txt"])(
    'writes a placeholder that reads back the name %j',
    (name) => {
      const info = { id: 'id-1', name, mime: 'application/pdf', size: 42 };
      expect(attachmentHtml(info)).toBe(
        `<div data-attachment="" id="id-1" name="${escapeHtml(name)}" mime="application/pdf" size="42"></div>`,
      );
      expect(bodyOf(attachmentHtml(info))).toEqual(
        doc({ type: 'attachment', attrs: { ...info, width: null } }),
      );
    },
  );
});
