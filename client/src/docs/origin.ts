/**
 * Transaction origin of content that did not come from this device's user: stored states
 * loaded into a document and updates from the notes service. Every other origin is local work.
 */
export const REMOTE_ORIGIN = 'remote';
