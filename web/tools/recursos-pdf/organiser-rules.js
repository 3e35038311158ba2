// The DOM-free rules of the page organiser's list: pages chosen in the range
// field, moving a set of entries, turning and removing it, the undo history,
// the grid the cards are laid out in, and which thumbnail to draw next.
//
// Entries are the organiser's output entries ({ index, angle, startAngle, … });
// a selection is a Set of them, so it follows its pages through every move.

const TEXT = {
  emptyRange: "Escribe las páginas que quieres seleccionar, por ejemplo 1-5, 8.",
  badPiece: (piece) => `«${piece}» no es un número de página ni un intervalo. Escribe, por ejemplo, 1-5, 8.`,
  noSuchPage: (number, count) => `No hay página ${number}: el PDF de salida tiene ${pages(count)}.`,
  noneSelected: "Ninguna página seleccionada.",
  selected: (count) => (count === 1 ? "1 página seleccionada." : `${count} páginas seleccionadas.`),
};

const pages = (count) => (count === 1 ? "1 página" : `${count} páginas`);

// ---- The range field --------------------------------------------------------

// "1-5, 8" → { positions: [0, 1, 2, 3, 4, 7] }: output positions counted from
// 0, ascending, each once. Pieces are separated by commas, semicolons or
// spaces; "7-3" is 3 to 7, "5-" runs to the last page and "-3" from the first.
// Anything else, or a number outside 1 to `count`, gives { error } instead.
function positionsFromRange(text, count) {
  const pieces = text
    .replace(/\s*[-–—]\s*/g, "-")
    .split(/[\s,;]+/)
    .filter(Boolean);
  if (pieces.length === 0) return { error: TEXT.emptyRange };
  const chosen = new Set();
  for (const piece of pieces) {
    const match = /^(\d*)-(\d*)$/.exec(piece) ?? /^(\d+)$/.exec(piece);
    if (!match || (match[2] === "" && match[1] === "")) return { error: TEXT.badPiece(piece) };
    const single = match.length === 2;
    const first = match[1] === "" ? 1 : Number(match[1]);
    const last = single ? first : match[2] === "" ? count : Number(match[2]);
    for (const number of [first, last]) {
      if (number < 1 || number > count) return { error: TEXT.noSuchPage(number, count) };
    }
    for (let number = Math.min(first, last); number <= Math.max(first, last); number += 1) chosen.add(number - 1);
  }
  return { positions: [...chosen].sort((a, b) => a - b) };
}

// The status of the selection beside its buttons.
function selectionSummary(count) {
  return count === 0 ? TEXT.noneSelected : TEXT.selected(count);
}

// ---- Selection --------------------------------------------------------------

// What a click on `entry` makes of the selection: a plain click chooses it
// alone (or clears it when it was the only one chosen), Ctrl adds or removes
// it, Shift chooses the run from the anchor to it. The anchor is the entry a
// later Shift+click runs from.
function clickedSelection(list, { selection, anchor }, entry, { shift = false, toggle = false } = {}) {
  if (shift && anchor && list.includes(anchor)) {
    const from = list.indexOf(anchor);
    const to = list.indexOf(entry);
    return { selection: new Set(list.slice(Math.min(from, to), Math.max(from, to) + 1)), anchor };
  }
  if (toggle) {
    const next = new Set(selection);
    if (next.has(entry)) next.delete(entry);
    else next.add(entry);
    return { selection: next, anchor: entry };
  }
  const alone = selection.size === 1 && selection.has(entry);
  return { selection: alone ? new Set() : new Set([entry]), anchor: alone ? null : entry };
}

// The entries of `chosen` in output order.
function inOrder(list, chosen) {
  return list.filter((entry) => chosen.has(entry));
}

// Which of the selection's buttons can act on `chosen` in a list of `count`.
function selectionActions(chosenCount, count) {
  return {
    turn: chosenCount > 0,
    // At least one page must stay.
    remove: chosenCount > 0 && chosenCount < count,
    move: chosenCount > 0,
  };
}

// ---- Edits ------------------------------------------------------------------

// The list with the entries of `chosen`, kept together in their order,
// placed at index `at` of the list that is left without them.
function placed(list, chosen, at) {
  const moving = inOrder(list, chosen);
  if (moving.length === 0) return list;
  const rest = list.filter((entry) => !chosen.has(entry));
  const where = Math.max(0, Math.min(at, rest.length));
  const result = [...rest.slice(0, where), ...moving, ...rest.slice(where)];
  return result.every((entry, i) => entry === list[i]) ? list : result;
}

