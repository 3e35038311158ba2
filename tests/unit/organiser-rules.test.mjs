import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  cardCorner,
  clickedSelection,
  createDrawingQueue,
  createHistory,
  drawingRank,
  dropAt,
  gridLayout,
  movedToGap,
  movedToPosition,
  positionsFromRange,
  restoredFrom,
  rowSpan,
  rowsInBand,
  selectionActions,
  selectionSummary,
  snapshotOf,
  spanCovers,
  withoutChosen,
} from "../../web/tools/recursos-pdf/organiser-rules.js";

// Entries named by letter, so a list reads as a word: "abcde".
const entries = (letters) => [...letters].map((letter) => ({ letter, angle: 0 }));
const word = (list) => list.map((entry) => entry.letter).join("");
const pick = (list, letters) => new Set(list.filter((entry) => letters.includes(entry.letter)));

describe("the range field", () => {
  // [text, page count, output positions from 1]
  const chosen = [
    ["1-5, 8", 10, [1, 2, 3, 4, 5, 8]],
    ["8, 1-3", 10, [1, 2, 3, 8]], // ascending whatever the order written
    ["7-5", 10, [5, 6, 7]], // a range written backwards
    ["8-", 10, [8, 9, 10]], // open end: to the last page
    ["-2", 10, [1, 2]], // open start: from the first
    ["1 3;5", 10, [1, 3, 5]], // spaces and semicolons separate too
    ["2 - 4", 10, [2, 3, 4]], // spaces around the hyphen
    ["2–4", 10, [2, 3, 4]], // an en dash, as a word processor writes it
    ["3, 3, 2-4", 10, [2, 3, 4]], // each page once
    [" 1 ", 1, [1]],
  ];
  for (const [text, count, expected] of chosen) {
    test(`"${text}" of ${count}`, () => {
      assert.deepEqual(positionsFromRange(text, count), { positions: expected.map((n) => n - 1) });
    });
  }

  // [text, page count, message]
  const refused = [
    ["", 10, "Escribe las páginas que quieres seleccionar, por ejemplo 1-5, 8."],
    [" , ;", 10, "Escribe las páginas que quieres seleccionar, por ejemplo 1-5, 8."],
    ["uno", 10, "«uno» no es un número de página ni un intervalo. Escribe, por ejemplo, 1-5, 8."],
    ["1-2-3", 10, "«1-2-3» no es un número de página ni un intervalo. Escribe, por ejemplo, 1-5, 8."],
    ["-", 10, "«-» no es un número de página ni un intervalo. Escribe, por ejemplo, 1-5, 8."],
    ["0", 10, "No hay página 0: el PDF de salida tiene 10 páginas."],
    ["4-11", 10, "No hay página 11: el PDF de salida tiene 10 páginas."],
    ["2", 1, "No hay página 2: el PDF de salida tiene 1 página."],
  ];
  for (const [text, count, error] of refused) {
    test(`"${text}" of ${count} is refused`, () => assert.deepEqual(positionsFromRange(text, count), { error }));
  }

  test("the summary beside the selection", () => {
    assert.deepEqual([0, 1, 2].map(selectionSummary), ["Ninguna página seleccionada.", "1 página seleccionada.", "2 páginas seleccionadas."]);
  });
});

describe("choosing by click", () => {
  const list = entries("abcdef");
  const [a, b, , d, , f] = list;
  // [selection before, anchor before, clicked, modifiers, selection after, anchor after]
  const cases = [
    ["", null, b, {}, "b", b], // a plain click chooses one page
    ["acd", a, b, {}, "b", b], // … and only that one
    ["b", b, b, {}, "", null], // clicking the only chosen page clears the choice
    ["bd", b, b, {}, "b", b], // one of several: it alone stays
    ["b", b, d, { toggle: true }, "bd", d], // Ctrl adds
    ["bd", d, b, { toggle: true }, "d", b], // Ctrl removes
    ["", b, f, { shift: true }, "bcdef", b], // Shift: the run from the anchor, which stays
    ["f", f, b, { shift: true }, "bcdef", f], // backwards too
    ["ace", d, d, { shift: true }, "d", d], // a run of one replaces the selection
    ["", null, d, { shift: true }, "d", d], // no anchor yet: a plain click
  ];
  for (const [before, anchor, clicked, modifiers, after, anchorAfter] of cases) {
    test(`${before || "nothing"} chosen, ${JSON.stringify(modifiers)} on ${clicked.letter}`, () => {
      const result = clickedSelection(list, { selection: pick(list, before), anchor }, clicked, modifiers);
      assert.equal(word(list.filter((entry) => result.selection.has(entry))), after);
      assert.equal(result.anchor, anchorAfter);
    });
  }

  test("a Shift+click whose anchor was removed chooses the page alone", () => {
    const removedAnchor = { letter: "z" };
    const result = clickedSelection(list, { selection: new Set(), anchor: removedAnchor }, d, { shift: true });
    assert.deepEqual([...result.selection], [d]);
  });

  // [chosen, pages, turn, remove, move]
  const actions = [
    [0, 5, false, false, false],
    [2, 5, true, true, true],
    [5, 5, true, false, true], // removing every page would leave none
    [1, 1, true, false, true],
  ];
  for (const [chosenCount, count, turn, remove, move] of actions) {
    test(`${chosenCount} of ${count} chosen: what the selection's buttons can do`, () => {
      assert.deepEqual(selectionActions(chosenCount, count), { turn, remove, move });
    });
  }
});

