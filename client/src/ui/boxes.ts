import { el } from './el';
import { dialog } from './dialog';

/**
 * Asks a yes-or-no question. Answers true only when the confirming button closed the dialog;
 * focus starts on "Cancel", so an Enter pressed at once answers false.
 */
export function confirmBox(text: string, label = 'OK', danger = false): Promise<boolean> {
  return new Promise((resolve) => {
    let answer = false;
    const { close } = dialog({
      body: el('p', null, text),
      actions: [
        el('button', { type: 'button', class: 'btn ghost', onclick: () => close() }, 'Cancel'),
        el(
          'button',
          {
            type: 'button',
            class: danger ? 'btn danger' : 'btn',
            onclick: () => {
              answer = true;
              close();
            },
          },
          label,
        ),
      ],
      onClose: () => resolve(answer),
    });
  });
}

/** Delay before the field takes focus, so that the dialog has been shown and laid out. */
const FOCUS_DELAY_MS = 30;

/**
 * Asks for one line of text. Completes with the text, trimmed (possibly empty), when the form is
 * submitted or the confirming button pressed; with null when the dialog is closed otherwise.
 */
export function promptBox(
  title: string,
  initial = '',
  label = 'Save',
  placeholder = '',
): Promise<string | null> {
  return new Promise((resolve) => {
    let answer: string | null = null;
    const input = el('input', {
      class: 'input',
      value: initial,
      placeholder: placeholder || null,
      'aria-label': title,
    });
    const accept = (): void => {
      answer = input.value.trim();
      close();
    };
    const form = el(
      'form',
      {
        onsubmit: (event: SubmitEvent) => {
          event.preventDefault();
          accept();
        },
      },
      input,
    );
    const { close } = dialog({
      title,
      body: form,
      actions: [
        el('button', { type: 'button', class: 'btn ghost', onclick: () => close() }, 'Cancel'),
        el('button', { type: 'button', class: 'btn', onclick: accept }, label),
      ],
      onClose: () => resolve(answer),
    });
    setTimeout(() => {
      if (!input.isConnected) return;
      input.focus();
      input.select();
    }, FOCUS_DELAY_MS);
  });
}
