import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  addedTurn,
  buttonsDisabled,
  formatSize,
  limitOf,
  moved,
  normalAngle,
  outputName,
  presetOf,
  rasterScale,
  removed,
  sizeReport,
  thumbnailScale,
  turned,
} from "../../web/tools/recursos-pdf/editor-rules.js";
import { canvasSide } from "../../web/comun/transfer-rules.js";

describe("outputName", () => {
  // [source name, suffix, download name]
  const cases = [
    ["Contrato.PDF", "ordenado", "Contrato-ordenado.pdf"],
    ["Escaneo.PDF", "comprimido", "Escaneo-comprimido.pdf"],
    ["informe", "ordenado", "informe-ordenado.pdf"], // no extension to remove
    ["copia.pdf.pdf", "ordenado", "copia.pdf-ordenado.pdf"], // only one final ".pdf" goes
    ["notas.pdf.txt", "comprimido", "notas.pdf.txt-comprimido.pdf"], // not final
    ["Año: #1.Pdf", "ordenado", "Año: #1-ordenado.pdf"], // not cleaned further
    ["factura\u202Eexe.pdf", "ordenado", "factura-exe-ordenado.pdf"], // but no mark that shows it as another name
    ["acta\nfinal.pdf", "comprimido", "acta-final-comprimido.pdf"],
  ];
  for (const [source, suffix, expected] of cases) {
    test(`${source} + ${suffix}`, () => assert.equal(outputName(source, suffix), expected));
  }
});

describe("formatSize", () => {
  // [bytes, text]
  const cases = [
    [2345678, "2.35 MB"],
    [1000000, "1.00 MB"],
    [999999, "1000 KB"], // rounded up, still below the megabyte switch
    [1500, "2 KB"],
    [1000, "1 KB"],
    [1, "1 KB"],
    [0, "0 KB"],
    [1005000, "1.00 MB"], // toFixed of the binary value 1.00499…
    [1015000, "1.01 MB"],
    [123456789012, "123456.79 MB"],
  ];
  for (const [bytes, text] of cases) {
    test(`${bytes} bytes`, () => assert.equal(formatSize(bytes), text));
  }
});

describe("compression presets and raster sizes", () => {
  const a4 = [595.28, 841.89];
  // [preset value, pixel width and height of an A4 page, JPEG quality]
  const cases = [
    ["clara", [1241, 1754], 0.82],
    ["media", [993, 1404], 0.68],
    ["intensa", [794, 1123], 0.52],
    ["", [993, 1404], 0.68], // an unknown value is the balanced preset
  ];
  for (const [value, pixels, quality] of cases) {
    test(`A4 at ${value || "no value"}`, () => {
      const { resolution, quality: q } = presetOf(value);
      const scale = rasterScale(...a4, resolution);
      assert.deepEqual(a4.map((side) => canvasSide(side * scale)), pixels);
      assert.equal(q, quality);
    });
  }

  test("the longer side is capped at 3000 pixels from 1440, 1800 and 2250 points", () => {
    assert.deepEqual([3000, 2000].map((side) => canvasSide(side * rasterScale(3000, 2000, 150))), [3000, 2000]);
    for (const [value, threshold] of [["clara", 1440], ["media", 1800], ["intensa", 2250]]) {
      const { resolution } = presetOf(value);
      assert.equal(canvasSide(threshold * rasterScale(threshold, 100, resolution)), 3000);
      assert.equal(rasterScale(threshold - 1, 100, resolution), resolution / 72);
      assert.equal(canvasSide((threshold + 1) * rasterScale(threshold + 1, 100, resolution)), 3000);
    }
    // The cap follows the longer side whichever it is.
    assert.equal(canvasSide(4000 * rasterScale(1000, 4000, 96)), 3000);
  });

  test("thumbnails have a longer side of 104 pixels", () => {
    assert.equal(canvasSide(841.89 * thumbnailScale(595.28, 841.89)), 104);
    assert.equal(canvasSide(800 * thumbnailScale(800, 600)), 104);
    assert.equal(canvasSide(600 * thumbnailScale(800, 600)), 78);
  });
});

