export * from './notesStore';
export * from './workingSet';
export type * from './fileRecord';
