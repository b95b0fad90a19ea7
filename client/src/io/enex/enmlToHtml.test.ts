import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { AttachmentInfo } from '../../files';
import { enmlToHtml, ENCRYPTED_TEXT } from './enmlToHtml';

const photo: AttachmentInfo = {
  id: '0123abcd-0123-4567-89ab-0123456789ab',
  name: 'photo "1".png',
  mime: 'image/png',
  size: 70,
};
const byHash = new Map([['b357a19c87624c7c4d131aeeb4ae677f', photo]]);
const placeholder =
  '<div data-attachment="" id="0123abcd-0123-4567-89ab-0123456789ab" name="photo &quot;1&quot;.png" mime="image/png" size="70"></div>';

const wrap = (body: string): string =>
  '<?xml version="1.0" encoding="UTF-8"?>' +
  '<!DOCTYPE en-note SYSTEM "http://xml.evernote.com/pub/enml2.dtd">' +
  `<en-note>${body}</en-note>`;

describe('enmlToHtml', () => {
  it.each<[string, string, string]>([
    [
      'lines written as divs become paragraphs',
      '<div>one</div><div><b>two</b></div>',
      '<p>one</p><p><b>two</b></p>',
    ],
    [
      'a div holding blocks stays',
      '<div><div>a</div><ul><li>b</li></ul></div>',
      '<div><p>a</p><ul><li>b</li></ul></div>',
    ],
    [
      'checkbox lines in a row make one task list',
      '<div><en-todo checked="true"/>milk</div><div><en-todo/>eggs</div>',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>milk</p></li>' +
        '<li data-type="taskItem" data-checked="false"><p>eggs</p></li></ul>',
    ],
    [
      'only the exact text "true" ticks a box',
      '<div><en-todo checked="TRUE"/>a</div>',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>a</p></li></ul>',
    ],
    [
      'checkboxes outside any block still make one line each',
      '<en-todo checked="true"/>a<br/><en-todo/>b',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>a</p></li>' +
        '<li data-type="taskItem" data-checked="false"><p>b</p></li></ul>',
    ],
    [
      'a styled checklist becomes a task list',
      '<ul style="--en-todo:true;"><li style="--en-checked: true;"><div>done</div></li><li>open</li></ul>',
      '<ul style="--en-todo:true;" data-type="taskList"><li style="--en-checked: true;" data-type="taskItem" data-checked="true"><p>done</p></li>' +
        '<li data-type="taskItem" data-checked="false"><p>open</p></li></ul>',
    ],
    [
      'an upper-case hash finds its file',
      '<en-media hash="B357A19C87624C7C4D131AEEB4AE677F" type="image/png"/>',
      placeholder,
    ],
    [
      'a picture alone in a paragraph takes its place',
      '<p><en-media hash="b357a19c87624c7c4d131aeeb4ae677f"/></p>',
      placeholder,
    ],
    [
      'a picture in running text stays in it',
      '<p>see <en-media hash="b357a19c87624c7c4d131aeeb4ae677f"/></p>',
      `<p>see ${placeholder}</p>`,
    ],
    [
      'a picture without its file goes',
      '<p>x</p><en-media hash="ffff" type="image/png"/>',
      '<p>x</p>',
    ],
    [
      'encrypted text is never read',
      '<div>a<en-crypt cipher="AES">U2VjcmV0</en-crypt></div>',
      `<p>a${ENCRYPTED_TEXT}</p>`,
    ],
    ['text without en-note is read from the body', '<div>loose</div>', '<p>loose</p>'],
  ])('%s', (_, body, expected) => {
    const enml = body.includes('<div>loose</div>') ? body : wrap(body);
    expect(enmlToHtml(enml, byHash).html).toBe(expected);
  });

  it('counts what it leaves out and which files the text places itself', () => {
    const result = enmlToHtml(
      wrap(
        '<en-crypt/><en-crypt>x</en-crypt><en-media hash="0000"/>' +
          '<en-media hash="b357a19c87624c7c4d131aeeb4ae677f"/><div id="not-an-attachment-id">t</div>',
      ),
      byHash,
    );
    expect(result).toMatchObject({ encrypted: 2, unmatched: 1, placed: new Set([photo.id]) });
  });

  describe('in a document that is never shown', () => {
    const seen = { script: false, error: false };
    beforeAll(() => {
      Object.assign(globalThis, {
        __ranScript: () => (seen.script = true),
        __ranError: () => (seen.error = true),
      });
    });
    afterAll(() => {
      Object.assign(globalThis, { __ranScript: undefined, __ranError: undefined });
    });

    it('runs no script and no handler of the note', async () => {
      const { html } = enmlToHtml(
        wrap('<script>__ranScript()</script><img src="x" onerror="__ranError()"/><div>ok</div>'),
        byHash,
      );
      await new Promise((resolve) => setTimeout(resolve, 20));
      expect(seen).toEqual({ script: false, error: false });
      expect(html).toContain('<p>ok</p>');
    });
  });
});
