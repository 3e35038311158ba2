// The index's tree and titles of web/lector/outline-rules.js, from items
// shaped as PDF.js's getOutline() hands them over.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { displayTitle, extendHead, extendTail, outlineTree, reachEnd, UNTITLED } from "../../web/lector/outline-rules.js";

// An outline item as PDF.js gives it; only the fields the index reads matter.
const item = (title, { dest = null, count, items = [] } = {}) => ({
  title,
  dest,
  count,
  items,
  url: null,
  action: null,
  bold: false,
  italic: false,
  color: new Uint8ClampedArray(3),
});

// [title, dest, open, children] of a tree, for short expectations.
const shape = (nodes) => nodes.map((node) => [node.title, node.dest, node.open, shape(node.children)]);

// Walks a tree without recursion: [entries, deepest level].
function measure(nodes) {
  let entries = 0;
  let deepest = 0;
  const stack = nodes.map((node) => [node, 1]);
  while (stack.length > 0) {
    const [node, level] = stack.pop();
    entries += 1;
    deepest = Math.max(deepest, level);
    for (const child of node.children) stack.push([child, level + 1]);
  }
  return [entries, deepest];
}

describe("outline tree", () => {
  test("keeps the document's order and nesting, its destinations and its open state", () => {
    const ref = { num: 7, gen: 0 };
    const items = [
      item("1 Inicio", { dest: "chapter.1", count: 2, items: [item("1.1 Uno", { dest: [ref, { name: "XYZ" }, 50, 700, 0] }), item("1.2 Dos")] }),
      // A negative /Count: the children are there, shown folded.
      item("2 Final", { dest: "chapter.2", count: -1, items: [item("2.1 Tres", { dest: "section.2.1" })] }),
      // No /Count at all.
      item("3 Anexo", { items: [item("3.1 Cuatro")] }),
    ];
    assert.deepEqual(shape(outlineTree(items)), [
      ["1 Inicio", "chapter.1", true, [
        ["1.1 Uno", [ref, { name: "XYZ" }, 50, 700, 0], false, []],
        ["1.2 Dos", null, false, []],
      ]],
      ["2 Final", "chapter.2", false, [["2.1 Tres", "section.2.1", false, []]]],
      ["3 Anexo", null, false, [["3.1 Cuatro", null, false, []]]],
    ]);
  });

  test("no outline, or a malformed one, is an empty tree; stray values among the items are left out", () => {
    assert.deepEqual(outlineTree(null), []);
    assert.deepEqual(outlineTree(undefined), []);
    assert.deepEqual(outlineTree({ items: [] }), []);
    const odd = { ...item("Raro"), items: "no es una lista" };
    assert.deepEqual(shape(outlineTree([null, 3, "x", odd])), [["Raro", null, false, []]]);
  });

  test("an item reached twice is taken once, where it is first met", () => {
    const shared = item("Compartido");
    const parent = item("Padre", { items: [shared] });
    // The child leads back to its parent and to the first entry.
    const child = item("Hijo");
    const looping = item("Bucle", { items: [child] });
    child.items.push(looping, parent);
    const selfish = item("A sí mismo");
    selfish.items.push(selfish);
    assert.deepEqual(shape(outlineTree([parent, shared, looping, looping, selfish])), [
      ["Padre", null, false, [["Compartido", null, false, []]]],
      ["Bucle", null, false, [["Hijo", null, false, []]]],
      ["A sí mismo", null, false, []],
    ]);
  });

  test("a chain 100,000 levels deep is walked without running out of stack", () => {
    const top = item("Nivel 1");
    let at = top;
    for (let level = 2; level <= 100_000; level += 1) {
      const next = item(`Nivel ${level}`, { count: 1 });
      at.items.push(next);
      at = next;
    }
    const tree = outlineTree([top]);
    assert.deepEqual(measure(tree), [100_000, 100_000]);
    let deepest = tree[0];
    while (deepest.children.length > 0) [deepest] = deepest.children;
    assert.equal(deepest.title, "Nivel 100000");
  });

  test("100,000 entries in one list stay in order", () => {
    const items = Array.from({ length: 100_000 }, (_, at) => item(`Entrada ${at + 1}\n`, { dest: [at % 10, { name: "Fit" }] }));
    const tree = outlineTree(items);
    assert.equal(tree.length, 100_000);
    assert.deepEqual([tree[0].title, tree[99_999].title, tree[99_999].dest], ["Entrada 1", "Entrada 100000", [9, { name: "Fit" }]]);
  });
});

