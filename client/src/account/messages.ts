/** Texts a failed sign-in shows the user. */
export const CANCELLED = 'Sign-in was cancelled.';
export const MISMATCH = "The sign-in didn't match. Please try again.";
export const DID_NOT_WORK = "Sign-in didn't work. Please try again.";