describe("moving and removing the chosen pages", () => {
  // [list, chosen, position from 1, result]
  const toPosition = [
    ["abcdef", "e", 1, "eabcdf"],
    ["abcdef", "a", 6, "bcdefa"],
    ["abcdef", "bd", 5, "acefbd"], // apart before, together after, in their order
    ["abcdef", "db", 1, "bdacef"], // the order is the list's, not the choosing's
    ["abcdef", "ab", 6, "cdefab"], // as far as they fit: the last two places
    ["abcdef", "cd", 3, "abcdef"], // already there
  ];
  for (const [start, chosen, position, expected] of toPosition) {
    test(`${chosen} of ${start} to position ${position}`, () => {
      const list = entries(start);
      const result = movedToPosition(list, pick(list, chosen), position);
      assert.equal(word(result), expected);
      // An unchanged list is the same list, so no undo step is recorded for it.
      assert.equal(result === list, expected === start);
    });
  }

  // [list, chosen, gap (0 before the first … length after the last), result]
  const toGap = [
    ["abcdef", "b", 6, "acdefb"],
    ["abcdef", "e", 0, "eabcdf"],
    ["abcdef", "b", 5, "acdebf"], // the entry left before the gap: one place less
    ["abcdef", "bc", 4, "adbcef"],
    ["abcdef", "bc", 2, "abcdef"], // dropped inside itself
    ["abcdef", "bc", 3, "abcdef"],
    ["abcdef", "bc", 1, "abcdef"], // right before itself
    ["abcdef", "ae", 3, "bcaedf"],
  ];
  for (const [start, chosen, gap, expected] of toGap) {
    test(`${chosen} of ${start} dropped into gap ${gap}`, () => {
      const list = entries(start);
      assert.equal(word(movedToGap(list, pick(list, chosen), gap)), expected);
    });
  }

  // [list, chosen, result]
  const removals = [
    ["abcdef", "bdf", "ace"],
    ["abcdef", "abcdef", "abcdef"], // one page must stay
    ["abcdef", "", "abcdef"],
  ];
  for (const [start, chosen, expected] of removals) {
    test(`${chosen || "nothing"} removed from ${start}`, () => {
      const list = entries(start);
      assert.equal(word(withoutChosen(list, pick(list, chosen))), expected);
    });
  }
});

describe("undo", () => {
  test("a snapshot brings back the order, the angles (of removed pages too) and the selection", () => {
    const list = entries("abc").map((entry, index) => ({ ...entry, index }));
    const [a, b, c] = list;
    b.angle = 90;
    const snapshot = snapshotOf([c, a, b], new Set([b]));
    // Then: b turned again and removed, a turned, c chosen.
    b.angle = 180;
    a.angle = 270;
    const { list: back, selection } = restoredFrom(snapshot, list);
    assert.deepEqual(back, [c, a, b]);
    assert.deepEqual([a.angle, b.angle, c.angle], [0, 90, 0]);
    assert.deepEqual([...selection], [b]);
  });

  test("steps come back newest first, the oldest dropped beyond the limit", () => {
    const history = createHistory(3);
    for (const step of ["one", "two", "three", "four"]) history.record(step);
    assert.equal(history.size, 3);
    assert.deepEqual([history.take(), history.take(), history.take(), history.take()], ["four", "three", "two", null]);
    assert.equal(history.size, 0);
  });
});

