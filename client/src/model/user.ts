import type { Role } from './records';

/** The signed-in account; empty until boot sets it. */
export interface CurrentUser {
  sub: string;
  name: string;
  email: string;
  email_verified: boolean;
}

/** Live binding: importers always see the user that boot set last. */
export let currentUser: CurrentUser = { sub: '', name: '', email: '', email_verified: false };

export function setCurrentUser(user: CurrentUser): void {
  currentUser = {
    sub: user.sub,
    name: user.name,
    email: user.email,
    email_verified: user.email_verified,
  };
}

/** Owners and editors may change a note or notebook; viewers may not. */
export function canEdit(record: { role: Role | string }): boolean {
  return record.role !== 'viewer';
}
