// The document's bookmarks as the index shows them, kept free of the DOM so
// Node can test it. PDF.js hands the outline over as nested `items`; a
// damaged file may nest them as deep as it likes or reach one item twice,
// so the walk keeps its own stack and remembers what it has taken.

const UNTITLED = "(sin título)";

// Control characters (line breaks among them) and every other kind of space,
// so a title reads as one line of words.
const BREAKS_AND_SPACES = /[\s\u0000-\u001F\u007F-\u009F]+/g;

// A bookmark's title as one line of text; an empty one gets a stand-in the
// user can still see and pick.
function displayTitle(title) {
  const text = typeof title === "string" ? title.replace(BREAKS_AND_SPACES, " ").trim() : "";
  return text === "" ? UNTITLED : text;
}

// PDF.js `getOutline()` items (or null) → [{ title, dest, open, children }]
// in the document's order. `dest` is the item's destination as PDF.js gives
// it (a name or an explicit array), null without one; `open` is the PDF's
// wish to show the children at first (a positive /Count).
function outlineTree(items) {
  const seen = new Set();
  const roots = [];
  const stack = [{ items: listOf(items), at: 0, into: roots }];
  while (stack.length > 0) {
    const level = stack[stack.length - 1];
    if (level.at >= level.items.length) {
      stack.pop();
      continue;
    }
    const item = level.items[level.at];
    level.at += 1;
    // The first place an item is reached in reading order is where it stays.
    if (item === null || typeof item !== "object" || seen.has(item)) continue;
    seen.add(item);
    const node = {
      title: displayTitle(item.title),
      dest: item.dest ?? null,
      open: Number.isInteger(item.count) && item.count > 0,
      children: [],
    };
    level.into.push(node);
    const children = listOf(item.items);
    if (children.length > 0) stack.push({ items: children, at: 0, into: node.children });
  }
  return roots;
}

const listOf = (items) => (Array.isArray(items) ? items : []);

// A list of `length` entries is put in the page in at most two runs: its
// first `at` entries, and those from `from` to its end (`from` is `length`
// while there is no second run), with a gap between them. Each step below
// answers which entries to add, [start, end), and the runs after it; runs
// that meet become the whole list (`at` and `from` both `length`).

// The next `count` entries after the first run.
function extendHead({ length, at, from }, count) {
  const end = Math.min(at + count, from);
  return settled({ start: at, end, at: end, from }, length);
}

// The `count` entries before the second run.
function extendTail({ length, at, from }, count) {
  const start = Math.max(from - count, at);
  return settled({ start, end: from, at, from: start }, length);
}

// The last entries, without all those before them: the first run grows to
// the end when that is little more than `count` entries, else a second run
// of `count` entries is started at the end.
function reachEnd({ length, at, from }, count) {
  if (from < length || at >= length) return { start: at, end: at, at, from };
  if (length - at <= 2 * count) return extendHead({ length, at, from }, length - at);
  return { start: length - count, end: length, at, from: length - count };
}

function settled(change, length) {
  return change.at >= change.from ? { ...change, at: length, from: length } : change;
}

export { displayTitle, extendHead, extendTail, outlineTree, reachEnd, UNTITLED };