describe("the grid of cards", () => {
  // 776 px wide, cards at least 220 px, 12 px gaps, 209 px high.
  const grid = (count) => gridLayout({ width: 776, minWidth: 220, cardHeight: 209, columnGap: 12, rowGap: 12, count });

  test("columns fill the width; the grid is as high as its rows", () => {
    const { columns, rows, cardWidth, pitchX, pitchY, height } = grid(10);
    assert.deepEqual({ columns, rows, pitchY, height }, { columns: 3, rows: 4, pitchY: 221, height: 4 * 209 + 3 * 12 });
    assert.equal(cardWidth, (776 - 24) / 3);
    assert.equal(pitchX, cardWidth + 12);
    // Narrower than one card: one column as wide as the list.
    assert.equal(gridLayout({ width: 150, minWidth: 220, cardHeight: 209, columnGap: 12, rowGap: 12, count: 4 }).columns, 1);
    assert.equal(grid(0).height, 0);
  });

  // [count, band top, band bottom (px from the grid's top), positions from, to]
  const bands = [
    [30, 0, 400, 0, 6], // rows 0 and 1
    [30, 300, 700, 3, 12], // rows 1 to 3
    [30, -5000, -100, 0, 3], // above the grid: still its first row
    [30, 90000, 95000, 27, 30], // below it: its last row, which is short
    [2415, 221 * 400, 221 * 400 + 800, 1200, 1212], // rows 400 to 403
  ];
  for (const [count, top, bottom, from, to] of bands) {
    test(`${count} cards, band ${top} to ${bottom} px`, () => {
      const band = rowsInBand(grid(count), top, bottom);
      assert.deepEqual([band.from, band.to], [from, to]);
    });
  }

  test("shown rows go on serving while they still cover the rows needed", () => {
    const layout = grid(30);
    const shown = rowSpan(layout, 2, 8);
    assert.equal(spanCovers(shown, rowSpan(layout, 3, 7)), true);
    assert.equal(spanCovers(shown, rowSpan(layout, 1, 7)), false);
    // Rows past the end after a removal are cut to the grid.
    assert.deepEqual(rowSpan(grid(7), 2, 8), { from: 6, to: 7, firstRow: 2, lastRow: 3 });
  });

  // [x, y, card under the point, its right half, gap]
  const drops = [
    [10, 10, 0, false, 0],
    [200, 10, 0, true, 1],
    [300, 250, 4, false, 4],
    [770, 250, 5, true, 6], // the right half of a row's last card
    [-50, 10, 0, false, 0], // left of the grid: its first column
    [900, 10, 2, true, 3], // right of it: its last column
    [400, -50, 0, false, 0], // above the grid: before the first page
    [10, 5000, 9, true, 10], // below the last row: after the last page
    [400, 663, 9, true, 10], // an empty cell of the last row
  ];
  for (const [x, y, position, after, gap] of drops) {
    test(`a drop at (${x}, ${y})`, () => assert.deepEqual(dropAt(grid(10), x, y), { position, after, gap }));
  }

  test("a card's corner", () => {
    const layout = grid(10);
    assert.deepEqual(cardCorner(layout, 4), { x: layout.pitchX, y: 221 });
  });
});

describe("which thumbnail is drawn next", () => {
  // [output position, rank with the view starting at position 8]
  const ranks = [
    [8, 0],
    [11, 3], // below the view's top: in order
    [7, 2], // above it: twice as far, so the view fills downwards first
    [0, 16],
    [undefined, Infinity], // removed from the list meanwhile
  ];
  for (const [position, rank] of ranks) test(`position ${position}`, () => assert.equal(drawingRank(position, 8), rank));
});

// A drawing queue over fake pages whose drawings finish when the test says.
function fakeQueue({ keep, cancelSettles = true } = {}) {
  const log = [];
  const pending = new Map();
  const rankOf = new Map();
  const queue = createDrawingQueue({
    draw: (entry) =>
      new Promise((resolve, reject) => {
        log.push(`draw ${entry}`);
        pending.set(entry, { resolve, reject });
      }),
    cancel: (entry) => {
      log.push(`cancel ${entry}`);
      if (cancelSettles) pending.get(entry)?.resolve(false);
    },
    release: (entry) => log.push(`release ${entry}`),
    rank: (entry) => rankOf.get(entry) ?? Infinity,
    keep,
    onIdle: () => log.push("idle"),
    onFailure: (error, entry) => log.push(`failed ${entry}: ${error.message}`),
  });
  const settle = () => new Promise((resolve) => setTimeout(resolve));
  return {
    queue,
    log,
    rankOf,
    settle,
    async finish(entry, drawn = true) {
      pending.get(entry).resolve(drawn);
      pending.delete(entry);
      await settle();
    },
    async fail(entry) {
      pending.get(entry).reject(new Error("damaged page"));
      pending.delete(entry);
      await settle();
    },
  };
}

