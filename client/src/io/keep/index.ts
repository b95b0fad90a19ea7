export { importKeep } from './importKeep';
export {
  archiveView,
  keepPath,
  noteFiles,
  ArchiveRefused,
  MAX_RATIO,
  MAX_UNPACKED_BYTES,
} from './archiveView';
export { colourOf, keepTime, isKeepNote } from './keepNote';
