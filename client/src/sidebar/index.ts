export { drawSidebar } from './drawSidebar';
export { sideLink } from './sideLink';
export { newNotebook } from './newNotebook';
export { notebookMenu, notebookEntries } from './notebookMenu';
export { deleteNotebook, leaveNotebook } from './notebookOps';
export { emptyBin } from './emptyBin';
export { tagEditor, renameTag, deleteTag } from './tagEditor';
export { dropOnNotes, dropOnNotebook } from './drops';
