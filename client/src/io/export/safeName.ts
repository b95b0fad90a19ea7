/** File and folder names for the export archive, and paths that never collide. */

const MAX_NAME_LENGTH = 80;
const FALLBACK_NAME = 'Untitled';

/**
 * A text usable as one file or folder name. Names come from titles and notebook names, which
 * other people can set, so beyond the characters file systems refuse, leading dots go: a name
 * such as ".." would otherwise climb out of the archive's folder when it is unpacked, and one
 * made only of dots is no name at all.
 */
export function safeName(text: string): string {
  const cleaned = text
    .replace(/[\\/:*?<>|"\u0000-\u001f]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/^[.\s]+/, '');
  return cutAt(cleaned || FALLBACK_NAME, MAX_NAME_LENGTH);
}

/** The first `length` code units, one fewer when the cut would split a surrogate pair. */
export function cutAt(text: string, length: number): string {
  if (text.length <= length) return text;
  const last = text.charCodeAt(length - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? length - 1 : length);
}

/** A final extension: a dot and letters, digits or underscores (".2" counts). */
const EXTENSION = /\.[A-Za-z0-9_]+$/;

/**
 * The set of every path given out in one archive, compared without letter case, since the
 * file systems most people unpack onto ignore it.
 */
export class UniquePaths {
  private readonly used = new Set<string>();

  /** The wanted path, or the first of "name (2).ext", "name (3).ext"… not given out yet. */
  claim(wanted: string): string {
    const extension = EXTENSION.exec(wanted)?.[0] ?? '';
    const stem = wanted.slice(0, wanted.length - extension.length);
    let candidate = wanted;
    for (let n = 2; this.used.has(candidate.toLowerCase()); n++) {
      candidate = `${stem} (${n})${extension}`;
    }
    this.used.add(candidate.toLowerCase());
    return candidate;
  }

  /** Gives a path back, for a note that was left out after all. */
  release(path: string): void {
    this.used.delete(path.toLowerCase());
  }
}
