import type { User } from './users.ts';

export function escapeHtml(text: string): string {
  return text.replace(
    /[&<>"']/g,
    (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!,
  );
}

export interface AccountPage {
  /** Where both forms post. */
  action: string;
  /** Values carried through the forms unchanged (the authorisation request, the return path). */
  hidden: Record<string, string>;
  users: User[];
  creating: boolean;
  cancellable: boolean;
  error?: string;
}

const STYLE = `
body{font:16px/1.4 system-ui,sans-serif;margin:0;background:#f4f4f1;color:#1d1d1b}
main{max-width:380px;margin:40px auto;padding:24px;background:#fff;border-radius:12px;box-shadow:0 1px 4px #0002}
h1{font-size:22px;margin:0 0 4px}p{margin:0 0 16px;color:#555}
button{font:inherit;cursor:pointer}
.user{display:block;width:100%;text-align:left;padding:10px 12px;margin:0 0 8px;border:1px solid #ccc;border-radius:8px;background:#fff}
.user small{display:block;color:#666}
label{display:block;margin:0 0 10px}input{display:block;width:100%;box-sizing:border-box;font:inherit;padding:8px;margin-top:4px;border:1px solid #bbb;border-radius:6px}
.primary{padding:10px 16px;border:0;border-radius:8px;background:#f5b400;color:#1d1d1b;font-weight:600}
.ghost{padding:10px 16px;border:0;background:none;color:#555}
.error{color:#b00020}hr{border:0;border-top:1px solid #ddd;margin:20px 0}
`;

function hiddenInputs(hidden: Record<string, string>): string {
  return Object.entries(hidden)
    .map(([k, v]) => `<input type="hidden" name="${escapeHtml(k)}" value="${escapeHtml(v)}">`)
    .join('');
}

/** The development account page: pick a known account or type one (made when new). */
export function accountPage(page: AccountPage): string {
  const hidden = hiddenInputs(page.hidden);
  const action = escapeHtml(page.action);
  const heading = page.creating ? 'Create a Marlix ID' : 'Sign in with Marlix ID';
  const chooser = page.users
    .map(
      (u) =>
        `<button class="user" name="user" value="${escapeHtml(u.sub)}">${escapeHtml(u.name)}<small>${escapeHtml(u.email)}</small></button>`,
    )
    .join('');
  const pick = `<form method="post" action="${action}">${hidden}${chooser}${
    page.cancellable ? '<button class="ghost" name="cancel" value="1">Cancel</button>' : ''
  }</form>`;
  const type = `<form method="post" action="${action}">${hidden}
<label>Name<input name="name" autocomplete="name"></label>
<label>Email address<input name="email" type="email" required autocomplete="email"></label>
<button class="primary">${page.creating ? 'Create and continue' : 'Continue'}</button></form>`;
  const error = page.error ? `<p class="error" role="alert">${escapeHtml(page.error)}</p>` : '';
  const body = page.creating
    ? `${type}<hr><p>Or use an account you already have:</p>${pick}`
    : `${pick}<hr><p>Or type any account (it is made if it is new):</p>${type}`;
  return `<!doctype html><html lang="en-GB"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1"><title>${heading}</title><style>${STYLE}</style></head>
<body><main><h1>${heading}</h1><p>Development account service: no passwords.</p>${error}${body}</main></body></html>`;
}

export function messagePage(heading: string, text: string): string {
  return `<!doctype html><html lang="en-GB"><head><meta charset="utf-8"><title>${escapeHtml(heading)}</title><style>${STYLE}</style></head>
<body><main><h1>${escapeHtml(heading)}</h1><p>${escapeHtml(text)}</p></main></body></html>`;
}
