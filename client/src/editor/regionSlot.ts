/**
 * An element of the panel drawn by a region (panelRegions): drawn again only when what the
 * region shows, its signature, has changed, so the refreshes at every keystroke and every move
 * of a caret leave the page alone.
 */
import { clear, type Child } from '../ui/el';
import type { Region } from './panelRegions';

export function regionSlot(element: HTMLElement): (region: Region) => void {
  let drawn: string | undefined;
  return (region) => {
    const signature = JSON.stringify(region.signature);
    if (drawn === signature) return;
    drawn = signature;
    clear(element, region.build() as Child);
  };
}
