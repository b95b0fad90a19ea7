import type { Extensions } from '@tiptap/core';
import Highlight from '@tiptap/extension-highlight';
import { TaskList } from '@tiptap/extension-list';
import { TableKit } from '@tiptap/extension-table';
import StarterKit from '@tiptap/starter-kit';
import { Attachment } from './attachmentNode';
import { NoteTaskItem } from './taskItem';

/**
 * A fresh list of the rich-text extensions, the one source of the schema for the live editors
 * and the HTML converters. Undo is off here because the collaboration binding brings its own.
 */
export function editorExtensions(): Extensions {
  return [
    StarterKit.configure({
      undoRedo: false,
      link: {
        openOnClick: false,
        autolink: true,
        defaultProtocol: 'https',
        // Another client may store any value as the address; the library's own check fails on
        // one that is not a text, which would stop the note from being drawn or exported.
        isAllowedUri: (url, context) => typeof url === 'string' && context.defaultValidate(url),
        HTMLAttributes: { rel: 'noopener noreferrer nofollow', target: '_blank' },
      },
      heading: { levels: [1, 2, 3] },
      dropcursor: { color: '#266BD9', width: 2 },
    }),
    Highlight.configure({ multicolor: false }),
    TaskList,
    NoteTaskItem.configure({ nested: true }),
    TableKit.configure({ table: { resizable: false } }),
    Attachment,
  ];
}
