import type { JSONContent } from '@tiptap/core';
import { describe, expect, it } from 'vitest';
import { fromBase64 } from '../../sync/base64';
import { enexFile, enexNote, enexResource, enexTime } from './enex';
import type { ExportedAttachment, NoteForExport } from './exportNote';
import { md5Hex } from './md5';
import {
  br,
  bullets,
  code,
  doc,
  exportNote,
  file,
  h,
  li,
  p,
  rule,
  t,
  table,
  task,
  tasks,
} from './testing/builders';
import { childrenNamed, descendants, parseStrictXml, textOf } from './testing/strictXml';
import type { XmlElement } from './testing/strictXml';

const ENML_HEAD =
  '<?xml version="1.0" encoding="UTF-8"?>' +
  '<!DOCTYPE en-note SYSTEM "http://xml.evernote.com/pub/enml2.dtd">';

const photo = new Uint8Array([1, 2, 3, 4]);
const stored = new Map<string, ExportedAttachment>([
  ['img', { path: 'files/beach sea.jpg', md5: md5Hex(photo) }],
  ['pdf', { path: 'files/plan.pdf', md5: 'b'.repeat(32) }],
]);

/** The ENML inside one note element's CDATA, from en-note's start tag to its end tag. */
function enmlOf(note: NoteForExport): string {
  const element = enexNote(note);
  const content = /<content><!\[CDATA\[([\s\S]*)\]\]><\/content>/.exec(element)![1]!;
  expect(content.startsWith(`${ENML_HEAD}<en-note>`)).toBe(true);
  return content.slice(ENML_HEAD.length + '<en-note>'.length, -'</en-note>'.length);
}

