// The edit-and-sign page's elements per page and their undo history: each
// case runs a few steps on a fresh store and compares every page's labels,
// the selection, and whether undo is possible on the page worked on.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { UNDO_STEPS, createMarks } from "../../web/tools/firma/marks.js";

// Steps: ["turn", page], ["place", label], ["replace", label], ["remove"],
// ["select", index], ["undo"] (its outcome is recorded).
function run(steps) {
  const marks = createMarks();
  const undone = [];
  for (const [action, value] of steps) {
    if (action === "turn") marks.turnTo(value);
    else if (action === "place") marks.place({ label: value });
    else if (action === "replace") marks.replaceSelected({ ...marks.selectedMark, label: value });
    else if (action === "remove") marks.removeSelected();
    else if (action === "select") marks.select(value);
    else if (action === "undo") undone.push(marks.undo());
  }
  const pages = Object.fromEntries([...marks.snapshot()].map(([page, list]) => [page, list.map((mark) => mark.label)]));
  return { marks, pages, undone };
}

const place = (...labels) => labels.map((label) => ["place", label]);

describe("placing, changing and undoing elements", () => {
  // [what, steps, labels by page, selected index, can undo, undo outcomes]
  const cases = [
    ["a fresh document has nothing, and nothing to undo", [["undo"]], {}, -1, false, [false]],
    ["placing appends and selects the new element", place("a", "b"), { 1: ["a", "b"] }, 1, true, []],
    ["an edit replaces the selected element in its place", [...place("a", "b"), ["select", 0], ["replace", "A"]], { 1: ["A", "b"] }, 0, true, []],
    // A move is a replacement too: the page hands in the moved record.
    ["a move keeps the selection", [...place("a", "b", "c"), ["select", 1], ["replace", "b moved"]], { 1: ["a", "b moved", "c"] }, 1, true, []],
    ["removing selects the element that took its place", [...place("a", "b", "c"), ["select", 1], ["remove"]], { 1: ["a", "c"] }, 1, true, []],
    ["removing the last selects the new last", [...place("a", "b"), ["remove"]], { 1: ["a"] }, 0, true, []],
    ["a page left empty holds no entry and nothing is selected", [...place("a"), ["remove"]], {}, -1, true, []],
    ["undo brings back the list before the last change", [...place("a", "b"), ["select", 0], ["replace", "A"], ["undo"]], { 1: ["a", "b"] }, 0, true, [true]],
    // The selection stays in place, within the list as it is now.
    ["undoing a removal of the last keeps the selection where it fell", [...place("a", "b", "c"), ["remove"], ["undo"]], { 1: ["a", "b", "c"] }, 1, true, [true]],
    ["undo past the first change ends at nothing", [...place("a"), ["undo"], ["undo"]], {}, -1, false, [true, false]],
    ["select stays within the list", [...place("a", "b"), ["select", 9]], { 1: ["a", "b"] }, 1, true, []],
    // Without a selection there is nothing to replace or remove, and no step is kept.
    ["replace and remove need a selection", [["replace", "x"], ["remove"]], {}, -1, false, []],
  ];
  for (const [what, steps, pages, selected, canUndo, undone] of cases) {
    test(what, () => {
      const result = run(steps);
      assert.deepEqual(result.pages, pages);
      assert.equal(result.marks.selected, selected);
      assert.equal(result.marks.canUndo, canUndo);
      assert.deepEqual(result.undone, undone);
      assert.equal(result.marks.empty, Object.keys(pages).length === 0);
    });
  }
});

describe("each page on its own", () => {
  test("pages keep their own elements, history and first-element selection", () => {
    const { marks, pages, undone } = run([...place("a", "b"), ["turn", 2], ...place("x"), ["turn", 1], ["undo"], ["turn", 2]]);
    assert.deepEqual(pages, { 1: ["a"], 2: ["x"] });
    assert.deepEqual(undone, [true]);
    // Back on page 2: its first element is selected and its one step is still there.
    assert.equal(marks.selected, 0);
    assert.equal(marks.canUndo, true);
    marks.undo();
    assert.deepEqual([...marks.snapshot().keys()], [1]);
    assert.equal(marks.canUndo, false);
  });

  test("a page never shown has nothing selected and nothing to undo", () => {
    const { marks } = run([...place("a"), ["turn", 3]]);
    assert.deepEqual([marks.list, marks.selected, marks.selectedMark, marks.canUndo], [[], -1, undefined, false]);
  });

  test("a snapshot keeps its lists when the pages change later", () => {
    const { marks } = run(place("a"));
    const before = marks.snapshot();
    marks.place({ label: "b" });
    marks.turnTo(2);
    marks.place({ label: "x" });
    assert.deepEqual([...before].map(([page, list]) => [page, list.map((mark) => mark.label)]), [[1, ["a"]]]);
  });
});

describe("matching a snapshot", () => {
  test("holds until a change, and again once the change is undone", () => {
    const { marks } = run(place("a"));
    const saved = marks.snapshot();
    const steps = [
      // [what, step, matches afterwards]
      ["unchanged", () => {}, true],
      ["another element", () => marks.place({ label: "b" }), false],
      ["that element undone", () => marks.undo(), true],
      ["an element on another page", () => (marks.turnTo(2), marks.place({ label: "x" })), false],
      ["that one undone", () => marks.undo(), true],
      // The same labels in a new record are a change all the same.
      ["an edit to the same text", () => (marks.turnTo(1), marks.select(0), marks.replaceSelected({ label: "a" })), false],
    ];
    for (const [what, step, expected] of steps) {
      step();
      assert.equal(marks.matches(saved), expected, what);
    }
    assert.equal(createMarks().matches(createMarks().snapshot()), true, "nothing against nothing");
  });
});

describe("the undo limit", () => {
  test(`${UNDO_STEPS + 1} changes leave ${UNDO_STEPS} steps, the oldest dropped`, () => {
    assert.equal(UNDO_STEPS, 50);
    const labels = Array.from({ length: UNDO_STEPS + 1 }, (_, i) => `m${i}`);
    const { marks, pages } = run([...place(...labels), ...Array(UNDO_STEPS).fill(["undo"])]);
    // The first placing can no longer be undone.
    assert.deepEqual(pages, { 1: ["m0"] });
    assert.equal(marks.canUndo, false);
    assert.equal(marks.undo(), false);
  });

  test("the limit counts per page", () => {
    const { marks } = run([...place(...Array(UNDO_STEPS).fill("p1")), ["turn", 2], ...place("p2"), ["turn", 1]]);
    for (let i = 0; i < UNDO_STEPS; i += 1) assert.equal(marks.undo(), true, `step ${i + 1}`);
    assert.equal(marks.empty, false, "page 2 keeps its element");
    assert.deepEqual(marks.list, []);
  });
});
