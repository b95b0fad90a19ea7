import type { JSONContent } from '@tiptap/core';
import { HtmlRenderer, Parser } from 'commonmark';
import { describe, expect, it } from 'vitest';
import { parse as parseYaml } from 'yaml';
import type { ExportedAttachment } from './exportNote';
import { markdownBody, markdownFile } from './markdown';
import {
  br,
  bullets,
  code,
  doc,
  emptyP,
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
  table,
  task,
  tasks,
} from './testing/builders';

const stored = new Map<string, ExportedAttachment>([
  ['img', { path: 'files/beach photo.jpg', md5: 'a'.repeat(32) }],
  ['pdf', { path: 'files/plan.pdf', md5: 'b'.repeat(32) }],
]);

describe('the Markdown body', () => {
  it.each<[string, JSONContent, string]>([
    ['an empty body', doc(), '\n'],
    ['an empty paragraph', doc(emptyP), '\n'],
    ['a paragraph', doc(p(t('Hello'))), 'Hello\n'],
    ['paragraphs, an empty line between', doc(p(t('a')), p(t('b'))), 'a\n\nb\n'],
    [
      'empty paragraphs between blocks, collapsed',
      doc(p(t('a')), emptyP, emptyP, emptyP, p(t('b'))),
      'a\n\nb\n',
    ],
    [
      'the escaped characters',
      doc(p(t('*a* _b_ `c` [d] #1 \\'))),
      '\\*a\\* \\_b\\_ \\`c\\` \\[d\\] #1 \\\n',
    ],
    ['bold', doc(p(t('x', 'bold'))), '**x**\n'],
    ['italic', doc(p(t('x', 'italic'))), '*x*\n'],
    ['strike', doc(p(t('x', 'strike'))), '~~x~~\n'],
    ['highlight', doc(p(t('x', 'highlight'))), '==x==\n'],
    ['underline, which Markdown lacks', doc(p(t('x', 'underline'))), 'x\n'],
    [
      'a link',
      doc(p(t('site', link('https://example.test/?a=1')))),
      '[site](https://example.test/?a=1)\n',
    ],
    ['a link without an address', doc(p(t('site', { type: 'link' }))), '[site]()\n'],
    ['marks in stored order, bold first', doc(p(t('x', 'bold', 'italic'))), '***x***\n'],
    ['marks in stored order, link last', doc(p(t('x', 'italic', link('u')))), '[*x*](u)\n'],
    ['code, raw and without earlier marks', doc(p(t('a*b', 'bold', 'code'))), '`a*b`\n'],
    ['code after which a mark still applies', doc(p(t('a', 'code', 'bold'))), '**`a`**\n'],
    ['code holding a backtick', doc(p(t('a`b', 'code'))), '``a`b``\n'],
    ['code starting with backticks', doc(p(t('``x', 'code'))), '``` ``x ```\n'],
    ['a hard break', doc(p(t('one'), br, t('two'))), 'one  \ntwo\n'],
    ['a heading', doc(h(2, t('Sub'))), '## Sub\n'],
    ['a heading of level 3', doc(h(3, t('x', 'bold'))), '### **x**\n'],
    ['a heading without a level', doc({ type: 'heading', content: [t('H')] }), '# H\n'],
    ['a quote, ending with a ">" line', doc(quote(p(t('a')), p(t('b')))), '> a\n> b\n>\n'],
    ['a rule', doc(p(t('a')), rule, p(t('b'))), 'a\n\n---\n\nb\n'],
    ['a code block', doc(code('let a = 1;\nlet b = 2;')), '```\nlet a = 1;\nlet b = 2;\n```\n'],
    ['an empty code block', doc(code('')), '```\n\n```\n'],
    [
      'a code block keeping its empty lines and its escapes',
      doc(p(t('before')), code('a\n\n\n\nb *c*'), p(t('after'))),
      'before\n\n```\na\n\n\n\nb *c*\n```\n\nafter\n',
    ],
    [
      'a code block fenced longer than the backticks inside',
      doc(code('```\ninside\n````')),
      '`````\n```\ninside\n````\n`````\n',
    ],
    [
      'a code block holding the private-use marker character',
      doc(code('a\uE000\n\n\nb')),
      '```\na\uE000\n\n\nb\n```\n',
    ],
    ['a code block inside a quote', doc(quote(code('x\n\ny'))), '> ```\n> x\n>\n> y\n> ```\n>\n'],
    ['a bullet list', doc(bullets(li(p(t('one'))), li(p(t('two'))))), '- one\n- two\n'],
    [
      'an ordered list, counting by position',
      doc({ ...numbered(li(p(t('a'))), li(p(t('b')))), attrs: { start: 5 } }),
      '1. a\n2. b\n',
    ],
    [
      'a task list, ticks as booleans or the text "true"',
      doc(tasks(task(true, p(t('done'))), task(false, p(t('open'))), task('true', p(t('text'))))),
      '- [x] done\n- [ ] open\n- [x] text\n',
    ],
    [
      'a nested list, its first line indented twice',
      doc(bullets(li(p(t('a')), bullets(li(p(t('b'))), li(p(t('c'))))))),
      '- a\n    - b\n  - c\n',
    ],
    ['an item of two paragraphs', doc(bullets(li(p(t('a')), p(t('more'))))), '- a\n  more\n'],
    [
      'a table padded to its longest row, pipes escaped',
      doc(table(['A', 'B'], ['a|1', 'b', 'c'])),
      '| A | B |  |\n| --- | --- | --- |\n| a\\|1 | b | c |\n',
    ],
    [
      'a cell of two paragraphs',
      doc({
        type: 'table',
        content: [
          {
            type: 'tableRow',
            content: [{ type: 'tableCell', content: [p(t('x')), p(t('y', 'bold'))] }],
          },
        ],
      }),
      '| x **y** |\n| --- |\n',
    ],
    ['a table without rows', doc(p(t('a')), { type: 'table' }, p(t('b'))), 'a\n\nb\n'],
    [
      'a stored image, its path encoded',
      doc(file('img', 'Beach photo.jpg', 'image/jpeg')),
      '![Beach photo.jpg](files/beach%20photo.jpg)\n',
    ],
    [
      'a stored file',
      doc(file('pdf', 'Plan.pdf', 'application/pdf')),
      '[Plan.pdf](files/plan.pdf)\n',
    ],
    ['a missing file', doc(file('gone', 'Scan.png', 'image/png')), '(Scan.png)\n'],
    ['a file without a name', doc(file('gone', '', '')), '(file)\n'],
  ])('writes %s', (_case, body, expected) => {
    expect(markdownBody(body, stored)).toBe(expected);
  });

  // Code line breaks stand for a moment as a private-use character; one that the note holds
  // itself, in its text, a file's name or a link, must come out as it went in.
  it.each<[string, JSONContent, string]>([
    [
      'a file name',
      doc(code('a\nb'), file('gone', 'x\uE000y.png', 'image/png')),
      '```\na\nb\n```\n\n(x\uE000y.png)\n',
    ],
    [
      'a link address',
      doc(code('a\nb'), p(t('x', link('https://example.test/\uE000')))),
      '```\na\nb\n```\n\n[x](https://example.test/\uE000)\n',
    ],
    [
      'a quote',
      doc(quote(p(t('q\uE000'))), code('a\n\n\nb')),
      '> q\uE000\n>\n\n```\na\n\n\nb\n```\n',
    ],
  ])('keeps the marker character held by %s', (_case, body, expected) => {
    expect(markdownBody(body, stored)).toBe(expected);
  });
});

