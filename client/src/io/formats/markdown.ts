/** A note as a Markdown file with front matter. */
import type { JSONContent } from '@tiptap/core';
import { isAllowedUri } from '@tiptap/extension-link';
import type { ExportedAttachment, NoteForExport } from './exportNote';

export function markdownFile(note: NoteForExport): string {
  const front = [
    '---',
    `title: ${yamlSafeJson(note.title)}`,
    `created: ${new Date(note.created).toISOString()}`,
    `edited: ${new Date(note.edited).toISOString()}`,
    ...(note.tags.length > 0 ? [`tags: ${yamlSafeJson(note.tags)}`] : []),
    '---',
    '',
    '',
  ].join('\n');
  let out = `${front}# ${withoutHtml(oneLine(note.title))}\n\n`;
  if (note.kind === 'list') {
    for (const item of note.items) {
      out += `${item.indent > 0 ? '  ' : ''}${item.checked ? '- [x] ' : '- [ ] '}${withoutHtml(item.text)}\n`;
    }
  }
  return out + markdownBody(note.body, note.attachments);
}

/** A heading ends at its line, so a title's line breaks would let the rest out as body text. */
function oneLine(text: string): string {
  return text.replace(/\r\n?|\n/g, ' ');
}

/**
 * Text that a Markdown reader shows as text: a "<" would let another client's text open raw
 * HTML (elements, scripts, autolinks) in whatever renders the file, so it is escaped.
 */
function withoutHtml(text: string): string {
  return text.replace(/</g, '\\<');
}

/**
 * JSON text that a YAML parser reads back as the same value. JSON leaves a few characters raw
 * that YAML does not allow in a document (DEL, the C1 controls, U+FFFE and U+FFFF); as escapes
 * they mean the same to both.
 */
