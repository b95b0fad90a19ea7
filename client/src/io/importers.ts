/** The importers are loaded only when an import starts: each is a chunk of its own. */
export const loadEnexImporter = (): Promise<typeof import('./enex/enex')> => import('./enex/enex');
export const loadKeepImporter = (): Promise<typeof import('./keep/keep')> => import('./keep/keep');
