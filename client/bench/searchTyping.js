// Typing into the library's search box, one letter at a time, word after word, then deleting
// the word again; each keystroke's redraw is timed. The input handler redraws synchronously,
// so the time of dispatching the input event is the time to the list redrawn. Read as text and
// evaluated in the page by the benchmarks in Chromium (list.browser.mjs) and in the desktop
// program (bench/desktop/cached_start.py), so both measure the same keystrokes:
//   <this file's text>; window.__searchTyping(words)
//     -> { keystrokes: [{ drawn, laidOut }], unchanged, unchangedSearch }
window.__searchTyping = (words) => {
  const input = document.querySelector('input.search');
  const main = document.querySelector('.main');
  const type = (value) => {
    input.value = value;
    const start = performance.now();
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const drawn = performance.now() - start;
    void main.scrollHeight;
    return { drawn, laidOut: performance.now() - start };
  };
  const keystrokes = [];
  for (const word of words) {
    for (let i = 1; i <= word.length; i++) keystrokes.push(type(word.slice(0, i)));
    for (let i = word.length - 1; i >= 0; i--) keystrokes.push(type(word.slice(0, i)));
  }
  const unchanged = [];
  type('');
  for (let i = 0; i < 30; i++) unchanged.push(type('').drawn);
  type(words[0]);
  const unchangedSearch = [];
  for (let i = 0; i < 30; i++) unchangedSearch.push(type(words[0]).drawn);
  type('');
  return { keystrokes, unchanged, unchangedSearch };
};