// "Mover a la posición": the first chosen page lands at output position
// `position` (from 1), or as far as the others still fit after it.
function movedToPosition(list, chosen, position) {
  return placed(list, chosen, position - 1);
}

// A drop into gap `gap` of the list as it stands (0 is before the first
// entry, list.length after the last): chosen entries before the gap leave
// it, so the block lands where the gap was.
function movedToGap(list, chosen, gap) {
  let before = 0;
  for (let i = 0; i < gap && i < list.length; i += 1) if (chosen.has(list[i])) before += 1;
  return placed(list, chosen, gap - before);
}

// The list without the entries of `chosen`; unchanged when none would stay.
function withoutChosen(list, chosen) {
  const rest = list.filter((entry) => !chosen.has(entry));
  return rest.length === 0 || rest.length === list.length ? list : rest;
}

// ---- Undo -------------------------------------------------------------------

// What undo brings back: the order, every listed entry's angle and the
// selection, as source indexes and degrees in typed arrays, so that a
// hundred steps of a document of ten thousand pages stay a few megabytes.
function snapshotOf(list, selection) {
  return {
    order: Int32Array.from(list, (entry) => entry.index),
    angles: Int16Array.from(list, (entry) => entry.angle),
    selection: Int32Array.from(selection, (entry) => entry.index),
  };
}

// { list, selection } from a snapshot, whose angles are written back into
// the entries (those removed since included); `bySource[i]` is the entry of
// source index i.
function restoredFrom(snapshot, bySource) {
  const list = Array.from(snapshot.order, (index, at) => {
    const entry = bySource[index];
    entry.angle = snapshot.angles[at];
    return entry;
  });
  return { list, selection: new Set(Array.from(snapshot.selection, (index) => bySource[index])) };
}

// The last `limit` steps, newest last.
function createHistory(limit = 100) {
  const steps = [];
  return {
    record(step) {
      steps.push(step);
      if (steps.length > limit) steps.shift();
    },
    // The newest step, taken out; null when there is none.
    take: () => steps.pop() ?? null,
    get size() {
      return steps.length;
    },
  };
}

// ---- The grid of cards ------------------------------------------------------

// Columns at least `minWidth` wide filling `width`, rows `cardHeight` high,
// with the gaps between them; all in CSS pixels. `height` is the whole grid's.
function gridLayout({ width, minWidth, cardHeight, columnGap, rowGap, count }) {
  const columns = Math.max(1, Math.floor((width + columnGap) / (minWidth + columnGap)));
  const cardWidth = Math.max(0, (width - columnGap * (columns - 1)) / columns);
  const rows = Math.ceil(count / columns);
  return {
    count,
    columns,
    rows,
    cardWidth,
    cardHeight,
    columnGap,
    rowGap,
    pitchX: cardWidth + columnGap,
    pitchY: cardHeight + rowGap,
    height: rows === 0 ? 0 : rows * cardHeight + (rows - 1) * rowGap,
  };
}

// The whole rows that meet the band from `top` to `bottom` (pixels from the
// grid's top), at least one row while there are any.
function rowsInBand(layout, top, bottom) {
  return rowSpan(layout, Math.floor(top / layout.pitchY), Math.ceil(bottom / layout.pitchY));
}

// Rows `firstRow` to `lastRow` (excluded), kept within the grid and at least
// one row while there are any: the positions from `from` to `to` (excluded).
function rowSpan(layout, firstRow, lastRow) {
  const { rows, columns, count } = layout;
  if (rows === 0) return { from: 0, to: 0, firstRow: 0, lastRow: 0 };
  const first = Math.min(rows - 1, Math.max(0, firstRow));
  const last = Math.max(first + 1, Math.min(rows, lastRow));
  return { from: first * columns, to: Math.min(count, last * columns), firstRow: first, lastRow: last };
}

// Whether the rows of `span` still hold every row of `needed`.
function spanCovers(span, needed) {
  return span.firstRow <= needed.firstRow && span.lastRow >= needed.lastRow;
}

