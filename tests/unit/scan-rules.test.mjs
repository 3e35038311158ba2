// The scanner's page-free rules in Node: which photos are taken, the texts
// built from counts, the PDF's file name, the A4 placement, the current
// sheet after a removal, the corners' keyboard steps and spoken places; and
// the corner-list geometry the editor uses.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { cornerNear, full, turned, valid, withCorner } from "../../web/tools/escaner/geometry.js";
import {
  MAX_PHOTO_BYTES,
  MAX_SHEETS,
  addedText,
  afterRemoval,
  cornerName,
  cornerPlace,
  cornerStep,
  fileName,
  pageHeading,
  pageLabel,
  placement,
  preparingText,
  refusalBefore,
} from "../../web/tools/escaner/scan-rules.js";

const SHEET = [[0.1, 0.2], [0.9, 0.1], [0.8, 0.9], [0.2, 0.8]];
const near = (actual, expected) => assert.ok(Math.abs(actual - expected) < 1e-9, `${actual} vs ${expected}`);
const nearList = (actual, expected) => {
  assert.equal(actual.length, expected.length);
  actual.flat().forEach((value, i) => near(value, expected.flat()[i]));
};

describe("which photos are taken", () => {
  const cases = [
    // [sheets already in the list, photo bytes, reason or null when taken]
    [0, MAX_PHOTO_BYTES, null], // exactly 30 MB
    [0, MAX_PHOTO_BYTES + 1, "tooLarge"],
    [MAX_SHEETS - 1, 1, null], // the fifteenth sheet
    [MAX_SHEETS, 1, "overLimit"],
    [MAX_SHEETS, MAX_PHOTO_BYTES + 1, "overLimit"], // the list's limit is said first
    [0, 0, null],
  ];
  for (const [count, size, reason] of cases) {
    test(`${size} bytes on ${count} sheets: ${reason ?? "taken"}`, () => assert.equal(refusalBefore(count, size), reason));
  }
});

describe("texts built from counts", () => {
  test("the photos left out follow the counts, each by name with its reason", () => {
    assert.equal(addedText(2, 1), "2 fotos añadidas · 1 recortes automáticos.");
    assert.equal(
      addedText(1, 0, [
        { name: "b.jpg", reason: "damaged" },
        { name: "16.png", reason: "overLimit" },
      ]),
      "1 fotos añadidas · 0 recortes automáticos. «b.jpg» está dañada y no se añadió. «16.png» no se añadió: ya hay 15 páginas, el máximo.",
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

describe("moving a corner by keyboard", () => {
  const cases = [
    // [key, Shift held, step]
    ["ArrowLeft", false, [-0.005, 0]],
    ["ArrowRight", false, [0.005, 0]],
    ["ArrowUp", false, [0, -0.005]],
    ["ArrowDown", true, [0, 0.05]], // Shift: ten times as far
    ["Enter", false, null],
    ["a", true, null],
  ];
  for (const [key, leap, step] of cases) {
    test(`${key}${leap ? " with Shift" : ""}`, () => assert.deepEqual(cornerStep(key, leap), step));
  }

  test("each corner is named and its place said in percent of the photo, in Spanish", () => {
    assert.deepEqual(
      [0, 1, 2, 3].map(cornerName),
      ["Esquina superior izquierda", "Esquina superior derecha", "Esquina inferior derecha", "Esquina inferior izquierda"],
    );
    assert.equal(cornerPlace([0.125, 0.9]), "12,5 % desde la izquierda, 90 % desde arriba");
    assert.equal(cornerPlace([0, 1]), "0 % desde la izquierda, 100 % desde arriba");
  });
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