describe('the ENEX note', () => {
  it('holds title, ENML content, times, tags and resources, with nothing between', () => {
    const resource = enexResource({ bytes: photo, mime: 'image/jpeg', name: 'Beach sea.jpg' });
    const note = exportNote({
      title: 'Tom & "Jerry"',
      body: doc(p(t('Hi')), file('img', 'Beach sea.jpg', 'image/jpeg')),
      tags: ['work', '<home>'],
      attachments: stored,
      resources: [resource],
    });
    expect(enexNote(note)).toBe(
      '<note><title>Tom &amp; &quot;Jerry&quot;</title>' +
        `<content><![CDATA[${ENML_HEAD}<en-note><p>Hi</p>` +
        `<p><en-media hash="${md5Hex(photo)}" type="image/*"/></p></en-note>]]></content>` +
        '<created>20240501T102030Z</created><updated>20240502T080000Z</updated>' +
        '<tag>work</tag><tag>&lt;home&gt;</tag>' +
        '<resource><data encoding="base64">AQIDBA==</data><mime>image/jpeg</mime>' +
        '<resource-attributes><file-name>Beach sea.jpg</file-name></resource-attributes>' +
        '</resource></note>',
    );
  });

  it.each<[string, JSONContent, string]>([
    ['a hard break, closed', doc(p(t('a'), br, t('b'))), '<p>a<br/>b</p>'],
    ['a rule, closed', doc(rule), '<hr/>'],
    ['a heading', doc(h(1, t('x'))), '<h1>x</h1>'],
    ['an empty paragraph, not self-closed', doc({ type: 'paragraph' }), '<p></p>'],
    [
      'task items as to-do marks',
      doc(tasks(task(true, p(t('done'))), task(false, p(t('open'), t('!', 'bold'))))),
      '<div><en-todo checked="true"/>done</div><div><en-todo checked="false"/>open<strong>!</strong></div>',
    ],
    [
      'a nested task list after its item',
      doc(tasks(task(false, p(t('a')), tasks(task(true, p(t('b'))))))),
      '<div><en-todo checked="false"/>a</div><div><en-todo checked="true"/>b</div>',
    ],
    [
      'further blocks of a task item after its line',
      doc(tasks(task(false, p(t('a')), bullets(li(p(t('b'))))))),
      '<div><en-todo checked="false"/>a</div><ul><li><p>b</p></li></ul>',
    ],
    [
      'a stored image as en-media',
      doc(file('img', 'x.jpg', 'image/jpeg')),
      `<p><en-media hash="${md5Hex(photo)}" type="image/*"/></p>`,
    ],
    [
      'a stored file, still a link',
      doc(file('pdf', 'Plan & co.pdf', 'application/pdf')),
      '<p><a href="files/plan.pdf">Plan &amp; co.pdf</a></p>',
    ],
    ['a missing file', doc(file('gone', 'x.png', 'image/png')), '<p>(x.png)</p>'],
    ['text that would end the CDATA', doc(p(t('a]]>b'))), '<p>a]]&gt;b</p>'],
    [
      'characters XML cannot hold, left out',
      doc(p(t('a\u0000b\u0007c\u000bd\ud800e\udc00f\uffffg 😀'))),
      '<p>abcdefg 😀</p>',
    ],
    [
      'a code block, its lines kept',
      doc(code('x < y\n\n\nz')),
      '<pre><code>x &lt; y\n\n\nz</code></pre>',
    ],
  ])('writes %s', (_case, body, expected) => {
    expect(enmlOf(exportNote({ body, attachments: stored }))).toBe(expected);
  });

  it("writes a checklist note's items as checkboxes, ticked or not, before its body", () => {
    const note = exportNote({
      kind: 'list',
      items: [
        { text: 'Milk', checked: true, indent: 0 },
        { text: 'Eggs & <ham>', checked: false, indent: 1 },
      ],
      body: doc(file('img', 'Beach sea.jpg', 'image/jpeg')),
      attachments: stored,
    });
    expect(enmlOf(note)).toBe(
      '<div><en-todo checked="true"/>Milk</div>' +
        '<div><en-todo checked="false"/>Eggs &amp; &lt;ham&gt;</div>' +
        `<p><en-media hash="${md5Hex(photo)}" type="image/*"/></p>`,
    );
  });

  it('leaves out table column groups, keeping the rows', () => {
    const enml = enmlOf(exportNote({ body: doc(table(['A', 'B'], ['c', 'd'])) }));
    expect(enml).not.toMatch(/colgroup|<col\b/);
    expect(enml).toContain(
      '<tbody><tr><th><p>A</p></th><th><p>B</p></th></tr><tr><td><p>c</p></td><td><p>d</p></td></tr></tbody>',
    );
  });
});

describe('ENEX times', () => {
  it.each<[number, string]>([
    [0, '19700101T000000Z'],
    [Date.UTC(2024, 11, 31, 23, 59, 59, 999), '20241231T235959Z'],
  ])('%d is %s', (ms, text) => {
    expect(enexTime(ms)).toBe(text);
  });
});

describe('resources', () => {
  it.each([0, 1, 2, 3, 32_767, 32_768, 32_769, 98_304, 100_001])(
    'hold %d bytes as one base64 stream',
    (length) => {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 7919) % 256);
      const resource = enexResource({ bytes, mime: '', name: 'a&b.bin' });
      const data = /<data encoding="base64">([^<]*)<\/data>/.exec(resource)![1]!;
      expect(data).toMatch(/^[A-Za-z0-9+/]*={0,2}$/);
      expect(fromBase64(data)).toEqual(bytes);
      expect(resource).toContain('<mime>application/octet-stream</mime>');
      expect(resource).toContain('<file-name>a&amp;b.bin</file-name>');
    },
  );
});

