/** Room kept between a menu and the viewport's edges, and between a menu and its anchor. */
const EDGE = 8;
const GAP = 4;

export interface Size {
  width: number;
  height: number;
}

/** The anchor's edges that matter, in viewport pixels (a DOMRect will do). */
export interface AnchorEdges {
  left: number;
  top: number;
  bottom: number;
}

/**
 * Where a fixed menu goes: under the anchor, left-aligned with it, shifted left to keep off the
 * right edge; above the anchor when it would run past the bottom; never closer than 8 px to the
 * left or top edge.
 */
export function menuPosition(
  anchor: AnchorEdges,
  menu: Size,
  viewport: Size,
): { left: number; top: number } {
  const left = Math.min(anchor.left, viewport.width - menu.width - EDGE);
  let top = anchor.bottom + GAP;
  if (top + menu.height > viewport.height - EDGE) {
    top = Math.max(EDGE, anchor.top - menu.height - GAP);
  }
  return { left: Math.max(EDGE, left), top };
}