describe('the Markdown file', () => {
  it('starts with front matter and the title', () => {
    expect(markdownFile(exportNote({ tags: ['work', 'home'] }))).toBe(
      '---\n' +
        'title: "Plans"\n' +
        'created: 2024-05-01T10:20:30.123Z\n' +
        'edited: 2024-05-02T08:00:00.005Z\n' +
        'tags: ["work","home"]\n' +
        '---\n' +
        '\n' +
        '# Plans\n' +
        '\n' +
        'text\n',
    );
  });

  it('leaves the tags out when there are none', () => {
    expect(markdownFile(exportNote())).not.toContain('tags:');
  });

  it('writes a checklist note item by item before its body', () => {
    const note = exportNote({
      kind: 'list',
      body: doc(file('pdf', 'Plan.pdf', 'application/pdf')),
      attachments: stored,
      items: [
        { text: 'Milk *2*', checked: false, indent: 0 },
        { text: 'Semi-skimmed', checked: true, indent: 1 },
      ],
    });
    expect(markdownFile(note).split('# Plans\n\n')[1]).toBe(
      '- [ ] Milk *2*\n  - [x] Semi-skimmed\n[Plan.pdf](files/plan.pdf)\n',
    );
  });

  it.each<[string, string, string[]]>([
    ['plain', 'Plans', []],
    ['quotes and a colon', 'Re: "the" plan # 2', ['a: b', '- c']],
    ['a backslash and a line break', 'back\\slash\nnext', ['tab\there']],
    ['characters YAML does not allow raw', 'del\u007f c1\u0085\u0086 nonchar\ufffe', ['\u009f']],
    ['no title at all', '', ['']],
    ['letters beyond the basic plane', 'café 😀 \u2028', ['日本']],
  ])('has front matter that YAML reads back (%s)', (_case, title, tags) => {
    const text = markdownFile(exportNote({ title, tags }));
    const front = /^---\n([\s\S]*?)\n---\n\n/.exec(text);
    expect(front).not.toBeNull();
    const read = parseYaml(front![1]!, { strict: true, uniqueKeys: true });
    expect(read).toEqual({
      title,
      created: '2024-05-01T10:20:30.123Z',
      edited: '2024-05-02T08:00:00.005Z',
      ...(tags.length ? { tags } : {}),
    });
  });
});