function yamlSafeJson(value: unknown): string {
  return JSON.stringify(value).replace(
    /[\u007f-\u0084\u0086-\u009f\ufffe\uffff]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`,
  );
}

/**
 * The body as Markdown. Code keeps its lines exactly: while the blocks are written, a code
 * block's line breaks stand as a private-use character that nothing else in the note holds, so
 * that collapsing the empty lines between blocks never touches them. Nearly every note holds no
 * such character, so the first one is tried; when the note turns out to hold it too (more of
 * them come back than were put in), the body is written again with one it does not hold.
 */
export function markdownBody(
  body: JSONContent,
  attachments: ReadonlyMap<string, ExportedAttachment>,
): string {
  return (
    writeBody(body, attachments, FIRST_MARKER) ??
    writeBody(body, attachments, markerAbsentFrom(JSON.stringify(body)))!
  );
}

/** The body written with `marker` for code line breaks, or nothing when the note holds it. */
function writeBody(
  body: JSONContent,
  attachments: ReadonlyMap<string, ExportedAttachment>,
  marker: string,
): string | undefined {
  const writer = new MarkdownWriter(attachments, marker);
  const blocks = (body.content ?? []).map((block) => writer.block(block, 0));
  const text = blocks
    .join('\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
  const restored = writer.restoreCode(text);
  return writer.heldOnlyItsOwnMarkers() ? `${restored}\n` : undefined;
}

const PRIVATE_USE = [
  [0xe000, 0xf8ff],
  [0xf0000, 0xffffd],
] as const;
const FIRST_MARKER = String.fromCodePoint(PRIVATE_USE[0][0]);

/** A private-use character that the text does not hold. */
function markerAbsentFrom(text: string): string {
  for (const [first, last] of PRIVATE_USE) {
    for (let code = first; code <= last; code++) {
      const marker = String.fromCodePoint(code);
      if (!text.includes(marker)) return marker;
    }
  }
  throw new RangeError('This note uses every private-use character.');
}

function longestRun(text: string, char: string): number {
  let longest = 0;
  let run = 0;
  for (const c of text) {
    run = c === char ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

function indentation(depth: number): string {
  return '  '.repeat(depth);
}

class MarkdownWriter {
  /** Code line breaks written as the marker, and markers turned back into line breaks. */
  private written = 0;
  private restored = 0;

  constructor(
    private readonly attachments: ReadonlyMap<string, ExportedAttachment>,
    private readonly codeBreak: string,
  ) {}

  restoreCode(text: string): string {
    const pieces = text.split(this.codeBreak);
    this.restored += pieces.length - 1;
    return pieces.join('\n');
  }

  heldOnlyItsOwnMarkers(): boolean {
    return this.restored === this.written;
  }

  block(node: JSONContent, depth: number): string {
    const children = node.content ?? [];
    switch (node.type) {
      case 'paragraph':
        return `${this.inline(node)}\n`;
      case 'heading': {
        const level = Number(node.attrs?.['level']) || 1;
        return `${'#'.repeat(level)} ${this.inline(node)}\n`;
      }
      case 'blockquote': {
        // Code inside a quote is protected by the quote marks themselves.
        const inner = this.restoreCode(children.map((child) => this.block(child, 0)).join(''));
        const lines = inner.split('\n').map((line) => (line === '' ? '>' : `> ${line}`));
        return `${lines.join('\n')}\n`;
      }
      case 'codeBlock':
        return this.codeBlock(plainText(node));
      case 'horizontalRule':
        return '---\n';
      case 'bulletList':
        return this.list(children, depth, () => '- ');
      case 'orderedList':
        return this.list(children, depth, (_item, k) => `${k}. `);
      case 'taskList':
        return this.list(children, depth, (item) =>
          isChecked(item.attrs?.['checked']) ? '- [x] ' : '- [ ] ',
        );
      case 'listItem':
      case 'taskItem':
        return children
          .map((child, i) => (i === 0 ? '' : indentation(depth)) + this.block(child, depth))
          .join('');
      case 'table':
        return this.table(children);
      case 'attachment':
        return `${this.attachment(node.attrs ?? {})}\n`;
      default:
        return children.map((child) => this.block(child, depth)).join('');
    }
  }

  /** The fence is longer than any run of backticks in the code, so none can close it early. */
  private codeBlock(code: string): string {
    const fence = '`'.repeat(Math.max(3, longestRun(code, '`') + 1));
    const lines = code.split('\n');
    this.written += lines.length - 1;
    return `${fence}\n${lines.join(this.codeBreak)}\n${fence}\n`;
  }

  private list(
    items: JSONContent[],
    depth: number,
    marker: (item: JSONContent, k: number) => string,
  ): string {
    return items
      .map(
        (item, i) =>
          indentation(depth) + marker(item, i + 1) + this.block(item, depth + 1).trimStart(),
      )
      .join('');
  }

  private table(rows: JSONContent[]): string {
    if (rows.length === 0) return '';
    const cells = rows.map((row) =>
      (row.content ?? []).map((cell) =>
        (cell.content ?? [])
          .map((block) => this.inlineOfBlock(block))
          .join(' ')
          .replace(/\|/g, '\\|'),
      ),
    );
    const columns = Math.max(...cells.map((row) => row.length));
    const line = (row: string[]): string =>
      `| ${Array.from({ length: columns }, (_, i) => row[i] ?? '').join(' | ')} |`;
    const lines = [line(cells[0]!), `|${' --- |'.repeat(columns)}`, ...cells.slice(1).map(line)];
    return `${lines.join('\n')}\n`;
  }

  /** A cell's block: its own inline content, or that of the text blocks inside it. */
  private inlineOfBlock(block: JSONContent): string {
    const children = block.content ?? [];
    if (children.some((child) => child.type === 'text' || child.type === 'hardBreak')) {
      return this.inline(block);
    }
    return children.map((child) => this.inlineOfBlock(child)).join(' ');
  }

  private attachment(attrs: Record<string, unknown>): string {
    const label = String(attrs['name'] ?? '') || 'file';
    const stored = this.attachments.get(String(attrs['id'] ?? ''));
    if (!stored) return `(${escapeMarkdown(label)})`;
    const image = String(attrs['mime'] ?? '').startsWith('image/');
    return `${image ? '!' : ''}[${escapeMarkdown(label)}](${encodeURI(stored.path)})`;
  }

  private inline(block: JSONContent): string {
    let out = '';
    for (const child of block.content ?? []) {
      if (child.type === 'hardBreak') out += '  \n';
      else if (child.type === 'text') out += markedText(child);
    }
    return out;
  }
}

function markedText(run: JSONContent): string {
  const raw = run.text ?? '';
  let text = escapeMarkdown(raw);
  for (const mark of run.marks ?? []) {
    switch (mark.type) {
      case 'bold':
        text = `**${text}**`;
        break;
      case 'italic':
        text = `*${text}*`;
        break;
      case 'strike':
        text = `~~${text}~~`;
        break;
      case 'highlight':
        text = `==${text}==`;
        break;
      case 'link': {
        const href = String(mark.attrs?.['href'] ?? '');
        // A scheme the editor refuses (javascript:, data: and the like) is no link in the file
        // either, as the HTML and ENEX writers blank it: the text stays, as text.
        if (isAllowedUri(href)) text = `[${text}](${linkDestination(href)})`;
        break;
      }
      case 'code':
        text = inlineCode(raw);
        break;
    }
  }
  return text;
}

/**
 * A link's address as a link destination that ends where it should: a space, a parenthesis,
 * an angle bracket, a backslash or a line break of a peer's address would end it early or let
 * the rest be read as Markdown or HTML, so they are percent-encoded (the same address).
 */
function linkDestination(href: string): string {
  return href.replace(
    /[ ()<>\\\u0000-\u001f\u007f]/g,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`,
  );
}

/** A backslash before every *, _, `, [, ] and <, the last so that no text opens raw HTML. */
function escapeMarkdown(raw: string): string {
  let out = '';
  let from = 0;
  for (let i = 0; i < raw.length; i++) {
    const c = raw.charCodeAt(i);
    // * _ ` [ ] <
    if (c === 42 || c === 95 || c === 96 || c === 91 || c === 93 || c === 60) {
      out += `${raw.slice(from, i)}\\`;
      from = i;
    }
  }
  return from === 0 && out === '' ? raw : out + raw.slice(from);
}

/**
 * Code text between backticks. Code that holds backticks gets a longer delimiter than any run
 * inside, padded with spaces where it would touch a backtick, so the code cannot end early.
 */
function inlineCode(raw: string): string {
  const run = longestRun(raw, '`');
  if (run === 0) return `\`${raw}\``;
  const delimiter = '`'.repeat(run + 1);
  const pad = raw.startsWith('`') || raw.endsWith('`') ? ' ' : '';
  return `${delimiter}${pad}${raw}${pad}${delimiter}`;
}

function plainText(node: JSONContent): string {
  if (node.type === 'text') return node.text ?? '';
  if (node.type === 'hardBreak') return '\n';
  return (node.content ?? []).map(plainText).join('');
}

/** Other clients may store the tick as the text "true". */
function isChecked(value: unknown): boolean {
  return value === true || value === 'true';
}
