import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { clampPage, clampZoom, fitScale, labelBeside, pageFromField, pageFromLabel, pixelDensity, rasterSize } from "../../web/lector/view-math.js";

describe("fitScale", () => {
  // [sheet inner width, natural page width, scale]
  const cases = [
    [642, 600, 1], // the page fills the sheet less its 42 px
    [942, 600, 1.5],
    [5000, 600, 2], // very wide windows stop at 2
    [100, 600, 0.1], // very narrow ones at 0.1
    [42, 600, 0.1], // no room at all
    [637.28, 595.28, 1], // A4
  ];
  for (const [inner, natural, scale] of cases) {
    test(`${inner} px over ${natural} pt gives ${scale}`, () => {
      assert.ok(Math.abs(fitScale(inner, natural) - scale) < 1e-12);
    });
  }
});

describe("clampZoom", () => {
  const cases = [
    [1.25 ** 7, 1.25 ** 7],
    [1.25 ** 8, 5], // the eighth step from 1 is held at 5
    [5, 5],
    [0.8 ** 11, 0.1], // 0.0859 is held at 0.1
    [0.1, 0.1],
  ];
  for (const [scale, clamped] of cases) test(`${scale} → ${clamped}`, () => assert.equal(clampZoom(scale), clamped));
});

describe("pixelDensity", () => {
  // [device pixel ratio, visible width, visible height, density]
  const cases = [
    [1, 600, 800, 1],
    [3, 600, 800, 2], // never more than 2 device pixels per CSS pixel
    [2, 3000, 4000, 1.024], // the long side stays at 4096
    [2, 4000, 3000, 1.024], // whichever side is longer
    [undefined, 600, 800, 1], // no ratio given
    [0, 600, 800, 1],
    [1.5, 600, 800, 1.5],
    [2, 8192, 100, 0.5], // may drop below 1 for huge pages
  ];
  for (const [ratio, width, height, density] of cases) {
    test(`ratio ${ratio}, ${width} × ${height} → ${density}`, () => {
      assert.equal(pixelDensity(ratio, width, height), density);
    });
  }
});

describe("rasterSize", () => {
  const cases = [
    [[3072, 4096], { width: 3072, height: 4096 }],
    [[600.9, 800.5], { width: 600, height: 800 }], // rounded down
    [[0.2, 0.7], { width: 1, height: 1 }], // at least one pixel
    [[4096 - 1e-9, 3000], { width: 4096, height: 3000 }], // a hair under a whole pixel is that pixel
  ];
  for (const [[width, height], size] of cases) {
    test(`${width} × ${height} → ${size.width} × ${size.height}`, () => assert.deepEqual(rasterSize(width, height), size));
  }

  test("a canvas never exceeds 4096 px on its longer side", () => {
    for (const [width, height] of [[3000, 4000], [4000, 3000], [12345.678, 98.7], [4096, 4096], [1234.5, 9876.5]]) {
      const density = pixelDensity(2, width, height);
      const size = rasterSize(width * density, height * density);
      assert.ok(Math.max(size.width, size.height) <= 4096, `${width} × ${height}`);
    }
  });
});

describe("pages", () => {
  // [field value, current page, page asked for]
  const fieldCases = [
    ["4", 1, 4],
    ["0", 4, 4], // 0 keeps the current page
    ["", 4, 4], // an empty field too
    ["0.4", 4, 4], // rounds to 0
    ["abc", 4, 4],
    ["2.6", 4, 3],
    ["-3", 4, -3], // clamped by the navigation
    ["999", 4, 999],
  ];
  for (const [value, current, asked] of fieldCases) {
    test(`field "${value}" on page ${current} asks for ${asked}`, () => assert.equal(pageFromField(value, current), asked));
  }

  const clampCases = [
    [-3, 10, 1],
    [0, 10, 1],
    [5, 10, 5],
    [999, 10, 10],
    [2, 1, 1],
  ];
  for (const [number, count, page] of clampCases) {
    test(`page ${number} of ${count} → ${page}`, () => assert.equal(clampPage(number, count), page));
  }
});

describe("page labels", () => {
  const labels = ["i", "ii", "iii", "1", "2", "A-1"];
  // [field text, page asked for]
  const cases = [
    ["ii", 2],
    ["III", 3], // regardless of case when nothing matches as written
    ["2", 5], // a label before a number
    ["a-1", 6],
    ["6", 6], // no such label: the number
    ["x", 4], // neither: the current page
  ];
  for (const [value, asked] of cases) {
    test(`field "${value}" asks for page ${asked}`, () => assert.equal(pageFromLabel(value, 4, labels), asked));
  }
  test("without labels the field reads numbers only", () => assert.equal(pageFromLabel("ii", 4, null), 4));
  test("the toolbar shows a label only where it differs from the number", () => {
    assert.deepEqual([1, 4, 5].map((n) => labelBeside(labels, n)), ["i", "1", "2"]);
    assert.equal(labelBeside(["1", "2"], 2), "");
    assert.equal(labelBeside(null, 2), "");
  });
});
