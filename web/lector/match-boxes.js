// Where a search query shows on a page: every match of the query in the
// page's text items, as boxes in the viewport's units. No DOM: Node tests
// load it.

import { concat } from "../comun/matrices.js";
import { allMatches } from "./text-search.js";

// The page's text as one string, with where each item starts in it. Items
// that end a line are followed by a line feed, as the search reads pages.
function joinedText(items) {
  const starts = [];
  let text = "";
  for (const item of items) {
    starts.push(text.length);
    text += item.str ?? "";
    if (item.hasEOL) text += "\n";
  }
  return { text, starts };
}

// One box per run of a match inside one item: { left, top, width, height,
// angle } (angle in degrees, clockwise, for rotated text), widths shared out
// evenly among the item's characters.
function runBox(item, from, to, viewportTransform) {
  const m = concat(item.transform, viewportTransform);
  const angle = Math.atan2(m[1], m[0]);
  const fontHeight = Math.hypot(m[2], m[3]);
  const scale = Math.hypot(viewportTransform[0], viewportTransform[1]) || 1;
  const length = item.str.length || 1;
  const fullWidth = (item.width ?? 0) * scale;
  const start = (fullWidth * from) / length;
  const width = (fullWidth * (to - from)) / length;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  // The box hangs from the baseline: most of a line's height is above it.
  const ascent = fontHeight * 0.8;
  return {
    left: m[4] + start * cos + ascent * sin,
    top: m[5] + start * sin - ascent * cos,
    width,
    height: fontHeight,
    angle: (angle * 180) / Math.PI,
  };
}

// [[box …] per match] of `query` in a page's text content, in reading order.
export function matchBoxes(query, items, viewportTransform) {
  const { text, starts } = joinedText(items);
  const matches = allMatches(query, text);
  const boxes = [];
  let itemAt = 0;
  for (const { start, end } of matches) {
    const runs = [];
    while (itemAt + 1 < items.length && starts[itemAt + 1] <= start) itemAt += 1;
    for (let i = itemAt; i < items.length && starts[i] < end; i += 1) {
      const itemEnd = starts[i] + (items[i].str ?? "").length;
      const from = Math.max(start, starts[i]) - starts[i];
      const to = Math.min(end, itemEnd) - starts[i];
      if (to > from) runs.push(runBox(items[i], from, to, viewportTransform));
    }
    if (runs.length > 0) boxes.push(runs);
  }
  return boxes;
}
