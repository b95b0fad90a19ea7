import { confirmBox, promptBox } from './boxes';
import { dialog } from './dialog';
import { clear, el } from './el';
import { iconBtn } from './iconBtn';
import { icon } from './icons';
import { initials } from './initials';
import { closeMenu, menu } from './menu';
import { toast } from './toast';
import { when } from './formatDate';

/** The twelve operations every view and on-demand dialog builds with, as one object. */
export const uiKit = {
  el,
  clear,
  icon,
  iconBtn,
  toast,
  dialog,
  confirmBox,
  promptBox,
  menu,
  closeMenu,
  when,
  initials,
} as const;
