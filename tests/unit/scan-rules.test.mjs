// The scanner's page-free rules in Node: which photos are taken, the texts
// built from counts, the PDF's file name, the A4 placement, the current
// sheet after a removal; and the corner-list geometry the editor uses.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { cornerNear, full, turned, valid, withCorner } from "../../web/tools/escaner/geometry.js";
import {
  MAX_PHOTO_BYTES,
  MAX_SHEETS,
  addedText,
  admits,
  afterRemoval,
  fileName,
  pageHeading,
  pageLabel,
  placement,
  preparingText,
} from "../../web/tools/escaner/scan-rules.js";

const SHEET = [[0.1, 0.2], [0.9, 0.1], [0.8, 0.9], [0.2, 0.8]];
const near = (actual, expected) => assert.ok(Math.abs(actual - expected) < 1e-9, `${actual} vs ${expected}`);
const nearList = (actual, expected) => {
  assert.equal(actual.length, expected.length);
  actual.flat().forEach((value, i) => near(value, expected.flat()[i]));
};

describe("which photos are taken", () => {
  const cases = [
    // [sheets already in the list, photo bytes, taken]
    [0, MAX_PHOTO_BYTES, true], // exactly 30 MB
    [0, MAX_PHOTO_BYTES + 1, false],
    [MAX_SHEETS - 1, 1, true], // the fifteenth sheet
    [MAX_SHEETS, 1, false],
    [0, 0, true],
  ];
  for (const [count, size, taken] of cases) {
    test(`${size} bytes on ${count} sheets: ${taken ? "taken" : "skipped"}`, () => assert.equal(admits(count, size), taken));
  }
});

describe("texts built from counts", () => {
  test("the skipped part appears only when photos were skipped", () => {
    assert.equal(addedText(2, 1, 0), "2 fotos añadidas · 1 recortes automáticos.");
    assert.equal(
      addedText(0, 0, 3),
      "0 fotos añadidas · 0 recortes automáticos. 3 fotos no se añadieron. Límite: 15 páginas y 30 MB por foto.",
    );
  });

  test("pages count from one", () => {
    assert.deepEqual(
      [pageLabel(0), pageHeading(1, 3), preparingText(2, 3)],
      ["Página 1", "Página 2 de 3", "Preparando página 3 de 3…"],
    );
  });
});

describe("fileName", () => {
  const cases = [
    ["  Contrato:2024.PDF  ", "Contrato-2024.pdf"], // trimmed, ".PDF" dropped, colon replaced
    ['a/b\\c*d?e"f<g>h|i', "a-b-c-d-e-f-g-h-i.pdf"],
    ["", "Documento escaneado.pdf"],
    ["   ", "Documento escaneado.pdf"],
    [".pdf", "Documento escaneado.pdf"], // nothing left once the extension goes
    ["informe.pdf.pdf", "informe.pdf.pdf"], // only one typed extension is dropped
    ["acta final", "acta final.pdf"], // inner spaces stay
  ];
  for (const [typed, expected] of cases) test(JSON.stringify(typed), () => assert.equal(fileName(typed), expected));
});

describe("placement on A4", () => {
  const cases = [
    // [image size, page size]
    [[1000, 600], [841.89, 595.28]], // wider than tall: landscape
    [[500, 800], [595.28, 841.89]],
    [[600, 600], [595.28, 841.89]], // a square: portrait
    [[20, 10], [841.89, 595.28]], // small images are enlarged
  ];
  for (const [[width, height], page] of cases) {
    test(`${width} × ${height} fills its page up to the margin, centred, in proportion`, () => {
      const placed = placement(width, height);
      assert.deepEqual(placed.page, page);
      near(placed.width / placed.height, width / height);
      const margins = [placed.x, placed.y];
      near(Math.min(...margins), 10);
      near(placed.x * 2 + placed.width, page[0]);
      near(placed.y * 2 + placed.height, page[1]);
    });
  }
});

describe("the current sheet after a removal", () => {
  const cases = [
    // [index removed, sheets left, current]
    [0, 2, 0], // the next one moves up into its place
    [1, 2, 1],
    [2, 2, 1], // the last one went: the new last
    [0, 0, 0], // none left
  ];
  for (const [index, count, expected] of cases) {
    test(`removing ${index}, ${count} left: ${expected}`, () => assert.equal(afterRemoval(index, count), expected));
  }
});

describe("corner lists", () => {
  test("a turn moves each corner (x, y) to (1 − y, x), the old bottom-left first; four turns give them back", () => {
    assert.deepEqual(turned(full()), full());
    const once = turned(SHEET);
    nearList(once, [[0.2, 0.2], [0.8, 0.1], [0.9, 0.9], [0.1, 0.8]]);
    assert.ok(valid(once));
    nearList(turned(turned(turned(once))), SHEET);
  });

  describe("the corner a press grabs", () => {
    const size = [680, 510];
    const cases = [
      // [what, pressed spot, picture size, reach in px, index]
      ["on a corner", [1, 1], size, 54, 2],
      ["exactly 54 px from one", [54 / 680, 0], size, 54, 0],
      ["just past 54 px", [54.1 / 680, 0], size, 54, -1],
      ["nearer the second of two", [0.6, 0], size, 400, 1],
      ["as near two: the first", [0.5, 0], size, 400, 0],
      ["25.5 px down on a 510 px picture", [0, 0.05], size, 54, 0],
      ["the same share of a 2000 px one: 100 px", [0, 0.05], [680, 2000], 54, -1],
    ];
    for (const [what, spot, pictureSize, reach, expected] of cases) {
      test(what, () => assert.equal(cornerNear(full(), spot, pictureSize, reach), expected));
    }
  });

  test("a moved corner gives a new list; a move that folds the outline gives null", () => {
    const points = full();
    const moved = withCorner(points, 0, [0.2, 0.1]);
    assert.deepEqual(moved, [[0.2, 0.1], [1, 0], [1, 1], [0, 1]]);
    assert.deepEqual(points, full(), "the given list stays");
    // Past the top-right corner: the outline would cross.
    assert.equal(withCorner(points, 0, [1.1, 0.05]), null);
    // Onto the diagonal between its neighbours: flat.
    assert.equal(withCorner(points, 0, [0.5, 0.5]), null);
  });
});
