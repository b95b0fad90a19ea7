import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readEnex } from './readEnex';
import { setAsideResourceData } from './resourceData';
import { installBrowserXmlParser } from './testing/browserXml';

let restore: () => void;
beforeAll(() => {
  restore = installBrowserXmlParser();
});
afterAll(() => restore());

const big = 'QUJD'.repeat(400); // 1,600 characters of base64
const wrapped = `${big.slice(0, 800)}\r\n ${big.slice(800)}\n`;

const file = (notes: string): string =>
  `<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE en-export SYSTEM "x.dtd">\n<en-export>${notes}</en-export>\n`;
const note = (resources: string, content = '<en-note/>'): string =>
  `<note><title>T</title><content><![CDATA[${content}]]></content>${resources}</note>`;
const resource = (data: string): string =>
  `<resource>${data}<mime>image/png</mime><resource-attributes><file-name>a.png</file-name></resource-attributes></resource>`;

describe('setting aside the base64 of resources', () => {
  it.each<[string, string, (string | undefined)[]]>([
    ['a long base64 text', file(note(resource(`<data encoding="base64">${big}</data>`))), [big]],
    [
      'one with line breaks and spaces',
      file(note(resource(`<data encoding="base64">${wrapped}</data >`))),
      [wrapped],
    ],
    ['a short one, left to the parser', file(note(resource('<data>QUJD</data>'))), [undefined]],
    [
      'one with a reference, left to the parser',
      file(note(resource(`<data>${big}&#65;</data>`))),
      [undefined],
    ],
    [
      'one holding other characters, left to the parser',
      file(note(resource(`<data>${big}\u000b</data>`))),
      [undefined],
    ],
    ['an empty element', file(note(resource('<data/>'))), [undefined]],
    [
      'data elements inside a CDATA section, a comment and an attribute, which are none',
      file(
        `<!-- <data>${big}</data> -->` +
          note(
            resource(`<data encoding="base64">${big}</data>`),
            `<en-note><data>${big}</data></en-note>`,
          ) +
          `<note title="<data>${big}</data>"/>`,
      ),
      [big],
    ],
    ['a prefixed name, another element', file(note(resource(`<x:data>${big}</x:data>`))), []],
  ])('%s', (_case, text, expected) => {
    const aside = setAsideResourceData(text);
    expect(aside.data).toEqual(expected);
    // What is left is the text less the set-aside ones, each taken from its own element.
    const taken = aside.data.reduce((sum, data) => sum + (data?.length ?? 0), 0);
    expect(aside.text.length).toBe(text.length - taken);
    expect(aside.text.split('</data').length).toBe(text.split('</data').length);
  });

  it('takes nothing out of comments, CDATA sections or attribute values', () => {
    const comment = `<!-- <data>${big}</data> -->`;
    const content = `<en-note><data>${big}</data></en-note>`;
    const attribute = `<note title="<data>${big}</data>"/>`;
    const text = file(
      comment + note(resource(`<data encoding="base64">${big}</data>`), content) + attribute,
    );
    const aside = setAsideResourceData(text);
    expect(aside.text).toContain(comment);
    expect(aside.text).toContain(content);
    expect(aside.text).toContain(attribute);
    expect(aside.text).toContain('<data encoding="base64"></data>');
  });

  it.each<[string, string]>([
    ['a comment that never ends', `<en-export><!-- <data>${big}</data></en-export>`],
    ['a tag that never ends', `<en-export><resource a="<data>${big}</data></en-export>`],
  ])('leaves the rest of %s to the parser', (_case, text) => {
    expect(setAsideResourceData(text)).toEqual({ text, data: [] });
  });

  it('reads every resource as the parser alone would', () => {
    const text = file(
      note(resource(`<data encoding="base64">${wrapped}</data>`)) +
        note(resource('<data>QUJD</data>') + resource(`<data>${big}</data>`)),
    );
    const reading = readEnex(text);
    expect('notes' in reading && reading.notes.map((n) => n.resources.map((r) => r.data))).toEqual([
      [big],
      ['QUJD', big],
    ]);
  });

  it('still refuses a file that is not well-formed', () => {
    expect(readEnex(file(note(resource(`<data>${big}</data>`)) + '<note>'))).toEqual({
      refused: 'not an Evernote export',
    });
  });
});