/** What a CommonMark reader makes of the body, as HTML. */
function commonMark(markdown: string): string {
  return new HtmlRenderer().render(new Parser().parse(markdown));
}

describe('the body as a CommonMark reader sees it', () => {
  it.each<[string, JSONContent, string]>([
    [
      'headings, marks and escapes',
      doc(
        h(1, t('Title')),
        p(t('a *b* '), t('c', 'bold'), t(' '), t('d', 'italic'), t(' '), t('x`y', 'code')),
      ),
      '<h1>Title</h1>\n<p>a *b* <strong>c</strong> <em>d</em> <code>x`y</code></p>\n',
    ],
    [
      'code keeping its lines, backticks and empty lines',
      doc(p(t('a')), code('```\n\n\n  b\n'), p(t('c'))),
      '<p>a</p>\n<pre><code>```\n\n\n  b\n\n</code></pre>\n<p>c</p>\n',
    ],
    [
      'a quote and a rule',
      doc(quote(p(t('said'))), rule, p(t('x'))),
      '<blockquote>\n<p>said</p>\n</blockquote>\n<hr />\n<p>x</p>\n',
    ],
    [
      'nested lists',
      doc(bullets(li(p(t('a')), bullets(li(p(t('b'))), li(p(t('c'))))), li(p(t('d'))))),
      '<ul>\n<li>a\n<ul>\n<li>b</li>\n<li>c</li>\n</ul>\n</li>\n<li>d</li>\n</ul>\n',
    ],
    [
      'an ordered list',
      doc(numbered(li(p(t('one'))), li(p(t('two'))))),
      '<ol>\n<li>one</li>\n<li>two</li>\n</ol>\n',
    ],
    [
      'links to a stored image and a stored file',
      doc(file('img', 'Beach.jpg', 'image/jpeg'), file('pdf', 'Plan.pdf', 'application/pdf')),
      '<p><img src="files/beach%20photo.jpg" alt="Beach.jpg" /></p>\n<p><a href="files/plan.pdf">Plan.pdf</a></p>\n',
    ],
    ['a hard break', doc(p(t('one'), br, t('two'))), '<p>one<br />\ntwo</p>\n'],
  ])('reads %s', (_case, body, html) => {
    expect(commonMark(markdownBody(body, stored))).toBe(html);
  });
});

