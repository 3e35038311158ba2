// Building a new PDF from pages of others while keeping what makes a manual
// usable: bookmarks, links and page labels. The merge, extract and organise
// tools copy pages through `startAssembly`; the compressor, whose pages are
// new, carries the structure over with `carryStructure`.

import { copyPagesAlone, outputDestination } from "./page-copying.js";
import { labelAt, readStructure } from "./structure-reading.js";
import { writeOutline, writePageLabels } from "./structure-writing.js";

// Source outline items as output items. `destOf(target)` gives an item's
// output destination or null when its page is gone; `actionOf` carries any
// other action. An item whose page is gone is dropped, unless entries under
// it stay: it then heads them without a destination.
function mapOutline(items, destOf, actionOf) {
  const mapped = [];
  // Pre-order, so that every item's descendants follow it.
  const order = [];
  const pending = items.map((item) => ({ item, parent: null, into: mapped })).reverse();
  while (pending.length > 0) {
    const { item, parent, into } = pending.pop();
    const dest = item.target ? destOf(item.target) : null;
    const action = !dest && item.action ? actionOf(item.action) : null;
    const out = { title: item.title, color: item.color, flags: item.flags, dest, action, open: item.open, children: [] };
    order.push({ item, out, parent, into });
    for (let at = item.children.length - 1; at >= 0; at -= 1) pending.push({ item: item.children[at], parent: out, into: out.children });
  }
  const kept = new Set();
  const keptChildren = new Map();
  for (let at = order.length - 1; at >= 0; at -= 1) {
    const { item, out, parent } = order[at];
    // A lone entry that never had a page (a heading, a broken link) stays as it was.
    const stays = out.dest || out.action || keptChildren.has(out) || (!item.target && item.children.length === 0);
    if (!stays) continue;
    kept.add(out);
    if (parent) keptChildren.set(parent, true);
  }
  for (const { out, into } of order) if (kept.has(out)) into.push(out);
  return mapped;
}

function readableTitle(text) {
  return globalThis.PDFLib.PDFHexString.fromText(text);
}

// Starts a new document's pages: `add` copies pages of one source at a time
// (so only one source need be in memory), `finish` writes the outline and
// page labels of all of them. With `outlineByFile`, each source's bookmarks
// go under one entry named after it.
export function startAssembly(output, { outlineByFile = false } = {}) {
  const outline = [];
  const labels = [];
  let labelled = false;

  return {
    // Appends copies of the pages at `indices` of `source` and returns them.
    add(source, indices, { name = "" } = {}) {
      const structure = readStructure(source);
      const { pages, outputRefOf, copier } = copyPagesAlone(output, source, indices, structure);
      for (const page of pages) output.addPage(page);
      const destOf = (target) => outputDestination(output, outputRefOf, target);
      const items = mapOutline(structure.outline, destOf, (action) => copier.copy(action));
      if (outlineByFile && pages.length > 0) {
        outline.push({
          title: readableTitle(name),
          color: null,
          flags: null,
          dest: output.context.obj([pages[0].ref, "XYZ", null, null, null]),
          action: null,
          open: false,
          children: items,
        });
      } else {
        outline.push(...items);
      }
      if (structure.labels) labelled = true;
      for (const index of indices) labels.push(labelAt(structure.labels, index));
      return pages;
    },
    finish() {
      writeOutline(output, outline);
      if (labelled) writePageLabels(output, labels);
    },
  };
}

// For a copy whose pages were made anew, one per source page and in the same
// order (`outputPages`): the source's bookmarks and page labels.
// `viewOf(pageIndex, view)` moves a destination's view onto the new page.
export function carryStructure(output, source, outputPages, viewOf = (pageIndex, view) => view) {
  const structure = readStructure(source);
  const destOf = (target) => {
    const page = outputPages[target.pageIndex];
    return page ? output.context.obj([page.ref, ...viewOf(target.pageIndex, target.view)]) : null;
  };
  writeOutline(output, mapOutline(structure.outline, destOf, () => null));
  if (structure.labels) writePageLabels(output, outputPages.map((page, index) => labelAt(structure.labels, index)));
}