// Where a drop at (x, y), pixels from the grid's top left corner, goes: the
// card under the point (`position`), which half of it (`after`), and the gap
// between entries that means (0 to count). Beside the grid counts as the
// nearest card.
function dropAt(layout, x, y) {
  const { columns, rows, count, pitchX, pitchY, cardWidth, height } = layout;
  // Above the grid is before the first page, below it after the last.
  if (y < 0) return { position: 0, after: false, gap: 0 };
  if (y >= height) return { position: count - 1, after: true, gap: count };
  const row = Math.min(rows - 1, Math.max(0, Math.floor(y / pitchY)));
  const column = Math.min(columns - 1, Math.max(0, Math.floor(x / pitchX)));
  const position = row * columns + column;
  if (position >= count) return { position: count - 1, after: true, gap: count };
  const after = x - column * pitchX > cardWidth / 2;
  return { position, after, gap: position + (after ? 1 : 0) };
}

// The top left corner of the card at `position`, from the grid's corner.
function cardCorner(layout, position) {
  return { x: (position % layout.columns) * layout.pitchX, y: Math.floor(position / layout.columns) * layout.pitchY };
}

// ---- Thumbnails -------------------------------------------------------------

// Rank of a thumbnail to draw (lower first): pages from the top of the view
// downwards, then those above it, nearest first.
function drawingRank(position, viewStart) {
  if (position === undefined) return Infinity;
  return position >= viewStart ? position - viewStart : 2 * (viewStart - position);
}

// One thumbnail drawn at a time, of the wanted entries the one of lowest
// `rank`. `draw(entry)` resolves true once drawn, false when cancelled, and
// rejects when the page cannot be drawn; `cancel(entry)` stops the drawing of
// an entry no longer wanted. Beyond `keep` drawn ones, those not wanted and
// ranked farthest are given to `release`. `onStart(entry)` comes before each
// drawing, `onIdle()` whenever nothing wanted is left to draw, `onFailure`
// for a page that could not be drawn (it is not tried again).
function createDrawingQueue({ draw, cancel, release, rank, keep = Infinity, onStart = () => {}, onIdle = () => {}, onFailure = () => {} }) {
  const wanted = new Set();
  const drawn = new Set();
  const failed = new Set();
  let current = null;
  let running = false;
  let stopped = false;

  function next() {
    let best = null;
    let bestRank = Infinity;
    for (const entry of wanted) {
      if (drawn.has(entry) || failed.has(entry)) continue;
      const value = rank(entry);
      if (best === null || value < bestRank) [best, bestRank] = [entry, value];
    }
    return best;
  }

  function releaseFarthest() {
    if (drawn.size <= keep) return;
    const idle = [...drawn].filter((entry) => !wanted.has(entry)).map((entry) => [rank(entry), entry]);
    idle.sort(([a], [b]) => (a === b ? 0 : a < b ? 1 : -1));
    for (const [, entry] of idle.slice(0, drawn.size - keep)) {
      drawn.delete(entry);
      release(entry);
    }
  }

  async function pump() {
    if (running || stopped) return;
    running = true;
    try {
      for (let entry = next(); entry !== null; entry = next()) {
        current = entry;
        onStart(entry);
        try {
          // Not drawn and still wanted would be asked for again and again.
          if (await draw(entry)) drawn.add(entry);
          else if (wanted.has(entry)) failed.add(entry);
        } catch (error) {
          failed.add(entry);
          if (!stopped) onFailure(error, entry);
        } finally {
          current = null;
        }
        // The opening ended while the page was drawn.
        if (stopped) return;
        releaseFarthest();
      }
      onIdle();
    } finally {
      running = false;
    }
  }

  return {
    // Wanted together in one go (the cards of a scroll), the entries are
    // drawn in rank order: the drawing starts once the caller is done.
    want(entry) {
      if (stopped) return;
      wanted.add(entry);
      queueMicrotask(pump);
    },
    unwant(entry) {
      wanted.delete(entry);
      if (current === entry) cancel(entry);
    },
    // Draws what is wanted, or says it is idle when nothing is.
    check: () => pump(),
    isDrawn: (entry) => drawn.has(entry),
    get drawnCount() {
      return drawn.size;
    },
    stop() {
      stopped = true;
      wanted.clear();
      if (current !== null) cancel(current);
    },
  };
}

export {
  cardCorner,
  clickedSelection,
  createDrawingQueue,
  createHistory,
  drawingRank,
  dropAt,
  gridLayout,
  inOrder,
  movedToGap,
  movedToPosition,
  placed,
  positionsFromRange,
  restoredFrom,
  rowSpan,
  rowsInBand,
  selectionActions,
  selectionSummary,
  snapshotOf,
  spanCovers,
  withoutChosen,
};
