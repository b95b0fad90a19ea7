/**
 * Evernote's checkboxes made into the editor's task items: en-todo marks, which begin a line
 * each, and lists styled as checklists. Every step walks the note once, so a note of thousands
 * of checkboxes, all on one line or each on its own, costs in proportion to its length.
 */
import { appendAll, firstContent } from './enmlNodes';

/** Elements that make a line of their own, which a checkbox inside them turns into a task. */
const LINES = new Set(['DIV', 'P', 'LI', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);
/** Elements whose lines are their own: a checkbox inside one never turns anything outside it. */
const CONTAINERS = new Set(['TD', 'TH', 'BLOCKQUOTE']);
/** What a list keeps of its own attributes when it becomes a task list (numbers it cannot). */
const NUMBERING = new Set(['start', 'type', 'reversed']);

interface Part {
  checked: boolean;
  content: DocumentFragment;
}

/**
 * Each line of en-todo checkboxes becomes task items: one item per checkbox, holding what
 * follows it up to the next checkbox, joining a task list just before the line. A line that is
 * a list item's first line makes that list item the task.
 */
export function checkboxLines(doc: Document, root: Element): void {
  const done = new Set<Element>();
  for (const todo of Array.from(root.querySelectorAll('en-todo'))) {
    if (done.has(todo)) continue;
    const line = lineOf(todo, root) ?? lineAround(doc, todo);
    const boxes = Array.from(line.querySelectorAll('en-todo')).filter(
      (box) => box === todo || lineOf(box, root) === line,
    );
    for (const box of boxes) done.add(box);
    placeTasks(doc, root, line, splitAtBoxes(doc, line, boxes));
  }
}

/**
 * Lists that Evernote styles as checklists, bulleted or numbered: their items become task
 * items, ticked by their own style.
 */
export function styledChecklists(doc: Document, root: Element): void {
  for (const list of Array.from(root.querySelectorAll('ul, ol'))) {
    if (!/--en-todo\s*:\s*true/i.test(list.getAttribute('style') ?? '')) continue;
    for (const item of Array.from(list.children)) {
      const checked = /--en-checked\s*:\s*true/i.test(item.getAttribute('style') ?? '');
      markTask(item, checked);
      // Lines written as divs become paragraphs later, and a nested list must stay the item's
      // first content to join the item before it; only bare text gets a paragraph here.
      if (!item.querySelector('p, div, ul, ol, table, blockquote, pre, h1, h2, h3')) {
        const paragraph = doc.createElement('p');
        appendAll(paragraph, Array.from(item.childNodes));
        item.append(paragraph);
      }
    }
  }
}

/**
 * Lists holding task items become task lists. A list that mixes them with plain items is cut
 * into runs of each kind, a numbered run starting at its first item's number.
 */
export function taskListsOfTasks(doc: Document, root: Element): void {
  for (const list of Array.from(root.querySelectorAll('ul, ol'))) {
    if (list.getAttribute('data-type') === 'taskList') continue;
    const items = Array.from(list.children).filter((child) => child.nodeName === 'LI');
    const tasks = items.filter(isTask).length;
    if (tasks === 0) continue;
    if (tasks === items.length) {
      asTaskList(doc, list);
      continue;
    }
    const first = Number(list.getAttribute('start') ?? '1');
    let run: Element | undefined;
    let number = Number.isFinite(first) ? first : 1;
    for (const child of Array.from(list.children)) {
      const task = child.nodeName === 'LI' ? isTask(child) : run !== undefined && isTaskList(run);
      if (!run || task !== isTaskList(run)) {
        run = task ? taskList(doc, list) : (list.cloneNode(false) as Element);
        if (!task && list.nodeName === 'OL' && number !== 1)
          run.setAttribute('start', String(number));
        list.before(run);
      }
      run.append(child);
      if (child.nodeName === 'LI') number += 1;
    }
    list.remove();
  }
}

/** The line a checkbox begins: its closest line element, else the inline element it sits in. */
function lineOf(todo: Element, root: Element): Element | undefined {
  const parent = todo.parentElement;
  for (let node = parent; node && node !== root; node = node.parentElement) {
    if (CONTAINERS.has(node.nodeName)) return node === parent ? undefined : (parent ?? undefined);
    if (LINES.has(node.nodeName)) return node;
  }
  return parent !== null && parent !== root ? parent : undefined;
}

/**
 * A checkbox written straight into the note or a cell, outside any line: its line is the
 * checkbox and what follows it up to the next checkbox, line break or block, gathered into a
 * div in place.
 */
function lineAround(doc: Document, todo: Element): Element {
  const line = doc.createElement('div');
  todo.before(line);
  let node: ChildNode | null = todo;
  while (node) {
    const next: ChildNode | null = node.nextSibling;
    line.append(node);
    node = next;
    if (!node || isLineEnd(node)) break;
  }
  if (node?.nodeName === 'BR') node.remove();
  return line;
}

function isLineEnd(node: ChildNode): boolean {
  if (node.nodeType !== 1) return false;
  return /^(EN-TODO|BR|DIV|P|UL|OL|LI|TABLE|H[1-6]|BLOCKQUOTE|PRE|HR)$/.test(node.nodeName);
}

/**
 * The line's content cut before each of its checkboxes, from the end so that each cut moves
 * only its own part; the first part also holds what comes before the first checkbox.
 */
function splitAtBoxes(doc: Document, line: Element, boxes: Element[]): Part[] {
  const parts: Part[] = [];
  for (let k = boxes.length - 1; k >= 0; k--) {
    const box = boxes[k]!;
    const checked = box.getAttribute('checked') === 'true';
    const content = cutFrom(doc, line, k === 0 ? line.firstChild : box);
    box.remove();
    dropEndingBreak(content);
    parts.push({ checked, content });
  }
  return parts.reverse();
}

/**
 * Moves out what follows `start` (itself included) to the end of `line`. Elements between the
 * two are split: their later part goes out as a shallow copy, so a checkbox inside bold text
 * takes its bold along.
 */
function cutFrom(doc: Document, line: Element, start: ChildNode | null): DocumentFragment {
  const content = doc.createDocumentFragment();
  let piece: ChildNode[] = start ? siblingsFrom(start) : [];
  let parent = start?.parentNode;
  while (parent && parent !== line) {
    const copy = parent.cloneNode(false) as Element;
    appendAll(copy, piece);
    piece = [copy, ...siblingsFrom(parent.nextSibling)];
    parent = parent.parentNode;
  }
  appendAll(content, piece);
  return content;
}

/** A line break that ends a checkbox's text only ended its line, which the item now does. */
function dropEndingBreak(content: DocumentFragment): void {
  let node = content.lastChild;
  while (node) {
    if (node.nodeType === 3 && (node.textContent ?? '').trim() === '') node = node.previousSibling;
    else if (node.nodeName === 'BR') return node.remove();
    else if (node.nodeType === 1 && !isLineEnd(node)) node = node.lastChild;
    else return;
  }
}

function siblingsFrom(node: ChildNode | null): ChildNode[] {
  const siblings: ChildNode[] = [];
  for (let at = node; at; at = at.nextSibling) siblings.push(at);
  return siblings;
}

function placeTasks(doc: Document, root: Element, line: Element, parts: Part[]): void {
  const host = listItemOf(line, root);
  if (host) {
    // The list item stays the last task, keeping what follows the line (a nested list, say).
    const last = parts.pop()!;
    for (const part of parts) host.before(taskItem(doc, part));
    markTask(host, last.checked);
    const paragraph = paragraphOf(doc, last.content);
    if (line === host) host.prepend(paragraph);
    else line.replaceWith(paragraph);
    return;
  }
  const items = parts.map((part) => taskItem(doc, part));
  const before = line.previousElementSibling;
  if (before && isTaskList(before)) {
    appendAll(before, items);
    line.remove();
  } else {
    const list = taskList(doc);
    appendAll(list, items);
    line.replaceWith(list);
  }
}

/** The list item whose first line `line` is, wrapped in divs or not, or the item itself. */
function listItemOf(line: Element, root: Element): Element | undefined {
  if (line.nodeName === 'LI') return line;
  let node = line;
  let parent = node.parentElement;
  while (parent && parent !== root && firstContent(parent) === node) {
    if (parent.nodeName === 'LI') return parent;
    if (parent.nodeName !== 'DIV') return undefined;
    node = parent;
    parent = node.parentElement;
  }
  return undefined;
}

function taskItem(doc: Document, part: Part): Element {
  const item = doc.createElement('li');
  markTask(item, part.checked);
  item.append(paragraphOf(doc, part.content));
  return item;
}

function paragraphOf(doc: Document, content: DocumentFragment): Element {
  const paragraph = doc.createElement('p');
  paragraph.append(content);
  return paragraph;
}

function markTask(item: Element, checked: boolean): void {
  item.setAttribute('data-type', 'taskItem');
  item.setAttribute('data-checked', checked ? 'true' : 'false');
}

function isTask(item: Element): boolean {
  return item.getAttribute('data-type') === 'taskItem';
}

function isTaskList(list: Element): boolean {
  return list.nodeName === 'UL' && list.getAttribute('data-type') === 'taskList';
}

/** A new task list, with the attributes of `like` that a task list can keep. */
function taskList(doc: Document, like?: Element): Element {
  const list = doc.createElement('ul');
  for (const attribute of like ? Array.from(like.attributes) : []) {
    if (!NUMBERING.has(attribute.name)) list.setAttribute(attribute.name, attribute.value);
  }
  list.setAttribute('data-type', 'taskList');
  return list;
}

/** The editor reads task lists only as bulleted lists, so a numbered one becomes one. */
function asTaskList(doc: Document, list: Element): void {
  if (list.nodeName === 'UL') {
    list.setAttribute('data-type', 'taskList');
    return;
  }
  const replacement = taskList(doc, list);
  appendAll(replacement, Array.from(list.childNodes));
  list.replaceWith(replacement);
}
