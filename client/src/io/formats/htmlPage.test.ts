import { getHTMLFromFragment } from '@tiptap/core';
import type { JSONContent } from '@tiptap/core';
import { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { describe, expect, it } from 'vitest';
import { editorSchema } from '../../editor/schema';
import type { ExportedAttachment } from './exportNote';
import { htmlFile } from './htmlPage';
import {
  br,
  bullets,
  code,
  doc,
  exportNote,
  file,
  h,
  li,
  link,
  numbered,
  p,
  quote,
  rule,
  t,
  task,
  tasks,
} from './testing/builders';

const stored = new Map<string, ExportedAttachment>([
  ['img', { path: 'files/beach & sea.jpg', md5: 'a'.repeat(32) }],
  ['pdf', { path: 'files/plan.pdf', md5: 'b'.repeat(32) }],
]);

/** The page's body after its h1. */
function bodyHtml(body: JSONContent, overrides = {}): string {
  const page = htmlFile(exportNote({ body, attachments: stored, ...overrides }));
  return page.slice(page.indexOf('</h1>') + 5, page.lastIndexOf('</body>'));
}

describe('the HTML page', () => {
  it('is a complete page with the escaped title, and no line breaks added', () => {
    expect(htmlFile(exportNote({ title: 'Tom & "Jerry" <3', body: doc(p(t('x'))) }))).toBe(
      '<!doctype html><html lang="en-GB"><head><meta charset="utf-8">' +
        '<title>Tom &amp; &quot;Jerry&quot; &lt;3</title></head>' +
        '<body><h1>Tom &amp; &quot;Jerry&quot; &lt;3</h1><p>x</p></body></html>',
    );
  });

  it.each<[string, JSONContent, string]>([
    ['a paragraph with escaped text', doc(p(t('a < b & c'))), '<p>a &lt; b &amp; c</p>'],
    ['bold', doc(p(t('x', 'bold'))), '<p><strong>x</strong></p>'],
    ['italic', doc(p(t('x', 'italic'))), '<p><em>x</em></p>'],
    ['underline', doc(p(t('x', 'underline'))), '<p><u>x</u></p>'],
    ['strike', doc(p(t('x', 'strike'))), '<p><s>x</s></p>'],
    ['code', doc(p(t('x', 'code'))), '<p><code>x</code></p>'],
    ['highlight', doc(p(t('x', 'highlight'))), '<p><mark>x</mark></p>'],
    [
      'a link',
      doc(p(t('x', link('https://example.test/')))),
      '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://example.test/">x</a></p>',
    ],
    [
      'a link to javascript:, made harmless',
      doc(p(t('x', link('javascript:alert(1)')))),
      '<p><a target="_blank" rel="noopener noreferrer nofollow" href="">x</a></p>',
    ],
    ['a hard break', doc(p(t('a'), br, t('b'))), '<p>a<br>b</p>'],
    ['a heading', doc(h(3, t('x'))), '<h3>x</h3>'],
    ['a quote', doc(quote(p(t('x')))), '<blockquote><p>x</p></blockquote>'],
    ['a code block', doc(code('a <b>\n\nc')), '<pre><code>a &lt;b&gt;\n\nc</code></pre>'],
    ['a rule', doc(rule), '<hr>'],
    ['a bullet list', doc(bullets(li(p(t('x'))))), '<ul><li><p>x</p></li></ul>'],
    ['an ordered list', doc(numbered(li(p(t('x'))))), '<ol><li><p>x</p></li></ol>'],
    [
      'a task list',
      doc(tasks(task(true, p(t('x'))))),
      '<ul data-type="taskList"><li data-checked="true" data-type="taskItem"><label>' +
        '<input type="checkbox" checked="checked"><span></span></label><div><p>x</p></div></li></ul>',
    ],
    [
      'a stored image',
      doc(file('img', 'Beach & "sea".jpg', 'image/jpeg')),
      '<p><img src="files/beach%20&amp;%20sea.jpg" alt="Beach &amp; &quot;sea&quot;.jpg"></p>',
    ],
    [
      'a stored file',
      doc(file('pdf', 'Plan <v2>.pdf', 'application/pdf')),
      '<p><a href="files/plan.pdf">Plan &lt;v2&gt;.pdf</a></p>',
    ],
    [
      'a missing file',
      doc(file('gone', 'Scan & co.png', 'image/png')),
      '<p>(Scan &amp; co.png)</p>',
    ],
  ])('renders %s', (_case, body, expected) => {
    expect(bodyHtml(body)).toBe(expected);
  });

  it('renders a table with its rows and cells', () => {
    const html = bodyHtml(
      doc({
        type: 'table',
        content: [
          { type: 'tableRow', content: [{ type: 'tableHeader', content: [p(t('H'))] }] },
          { type: 'tableRow', content: [{ type: 'tableCell', content: [p(t('c'))] }] },
        ],
      }),
    );
    expect(html).toMatch(/^<table[^>]*>/);
    expect(html).toContain(
      '<tbody><tr><th><p>H</p></th></tr><tr><td><p>c</p></td></tr></tbody></table>',
    );
  });

  it('writes a checklist note as ☑ and ☐ lines before its body', () => {
    const note = {
      kind: 'list',
      items: [
        { text: 'Milk & eggs', checked: true, indent: 0 },
        { text: 'Bread', checked: false, indent: 1 },
      ],
    };
    expect(bodyHtml(doc(file('pdf', 'Plan.pdf', 'application/pdf')), note)).toBe(
      '<ul><li>\u2611 Milk &amp; eggs</li><li>\u2610 Bread</li></ul>' +
        '<p><a href="files/plan.pdf">Plan.pdf</a></p>',
    );
  });
});

describe('the body rendering', () => {
  it("writes what the editor library's own DOM rendering writes", () => {
    const body = doc(
      h(1, t('Head')),
      p(
        t('a', 'bold'),
        t('b', 'bold', 'italic'),
        t('c', 'italic'),
        t(' & <d>', link('https://x.test/?a=1&b=2')),
      ),
      p(t('x', 'underline', 'strike', 'code', 'highlight'), br, t('"quoted"')),
      quote(p(t('said'))),
      code('a\n\n<b>'),
      rule,
      bullets(li(p(t('one')), numbered(li(p(t('two')))))),
      tasks(task(true, p(t('done')), tasks(task(false, p(t('open')))))),
      {
        type: 'table',
        content: [{ type: 'tableRow', content: [{ type: 'tableCell', content: [p(t('c'))] }] }],
      },
      file('gone', 'Gone.png', 'image/png'),
    );
    const { schema } = editorSchema();
    const library = getHTMLFromFragment(
      ProseMirrorNode.fromJSON(schema, body).content,
      schema,
    ).replace(
      '<div id="gone" name="Gone.png" mime="image/png" size="3" data-attachment="" data-src="att:gone"></div>',
      '<p>(Gone.png)</p>',
    );
    // The test DOM rewrites style attributes in its own way; the rest must match exactly.
    const withoutStyles = (html: string): string => html.replace(/ style="[^"]*"/g, '');
    expect(withoutStyles(bodyHtml(body))).toBe(withoutStyles(library));
    expect(bodyHtml(body)).toContain('<strong>a<em>b</em></strong><em>c</em>');
  });
});
