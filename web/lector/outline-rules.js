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

export { displayTitle, outlineTree, UNTITLED };
