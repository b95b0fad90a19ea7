/**
 * Settings fixed when the client is built (never edited in code): the build passes them in
 * through Vite's `define`, from the same values the desktop shell is compiled with, so the
 * content policy, the default server and the sign-in check can never disagree.
 */
declare const __MARLIX_NOTES_ORIGIN__: string;
declare const __MARLIX_ACCOUNT_HOST__: string;
declare const __MARLIX_MAKER_DOMAIN__: string;
declare const __MARLIX_DEV_LOGIN__: boolean;
declare const __MARLIX_TAKEOUT_HOST__: string;

/** Origin of the notes service, e.g. "https://notes.marlix.uk". */
export const notesOrigin: string = __MARLIX_NOTES_ORIGIN__;
/** Host of the account service, e.g. "id.marlix.uk". */
export const accountHost: string = __MARLIX_ACCOUNT_HOST__;
/** The maker's domain, e.g. "marlix.uk". */
export const makerDomain: string = __MARLIX_MAKER_DOMAIN__;
/** Development sign-in switch; off in every release build. */
export const devLogin: boolean = __MARLIX_DEV_LOGIN__;
/** Host of the export service that makes Google Keep archives, named in the Keep import's texts. */
export const takeoutHost: string = __MARLIX_TAKEOUT_HOST__;