describe("a peer's text and links as a CommonMark reader sees them", () => {
  const peerStored = new Map<string, ExportedAttachment>([
    ['pdf', { path: 'files/plan.pdf', md5: 'b'.repeat(32) }],
  ]);

  it.each<[string, JSONContent, string]>([
    [
      'HTML in a text run',
      doc(p(t('<script>alert(1)</script> and <img src=x onerror=alert(1)>'))),
      '<p>&lt;script&gt;alert(1)&lt;/script&gt; and &lt;img src=x onerror=alert(1)&gt;</p>\n',
    ],
    [
      'an autolink in a text run',
      doc(p(t('<javascript:alert(1)>'))),
      '<p>&lt;javascript:alert(1)&gt;</p>\n',
    ],
    ['a javascript: link', doc(p(t('click', link('javascript:alert(1)')))), '<p>click</p>\n'],
    [
      'a data: link in bold',
      doc(p(t('see', 'bold', link('data:text/html,<b>x</b>')))),
      '<p><strong>see</strong></p>\n',
    ],
    ['a vbscript: link', doc(p(t('old', link('VBScript:msgbox(1)')))), '<p>old</p>\n'],
    [
      'an address that would end its link early',
      doc(p(t('x', link('https://a.test/p) <img src=y onerror=alert(1)>')))),
      '<p><a href="https://a.test/p%29%20%3Cimg%20src=y%20onerror=alert%281%29%3E">x</a></p>\n',
    ],
    [
      'an allowed link, kept',
      doc(p(t('site', link('https://example.test/a_b')))),
      '<p><a href="https://example.test/a_b">site</a></p>\n',
    ],
    [
      'a file name that would open a link',
      doc(file('pdf', '](javascript:alert(1)) <b>', 'application/pdf'), file('gone', '<i>x', '')),
      '<p><a href="files/plan.pdf">](javascript:alert(1)) &lt;b&gt;</a></p>\n<p>(&lt;i&gt;x)</p>\n',
    ],
  ])('writes %s as text', (_case, body, html) => {
    const rendered = commonMark(markdownBody(body, peerStored));
    expect(rendered).toBe(html);
  });

  it.each<[string, string]>([
    ['a line feed', 'First\n# Second'],
    ['a carriage return', 'First\r# Second'],
    ['both', 'First\r\n# Second'],
  ])('keeps a title with %s on its heading line', (_case, title) => {
    const text = markdownFile(exportNote({ title, body: doc(p(t('body'))) }));
    const body = text.slice(text.indexOf('\n---\n\n') + 6);
    expect(commonMark(body)).toBe('<h1>First # Second</h1>\n<p>body</p>\n');
  });

  it('writes HTML in a title and in checklist items as text', () => {
    const note = exportNote({
      title: '<img src=x onerror=alert(1)>',
      kind: 'list',
      body: doc(),
      items: [{ text: '<script>x</script>', checked: false, indent: 0 }],
    });
    const text = markdownFile(note);
    const body = text.slice(text.indexOf('\n---\n\n') + 6);
    expect(commonMark(body)).toBe(
      '<h1>&lt;img src=x onerror=alert(1)&gt;</h1>\n<ul>\n<li>[ ] &lt;script&gt;x&lt;/script&gt;</li>\n</ul>\n',
    );
  });
});
