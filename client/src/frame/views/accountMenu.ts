import { currentUser } from '../../model/user';
import { el } from '../../ui/el';
import { initials } from '../../ui/initials';
import { menu } from '../../ui/menu';

/** The signed-in user's button and its menu. */
export function accountButton(openSettings: () => void, signOut: () => void): HTMLButtonElement {
  const { name, email } = currentUser;
  const button: HTMLButtonElement = el(
    'button',
    {
      type: 'button',
      class: 'avatar',
      title: name || email,
      'aria-label': 'Your account',
      onclick: () =>
        menu(button, [
          // Only says who is signed in; choosing it just closes the menu.
          { label: email || name, icon: 'people', run: () => undefined },
          '-',
          { label: 'Settings, import and export', icon: 'settings', run: openSettings },
          { label: 'Sign out', icon: 'signout', run: signOut },
        ]),
    },
    initials(name, email),
  );
  return button;
}
