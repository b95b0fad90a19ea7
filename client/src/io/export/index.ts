export { exportNotes, buildArchive } from './exportNotes';
export type { ExportMode } from './exportNotes';
export { safeName, UniquePaths } from './safeName';
