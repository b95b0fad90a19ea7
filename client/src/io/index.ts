export * from './formats';
export { exportNotes, safeName } from './export';
export type { ExportMode } from './export';
export type { ImportResult, ImportProgress } from './importResult';
export { loadEnexImporter, loadKeepImporter } from './importers';