describe("limitOf", () => {
  const cases = [
    ["", null],
    ["1000000", 1000000],
    ["5000000", 5000000],
    ["0", null],
    ["1e6", null],
    [undefined, null],
  ];
  for (const [value, limit] of cases) test(`${JSON.stringify(value)}`, () => assert.equal(limitOf(value), limit));
});

describe("sizeReport", () => {
  // [source bytes, copy bytes, limit, offered, text]
  const cases = [
    [2345678, 812345, null, true, "2.35 MB → 813 KB"], // no limit: nothing follows
    [3000000, 1000000, 1000000, true, "3.00 MB → 1.00 MB · Dentro del límite."], // exactly at the limit
    [3000000, 1000001, 1000000, true, "3.00 MB → 1.00 MB · Supera el límite seleccionado."], // still offered
    [3000000, 2999999, 5000000, true, "3.00 MB → 3.00 MB · Dentro del límite."],
    [
      4000,
      4000,
      null,
      false,
      "El PDF original (4 KB) ya pesa menos. Prueba una calidad inferior si necesitas reducirlo.",
    ], // equal is not smaller
    [
      4000,
      90000,
      1000000,
      false,
      "El PDF original (4 KB) ya pesa menos. Prueba una calidad inferior si necesitas reducirlo.",
    ],
  ];
  for (const [source, copy, limit, offered, text] of cases) {
    test(`${source} → ${copy}, limit ${limit}`, () => assert.deepEqual(sizeReport(source, copy, limit), { offered, text }));
  }
});

describe("page turns", () => {
  test("source rotations come into 0 to 359", () => {
    assert.deepEqual([0, 90, -90, 270, 360, 450, -180, -450].map(normalAngle), [0, 90, 270, 270, 0, 90, 180, 270]);
  });

  test("a page that starts at 90: one turn gives 180 shown as 90 more; four bring it back", () => {
    const entry = { angle: 90, startAngle: 90 };
    assert.equal(addedTurn(entry), 0);
    entry.angle = turned(entry.angle);
    assert.deepEqual([entry.angle, addedTurn(entry)], [180, 90]);
    for (let i = 0; i < 3; i += 1) entry.angle = turned(entry.angle);
    assert.deepEqual([entry.angle, addedTurn(entry)], [90, 0]);
    // Past 360 from the source angle: 270 → 0 is a CSS turn of 90.
    assert.equal(addedTurn({ angle: 0, startAngle: 270 }), 90);
  });
});

describe("list edits", () => {
  const list = ["a", "b", "c", "d"];

  test("moves stay inside the list", () => {
    assert.deepEqual(moved(list, 0, 1), ["b", "a", "c", "d"]);
    assert.deepEqual(moved(list, 3, -1), ["a", "b", "d", "c"]);
    assert.equal(moved(list, 0, -1), list);
    assert.equal(moved(list, 3, 1), list);
    // The first page to the end in one press per place.
    let order = list;
    for (let at = 0; at < 3; at += 1) order = moved(order, at, 1);
    assert.deepEqual(order, ["b", "c", "d", "a"]);
    assert.deepEqual(list, ["a", "b", "c", "d"], "the given list is not changed");
  });

  test("removal keeps the only page", () => {
    assert.deepEqual(removed(list, 1), ["a", "c", "d"]);
    assert.deepEqual(removed(["a"], 0), ["a"]);
    assert.equal(removed(list, 4), list);
  });

  test("which page buttons cannot act", () => {
    // [position, count, disabled]
    const cases = [
      [1, 1, { earlier: true, later: true, turn: false, remove: true }], // a one-page document
      [1, 3, { earlier: true, later: false, turn: false, remove: false }],
      [2, 3, { earlier: false, later: false, turn: false, remove: false }],
      [3, 3, { earlier: false, later: true, turn: false, remove: false }],
    ];
    for (const [position, count, disabled] of cases) assert.deepEqual(buttonsDisabled(position, count), disabled);
  });
});
