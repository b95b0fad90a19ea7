/**
 * One note holding every kind of content the editor knows, as another device writes it: the
 * look tests open it in the editor and show it as a card, in Chromium and in the desktop
 * program. `node client/e2e/gallery.mjs <image id> <file id>` prints its document as a base64
 * update, for the desktop journeys.
 */
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(new URL('../package.json', import.meta.url));
const Y = require('yjs');

export const GALLERY_TITLE = 'Everything a note can hold';
export const LONG_LINE = `const line = "${'a long line of code that goes on '.repeat(6)}";`;

/** Text runs: a string, or [text, marks] with marks as the editor stores them. */
function text(...runs) {
  const node = new Y.XmlText();
  let at = 0;
  for (const run of runs) {
    const [value, marks] = typeof run === 'string' ? [run, {}] : run;
    node.insert(at, value, marks);
    at += value.length;
  }
  return node;
}

function element(name, attributes, children = []) {
  const node = new Y.XmlElement(name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  node.insert(0, children);
  return node;
}

const p = (...runs) => element('paragraph', {}, [text(...runs)]);
const item = (...blocks) => element('listItem', {}, blocks);
const task = (checked, words, nested) =>
  element('taskItem', { checked }, [p(words), ...(nested ? [nested] : [])]);
const cell = (kind, words) => element(kind, {}, [p(words)]);

/** The gallery's body, the attachments naming files the caller has stored. */
function galleryBody(imageId, fileId) {
  return [
    element('heading', { level: 1 }, [text('Heading one')]),
    element('heading', { level: 2 }, [text('Heading two')]),
    element('heading', { level: 3 }, [text('Heading three')]),
    p(
      ['Bold', { bold: {} }],
      ', ',
      ['italic', { italic: {} }],
      ', ',
      ['underline', { underline: {} }],
      ', ',
      ['strike', { strike: {} }],
      ', ',
      ['highlight', { highlight: {} }],
      ', ',
      ['inline code', { code: {} }],
      ' and ',
      ['a link', { link: { href: 'https://example.org/', target: '_blank' } }],
      '.',
    ),
    element('bulletList', {}, [
      item(p('A bullet')),
      item(p('A bullet with a nested list'), element('bulletList', {}, [item(p('Nested bullet'))])),
    ]),
    element('orderedList', { start: 1 }, [item(p('First')), item(p('Second'))]),
    element('taskList', {}, [
      task(false, 'An open task whose text is long enough to wrap onto a second line of the note'),
      task(true, 'A ticked task'),
      task(
        false,
        'A task with nested ones',
        element('taskList', {}, [task(true, 'Nested and ticked'), task(false, 'Nested and open')]),
      ),
    ]),
    element('blockquote', {}, [p('A quote from somebody worth quoting.')]),
    element('codeBlock', {}, [text(`function hello() {\n  ${LONG_LINE}\n}`)]),
    element('horizontalRule', {}),
    element('table', {}, [
      element('tableRow', {}, [
        cell('tableHeader', 'Day'),
        cell('tableHeader', 'Plan'),
        cell('tableHeader', 'Where'),
      ]),
      element('tableRow', {}, [
        cell('tableCell', 'Monday'),
        cell('tableCell', 'Swimming before work, then the long meeting'),
        cell('tableCell', 'Pool'),
      ]),
    ]),
    element('attachment', { id: imageId, name: 'picture.png', mime: 'image/png', size: 4000 }),
    element('attachment', {
      id: fileId,
      name: 'minutes.pdf',
      mime: 'application/pdf',
      size: 52000,
    }),
    p('The last line.'),
  ];
}

/** The gallery note's document as a base64 update. */
export function galleryUpdate(imageId, fileId) {
  const doc = new Y.Doc();
  doc.getText('title').insert(0, GALLERY_TITLE);
  doc.getXmlFragment('body').insert(0, galleryBody(imageId, fileId));
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const [imageId, fileId] = process.argv.slice(2);
  process.stdout.write(galleryUpdate(imageId, fileId));
}