describe("the drawing queue", () => {
  test("one drawing at a time, lowest rank first, idle once nothing is left", async () => {
    const { queue, log, rankOf, finish, settle } = fakeQueue();
    for (const [entry, rank] of [["p3", 3], ["p1", 1], ["p2", 2]]) rankOf.set(entry, rank);
    queue.want("p3");
    queue.want("p1");
    queue.want("p2");
    await settle();
    assert.deepEqual(log, ["draw p1"]);
    await finish("p1");
    // Wanted while p2 is drawn: its rank puts it before p3.
    rankOf.set("p0", 0);
    queue.want("p0");
    await finish("p2");
    await finish("p0");
    await finish("p3");
    assert.deepEqual(log, ["draw p1", "draw p2", "draw p0", "draw p3", "idle"]);
    assert.equal(queue.drawnCount, 4);
    // A drawn page is not drawn again when its card comes back.
    queue.want("p1");
    await settle();
    assert.deepEqual(log.slice(5), ["idle"]);
    // Nothing wanted at all: asked to check, the queue is idle at once.
    const empty = fakeQueue();
    empty.queue.check();
    assert.deepEqual(empty.log, ["idle"]);
  });

  test("a page no longer wanted has its drawing cancelled, or is skipped, and is drawn once wanted again", async () => {
    const { queue, log, rankOf, finish, settle } = fakeQueue();
    rankOf.set("a", 1).set("b", 2).set("c", 3);
    queue.want("a");
    queue.want("b");
    queue.want("c");
    await settle();
    queue.unwant("a"); // while drawing
    queue.unwant("b"); // before its turn
    await settle();
    assert.deepEqual(log, ["draw a", "cancel a", "draw c"]);
    await finish("c");
    queue.want("a");
    await settle();
    await finish("a");
    assert.deepEqual(log.slice(3), ["idle", "draw a", "idle"]);
    assert.equal(queue.isDrawn("a"), true);
    assert.equal(queue.isDrawn("b"), false);
  });

  test("a page that cannot be drawn is reported once and not tried again; the others go on", async () => {
    const { queue, log, rankOf, finish, fail, settle } = fakeQueue();
    rankOf.set("bad", 1).set("good", 2);
    queue.want("bad");
    queue.want("good");
    await settle();
    await fail("bad");
    await finish("good");
    queue.want("bad");
    await settle();
    assert.deepEqual(log, ["draw bad", "failed bad: damaged page", "draw good", "idle", "idle"]);
  });

  test("beyond `keep` drawn pages, those not wanted and ranked farthest are released", async () => {
    const { queue, log, rankOf, finish, settle } = fakeQueue({ keep: 2 });
    rankOf.set("near", 1).set("far", 50).set("farther", 90).set("new", 0);
    for (const entry of ["near", "far", "farther"]) {
      queue.want(entry);
      await settle();
      await finish(entry);
    }
    // All three were wanted when drawn: nothing could be released.
    assert.deepEqual(log.filter((line) => line.startsWith("release")), []);
    for (const entry of ["near", "far", "farther"]) queue.unwant(entry);
    queue.want("new");
    await settle();
    await finish("new");
    assert.deepEqual(log.filter((line) => line.startsWith("release")), ["release farther", "release far"]);
    assert.equal(queue.drawnCount, 2);
    // A released page is drawn again when it comes back.
    queue.want("far");
    await settle();
    assert.equal(log.at(-1), "draw far");
  });

  test("stopping cancels the drawing under way; nothing more is drawn or reported", async () => {
    const { queue, log, rankOf, fail, settle } = fakeQueue();
    rankOf.set("a", 1).set("b", 2);
    queue.want("a");
    queue.want("b");
    await settle();
    queue.stop();
    queue.want("c");
    await settle();
    assert.deepEqual(log, ["draw a", "cancel a"]);
    // A drawing that fails as its document is destroyed is not reported.
    const second = fakeQueue({ cancelSettles: false });
    second.queue.want("x");
    second.queue.want("y");
    await second.settle();
    second.queue.stop();
    await second.fail("x");
    assert.deepEqual(second.log, ["draw x", "cancel x"]);
  });
});