describe('the ENEX file', () => {
  it('wraps the note elements as the format sets out', () => {
    const at = Date.UTC(2025, 0, 2, 3, 4, 5);
    expect(enexFile(['<note>1</note>', '<note>2</note>'], at)).toBe(
      '<?xml version="1.0" encoding="UTF-8"?>\n' +
        '<!DOCTYPE en-export SYSTEM "http://xml.evernote.com/pub/evernote-export4.dtd">\n' +
        '<en-export export-date="20250102T030405Z" application="Marlix Notes" version="1">' +
        '<note>1</note><note>2</note></en-export>\n',
    );
  });

  /** A note of every kind of block and mark, with awkward text everywhere. */
  function everything(title: string): NoteForExport {
    const awkward = 'a & b < c > d "e" \'f\' ]]> \u0001 \ud83d';
    return exportNote({
      title: `${title} ${awkward}`,
      tags: [awkward, 'plain'],
      attachments: stored,
      resources: [
        enexResource({ bytes: photo, mime: 'image/jpeg', name: `Beach ${awkward}.jpg` }),
        enexResource({ bytes: new Uint8Array(40_000), mime: 'application/pdf', name: 'Plan.pdf' }),
      ],
      body: doc(
        h(2, t(awkward)),
        p(t(awkward, 'bold', 'italic', 'underline', 'strike', 'code', 'highlight'), br, t('x')),
        p(t('link', { type: 'link', attrs: { href: `https://example.test/?a=1&b="2"` } })),
        tasks(task(true, p(t('done')), tasks(task(false, p(t(awkward)))))),
        bullets(li(p(t('one')), bullets(li(p(t('two')))))),
        table(['A', awkward], ['c']),
        code(`${awkward}\n\n<script>`),
        rule,
        file('img', awkward, 'image/jpeg'),
        file('pdf', awkward, 'application/pdf'),
        file('gone', awkward, 'image/png'),
      ),
    });
  }

  it('is strictly well-formed XML, and so is every note content inside it', () => {
    const notes = [
      everything('One'),
      exportNote({ kind: 'list', items: [{ text: '<&>', checked: true, indent: 1 }] }),
    ];
    const { doctype, root } = parseStrictXml(enexFile(notes.map((note) => enexNote(note))));
    expect(doctype).toContain('en-export SYSTEM');
    expect(root.name).toBe('en-export');
    const elements = childrenNamed(root, 'note');
    expect(elements).toHaveLength(2);
    const first = elements[0]!;
    expect(textOf(childrenNamed(first, 'title')[0]!)).toBe('One a & b < c > d "e" \'f\' ]]>  ');
    expect(childrenNamed(first, 'tag').map(textOf)).toEqual([
      'a & b < c > d "e" \'f\' ]]>  ',
      'plain',
    ]);
    const [image, pdf] = childrenNamed(first, 'resource');
    expect(fromBase64(textOf(childrenNamed(image!, 'data')[0]!))).toEqual(photo);
    expect(fromBase64(textOf(childrenNamed(pdf!, 'data')[0]!))).toEqual(new Uint8Array(40_000));

    for (const note of elements) {
      const content = childrenNamed(note, 'content')[0]!;
      expect(content.cdata).toHaveLength(1);
      const enml = parseStrictXml(content.cdata[0]!);
      expect(enml.doctype).toContain('en-note SYSTEM');
      expect(enml.root.name).toBe('en-note');
      const names = new Set(descendants(enml.root).map((e: XmlElement) => e.name));
      for (const htmlOnly of ['input', 'label', 'colgroup', 'col', 'img', 'script']) {
        expect(names.has(htmlOnly)).toBe(false);
      }
    }
    const enml = parseStrictXml(childrenNamed(first, 'content')[0]!.cdata[0]!).root;
    expect(
      descendants(enml)
        .filter((e) => e.name === 'en-todo')
        .map((e) => e.attributes),
    ).toEqual([{ checked: 'true' }, { checked: 'false' }]);
    expect(
      descendants(enml)
        .filter((e) => e.name === 'en-media')
        .map((e) => e.attributes),
    ).toEqual([{ hash: md5Hex(photo), type: 'image/*' }]);
    expect(
      textOf(descendants(enml).find((e) => e.name === 'code' && textOf(e).includes('<script>'))!),
    ).toBe('a & b < c > d "e" \'f\' ]]>  \n\n<script>');
  });
});
