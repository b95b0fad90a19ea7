/**
 * The icon set: 24 x 24 outline drawings, each a single path stroked in the text colour.
 * Dots are a move followed by "h.01": with round caps that hundredth of a unit shows as a
 * round dot as wide as the stroke.
 */
const ICON_PATHS = {
  menu: 'M4 6h16M4 12h16M4 18h16',
  search: 'M11 4a7 7 0 1 1 0 14 7 7 0 0 1 0-14zM20 20l-4-4',
  close: 'M6 6l12 12M18 6L6 18',
  plus: 'M12 5v14M5 12h14',
  note: 'M6 3h9l4 4v14H6zM14 3v5h5M9 13h7M9 17h5',
  list: 'M3 6l1.5 1.5L7 4.5M11 6h10M3 12l1.5 1.5L7 10.5M11 12h10M3 18l1.5 1.5L7 16.5M11 18h10',
  bulb: 'M9 16c0-2.5-3-3.5-3-7a6 6 0 0 1 12 0c0 3.5-3 4.5-3 7zM9.5 19h5M10.5 22h3',
  pin: 'M9 3h6l-1 6 4 4H6l4-4zM12 13v8',
  archive: 'M3 4h18v4H3zM5 8v12h14V8M10 12h4',
  unarchive: 'M3 4h18v4H3zM5 8v12h14V8M12 18v-6M9 14l3-3 3 3',
  bin: 'M4 7h16M10 11v6M14 11v6M5 7l1 13h12l1-13M9 7V4h6v3',
  restore: 'M3 12a9 9 0 1 0 3-6.7L3 8M3 3v5h5',
  palette:
    'M12 3a9 9 0 0 0 0 18c1.4 0 2-1 2-2s-1-1.5-1-2.5.8-1.5 2-1.5h2a4 4 0 0 0 4-4c0-4.4-4-8-9-8zM7.5 12h.01M8.5 7.5h.01M13 6.5h.01M17 9h.01',
  bell: 'M18 16v-5a6 6 0 0 0-12 0v5l-2 2h16zM10 20a2 2 0 0 0 4 0M12 3v2',
  tag: 'M20 12l-8 8-9-9V3h8zM7.5 7.5h.01',
  book: 'M5 5a2 2 0 0 1 2-2h12v14H7a2 2 0 0 0-2 2zM5 19a2 2 0 0 0 2 2h12v-4M9 7h6',
  share:
    'M18 2a3 3 0 1 1 0 6 3 3 0 0 1 0-6zM6 9a3 3 0 1 1 0 6 3 3 0 0 1 0-6zM18 16a3 3 0 1 1 0 6 3 3 0 0 1 0-6zM8.6 10.5l6.8-4M8.6 13.5l6.8 4',
  people:
    'M9 4a4 4 0 1 1 0 8 4 4 0 0 1 0-8zM2 21v-1a6 6 0 0 1 6-6h2a6 6 0 0 1 6 6v1M16 4.1a4 4 0 0 1 0 7.8M22 21v-1a6 6 0 0 0-4-5.7',
  more: 'M12 5h.01M12 12h.01M12 19h.01',
  undo: 'M9 14L4 9l5-5M4 9h11a5 5 0 0 1 0 10h-4',
  redo: 'M15 14l5-5-5-5M20 9H9a5 5 0 0 0 0 10h4',
  bold: 'M7 4h6a4 4 0 0 1 0 8H7zM7 12h7a4 4 0 0 1 0 8H7z',
  italic: 'M10 4h8M6 20h8M14 4l-4 16',
  underline: 'M7 4v6a5 5 0 0 0 10 0V4M5 21h14',
  strike:
    'M16 7c-.6-1.8-2.2-3-4.2-3C9.5 4 8 5.4 8 7.3c0 4.4 8 3.4 8 8.6 0 2.4-1.8 4.1-4.2 4.1-2 0-3.6-1.2-4.3-3M4 12h16',
  highlight: 'M14 3l7 7-7 7-7-7zM9 12l-5 5v3h3l5-5M13 21h8',
  h1: 'M4 12h8M4 18V6M12 18V6M17 12l3-2v8',
  h2: 'M4 12h8M4 18V6M12 18V6M21 18h-4c0-4 4-3 4-6 0-1.5-2-2.5-4-1',
  bullets: 'M9 6h11M9 12h11M9 18h11M4.5 6h.01M4.5 12h.01M4.5 18h.01',
  numbers: 'M10 6h11M10 12h11M10 18h11M4 5l2-1.5V10M4 10h4M4 15a2 2 0 0 1 4 0c0 2-4 3-4 5h4',
  checks: 'M3 5h6v6H3zM5 8l1 1 2-2M13 8h8M3 15h6v6H3zM13 18h8',
  quote: 'M6 17c2-1 3-3 3-6V6H4v5h4M16 17c2-1 3-3 3-6V6h-5v5h4',
  code: 'M16 18l6-6-6-6M8 6l-6 6 6 6',
  table: 'M3 4h18v16H3zM3 10h18M3 15h18M9 4v16M15 4v16',
  link: 'M9 17H7a5 5 0 0 1 0-10h2M15 7h2a5 5 0 0 1 0 10h-2M8 12h8',
  image: 'M3 4h18v16H3zM8.5 8a1.5 1.5 0 1 1 0 3 1.5 1.5 0 0 1 0-3zM21 15l-5-5L5 20',
  attach: 'M7 8v8a5 5 0 0 0 10 0V6a3.5 3.5 0 0 0-7 0v9a1.5 1.5 0 0 0 3 0V8',
  rule: 'M3 12h18',
  sync: 'M4 12a8 8 0 0 1 13.66-5.66M13.66 6.34h4v-4M20 12a8 8 0 0 1-13.66 5.66M10.34 17.66h-4v4',
  cloudOff: 'M6.5 18a4 4 0 0 1-.4-8 6 6 0 0 1 11.6 1 3.5 3.5 0 0 1-.2 7zM3 3l18 18',
  cloudOk: 'M6.5 18a4 4 0 0 1-.4-8 6 6 0 0 1 11.6 1 3.5 3.5 0 0 1-.2 7zM9 13.5l2 2 4-4',
  check: 'M4 12l5 5L20 6',
  settings:
    'M10.43 5.18L10.68 2.59A9.5 9.5 0 0 1 13.32 2.59L13.57 5.18A7 7 0 0 1 15.71 6.06L17.72 4.41A9.5 9.5 0 0 1 19.59 6.28L17.94 8.29A7 7 0 0 1 18.82 10.43L21.41 10.68A9.5 9.5 0 0 1 21.41 13.32L18.82 13.57A7 7 0 0 1 17.94 15.71L19.59 17.72A9.5 9.5 0 0 1 17.72 19.59L15.71 17.94A7 7 0 0 1 13.57 18.82L13.32 21.41A9.5 9.5 0 0 1 10.68 21.41L10.43 18.82A7 7 0 0 1 8.29 17.94L6.28 19.59A9.5 9.5 0 0 1 4.41 17.72L6.06 15.71A7 7 0 0 1 5.18 13.57L2.59 13.32A9.5 9.5 0 0 1 2.59 10.68L5.18 10.43A7 7 0 0 1 6.06 8.29L4.41 6.28A9.5 9.5 0 0 1 6.28 4.41L8.29 6.06A7 7 0 0 1 10.43 5.18zM12 9a3 3 0 1 1 0 6 3 3 0 0 1 0-6z',
  download: 'M12 3v12M7 10l5 5 5-5M5 21h14',
  upload: 'M12 21V9M7 14l5-5 5 5M5 3h14',
  history: 'M3 12a9 9 0 1 0 3-6.7L3 8M3 3v5h5M12 7v5l4 2',
  grid: 'M3 3h7v7H3zM14 3h7v7h-7zM3 14h7v7H3zM14 14h7v7h-7z',
  rows: 'M3 4h18v6H3zM3 14h18v6H3z',
  copy: 'M8 8h12v12H8zM16 8V4H4v12h4',
  signout: 'M9 4H4v16h5M15 8l4 4-4 4M19 12H9',
  back: 'M15 18l-6-6 6-6',
  next: 'M9 18l6-6-6-6',
  down: 'M6 9l6 6 6-6',
  file: 'M14 3H6v18h12V7zM14 3v4h4',
  mail: 'M3 5h18v14H3zM3 6l9 7 9-7',
  indent: 'M3 4h18M9 9h12M9 14h12M3 19h18M3 9l3 2.5L3 14',
  outdent: 'M3 4h18M9 9h12M9 14h12M3 19h18M6 9l-3 2.5L6 14',
  drag: 'M9 5h.01M15 5h.01M9 12h.01M15 12h.01M9 19h.01M15 19h.01',
  eye: 'M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7zM12 9a3 3 0 1 1 0 6 3 3 0 0 1 0-6z',
  folder: 'M3 5h6l2 2h10v12H3z',
  edit: 'M4 20h4L19 9l-4-4L4 16zM14 6l4 4',
  sun: 'M12 8a4 4 0 1 1 0 8 4 4 0 0 1 0-8zM12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.28 5.28l1.42 1.42M17.3 17.3l1.42 1.42M5.28 18.72l1.42-1.42M17.3 6.7l1.42-1.42',
  clock: 'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM12 7v5l3 2',
} as const;

/** The name of a drawing in the icon set. */
export type IconName = keyof typeof ICON_PATHS;

/** Every icon name, in the set's order. */
export const iconNames = Object.keys(ICON_PATHS) as IconName[];

const SVG_NS = 'http://www.w3.org/2000/svg';

/**
 * An icon as an inline SVG, hidden from assistive technology (the control around it carries the
 * label). A name outside the set draws the note icon, so that a stale name leaves no hole.
 */
export function icon(name: IconName, size = 20): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('width', String(size));
  svg.setAttribute('height', String(size));
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', 'icon');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', Object.hasOwn(ICON_PATHS, name) ? ICON_PATHS[name] : ICON_PATHS.note);
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', 'currentColor');
  path.setAttribute('stroke-width', '2');
  path.setAttribute('stroke-linecap', 'round');
  path.setAttribute('stroke-linejoin', 'round');
  svg.append(path);
  return svg;
}