describe("titles", () => {
  const cases = [
    // [title from the PDF, shown, why]
    ["Capítulo 1", "Capítulo 1", "plain text stays"],
    ["Línea\r\nsiguiente\nfin\rya", "Línea siguiente fin ya", "line breaks become spaces"],
    ["a\u0000b\u0007c\u001Fd", "a b c d", "C0 controls become spaces"],
    ["a\u007Fb\u0085c\u009Fd", "a b c d", "DEL and C1 controls become spaces"],
    ["a\u2028b\u2029c", "a b c", "Unicode line and paragraph separators"],
    ["  muchos \t\u00A0 espacios  ", "muchos espacios", "runs collapse and the ends are trimmed"],
    ["<b>Negrita</b> &amp; <img src=x onerror=alert(1)>", "<b>Negrita</b> &amp; <img src=x onerror=alert(1)>", "markup is text like any other"],
    ["", UNTITLED, "an empty title"],
    [" \u0000\n\u0085 ", UNTITLED, "a title of controls and spaces only"],
    [undefined, UNTITLED, "no title at all"],
    [42, UNTITLED, "a title that is no string"],
  ];
  for (const [title, shown, why] of cases) {
    test(why, () => assert.equal(displayTitle(title), shown));
  }

  test("the tree's titles are the shown ones", () => {
    assert.deepEqual(
      outlineTree([item("Uno\u0000dos"), item("")]).map((node) => node.title),
      ["Uno dos", "(sin título)"],
    );
  });
});

describe("a long list put in the page in runs", () => {
  // Runs of a list of 1,000 entries: the first `at` ones and those from `from` on.
  const runs = (at, from = 1000) => ({ length: 1000, at, from });
  const cases = [
    // [step, runs before, count, { start, end, at, from } after, why]
    [extendHead, runs(0), 100, { start: 0, end: 100, at: 100, from: 1000 }, "the first chunk"],
    [extendHead, runs(950), 100, { start: 950, end: 1000, at: 1000, from: 1000 }, "the last chunk is short"],
    [extendHead, runs(1000), 100, { start: 1000, end: 1000, at: 1000, from: 1000 }, "nothing is left"],
    [extendHead, runs(100, 900), 100, { start: 100, end: 200, at: 200, from: 900 }, "towards the second run"],
    [extendHead, runs(850, 900), 100, { start: 850, end: 900, at: 1000, from: 1000 }, "into the second run: one whole list"],
    [extendTail, runs(100, 900), 100, { start: 800, end: 900, at: 100, from: 800 }, "back from the second run"],
    [extendTail, runs(100, 150), 100, { start: 100, end: 150, at: 1000, from: 1000 }, "back into the first run: one whole list"],
    [reachEnd, runs(100), 100, { start: 900, end: 1000, at: 100, from: 900 }, "the end is far: a second run there"],
    [reachEnd, runs(800), 100, { start: 800, end: 1000, at: 1000, from: 1000 }, "the end is near: the first run goes on to it"],
    [reachEnd, runs(100, 900), 100, { start: 100, end: 100, at: 100, from: 900 }, "the end is in already"],
    [reachEnd, runs(1000), 100, { start: 1000, end: 1000, at: 1000, from: 1000 }, "the whole list is in"],
  ];
  for (const [step, before, count, after, why] of cases) {
    test(`${step.name}: ${why}`, () => assert.deepEqual(step(before, count), after));
  }
});
