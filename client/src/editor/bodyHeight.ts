/**
 * The editor body's height for its size containment (editor.css): the body is as high as what
 * it holds, up to the card's maximum, as if it were not contained. Heights beyond the viewport
 * all make the same card, so typing that lengthens a long note changes nothing outside the body.
 */
export function followBodyHeight(body: HTMLElement, content: Element): () => void {
  let contentHeight = 0;
  const apply = (): void => {
    const height = `${Math.min(contentHeight, window.innerHeight)}px`;
    // On the body itself, not through an inherited custom property, which would restyle all
    // the text inside at every change of height.
    if (body.style.containIntrinsicHeight !== height) body.style.containIntrinsicHeight = height;
  };
  const observer = new ResizeObserver((entries) => {
    const size = entries.at(-1)?.borderBoxSize[0];
    if (!size) return;
    contentHeight = Math.ceil(size.blockSize);
    apply();
  });
  observer.observe(content);
  window.addEventListener('resize', apply);
  return () => {
    observer.disconnect();
    window.removeEventListener('resize', apply);
  };
}
