// Scrolls the library's main list and watches the cards in view: a card seen again at another
// place in its block, or in another column, has moved under the person's eyes. Read as text and
// evaluated in the page by the grid test (client/e2e/grid.test.mjs), the benchmark in Chromium
// (list.browser.mjs) and the one in the desktop program (bench/desktop/grid.py):
//   <this file's text>; window.__gridSteadiness(way)
//     -> Promise of { moved: [{ id, from, to }], looks, frames: [ms between frames] }
// Ways: "steps" (60 % of the view at a time to the bottom and back, as a keyboard's page keys),
// "jump" (to the middle at once, as a drag of the scroll bar, then steps up from there; again,
// then steps down) and "fling" (a wheel's fling: big strides that shrink, down and back up).
window.__gridSteadiness = async (way) => {
  const main = document.querySelector('.main');
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const frames = [];
  let last = 0;
  let counting = true;
  const tick = (now) => {
    if (last > 0) frames.push(now - last);
    last = now;
    if (counting) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);

  const seen = new Map();
  const moved = [];
  let looks = 0;
  // The cards in view, found at points 48 px apart across and 40 px down the view (no card is
  // narrower or lower): looking at every card of a long list costs more than the scrolling.
  const inView = () => {
    const view = main.getBoundingClientRect();
    const found = new Set();
    for (let y = view.top + 2; y < view.bottom; y += 40) {
      for (let x = view.left + 2; x < view.right; x += 48) {
        const card = document.elementFromPoint(x, y)?.closest('.main .card');
        if (card) found.add(card);
      }
    }
    return found;
  };
  const look = () => {
    looks += 1;
    for (const card of inView()) {
      const box = card.getBoundingClientRect();
      const block = card.closest('.cards').getBoundingClientRect();
      const at = `${Math.round(box.left - block.left)},${Math.round(box.top - block.top)}`;
      const id = card.dataset.id;
      const before = seen.get(id);
      if (before !== undefined && before !== at) moved.push({ id, from: before, to: at });
      seen.set(id, at);
    }
  };
  // A step is looked at over a few frames: what fills in after the scroll shows there.
  const settle = async () => {
    for (let i = 0; i < 3; i++) {
      await frame();
      look();
    }
  };
  const atBottom = () => main.scrollTop + main.clientHeight >= main.scrollHeight - 2;
  const down = async (stride) => {
    for (let i = 0; i < 2000 && !atBottom(); i++) {
      main.scrollTop += stride();
      await settle();
    }
  };
  const up = async (stride) => {
    for (let i = 0; i < 2000 && main.scrollTop > 0; i++) {
      main.scrollTop -= stride();
      await settle();
    }
  };
  const step = () => Math.round(main.clientHeight * 0.6);

  main.scrollTop = 0;
  await settle();
  if (way === 'jump') {
    main.scrollTop = Math.round(main.scrollHeight / 2);
    await settle();
    await up(step);
    main.scrollTop = Math.round(main.scrollHeight / 2);
    await settle();
    await down(step);
  } else if (way === 'fling') {
    for (const direction of [1, -1]) {
      // Strides of several views that shrink as a fling slows, one a frame, looked at each
      // frame, until the fling has spent itself (some eighty views) or meets an end.
      for (let stride = main.clientHeight * 4; stride > 20; stride *= 0.95) {
        if (direction > 0 ? atBottom() : main.scrollTop <= 0) break;
        main.scrollTop += direction * stride;
        await frame();
        look();
      }
      await settle();
    }
  } else {
    await down(step);
    await up(step);
  }
  counting = false;
  return { moved, looks, frames };
};
