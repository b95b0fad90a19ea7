// What can be asserted of the gallery note (gallery.mjs) open in the editor: each task item's
// box on its text's first line, ticked text muted and struck through, the code block scrolling
// inside its panel, the table inside the body, and another member's caret label inside the
// body's view. Read as text and evaluated in the page by the look tests in Chromium
// (looks.test.mjs) and in the desktop program (tests/desktop-e2e/test_looks.py):
//   <this file's text>; window.__galleryFaults() -> [fault, ...]
window.__galleryFaults = () => {
  const faults = [];
  const prose = document.querySelector('.editor-panel .ProseMirror');
  const body = document.querySelector('.editor-panel .ed-body');
  const muted = getComputedStyle(document.body).getPropertyValue('--muted').trim();
  const colour = (value) => {
    const probe = document.createElement('span');
    probe.style.color = value;
    document.body.append(probe);
    const seen = getComputedStyle(probe).color;
    probe.remove();
    return seen;
  };
  const items = [...prose.querySelectorAll('li[data-type="taskItem"]')];
  if (items.length !== 5) faults.push(`${items.length} task items, not 5`);
  for (const li of items) {
    const box = li.querySelector(':scope > label input').getBoundingClientRect();
    const words = li.querySelector(':scope > div > p').firstChild;
    const range = document.createRange();
    range.setStart(words, 0);
    range.setEnd(words, 1);
    const first = range.getBoundingClientRect();
    const middle = (box.top + box.bottom) / 2;
    const name = words.textContent;
    if (middle < first.top || middle > first.bottom) faults.push(`box off the first line: ${name}`);
    if (box.right > first.left) faults.push(`box not before the text: ${name}`);
    if (Math.round(box.width) !== 16) faults.push(`box ${box.width} px wide: ${name}`);
    // The line is drawn by the item's text block; its colour is what the text inherits.
    const look = getComputedStyle(li.querySelector(':scope > div'));
    const struck = look.textDecorationLine.includes('line-through');
    const ticked = li.dataset.checked === 'true';
    if (struck !== ticked)
      faults.push(`${ticked ? 'ticked' : 'open'} and ${struck ? '' : 'not '}struck: ${name}`);
    if (ticked && look.color !== colour(muted)) faults.push(`ticked but not muted: ${name}`);
  }
  if (
    prose.querySelector('ul[data-type="taskList"]') &&
    getComputedStyle(prose.querySelector('ul[data-type="taskList"] > li')).listStyleType !== 'none'
  )
    faults.push('task items have bullets');
  const code = prose.querySelector('pre');
  if (!(code.scrollWidth > code.clientWidth))
    faults.push('the code block does not scroll sideways');
  if (prose.scrollWidth > prose.clientWidth + 1) faults.push('the body is wider than its view');
  const edges = prose.getBoundingClientRect();
  const table = prose.querySelector('table').getBoundingClientRect();
  if (table.left < edges.left - 1 || table.right > edges.right + 1)
    faults.push('the table leaves the body');
  const label = document.querySelector('.editor-panel .collaboration-carets__label');
  if (!label) faults.push('no caret label');
  else {
    const at = label.getBoundingClientRect();
    const view = body.getBoundingClientRect();
    if (at.height === 0 || at.top < view.top || at.bottom > view.bottom)
      faults.push(`the caret label is cut off (${at.top} above ${view.top})`);
  }
  return faults;
};
