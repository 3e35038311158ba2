import assert from "node:assert/strict";
import { test } from "node:test";
import { gridLines } from "../../web/table-grid.js";
import { darkestPooled, fineFactor } from "../../web/lector/table-pixels.js";

// RGBA image of width × height filled by colourAt(x, y) → [r, g, b].
function image(width, height, colourAt) {
  const pixels = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) pixels.set([...colourAt(x, y), 255], (y * width + x) * 4);
  }
  return pixels;
}

test("a grey rule smoothed over two coarse columns is lost, and kept when drawn finer and pooled", () => {
  // A 1.25-pixel rule of #808080 starting 0.3 pixel into column 20: what a
  // plain drawing gives (two light columns), and the same at 4 × finer.
  const coarse = image(50, 10, (x) => (x === 20 ? [166, 166, 166] : x === 21 ? [185, 185, 185] : [255, 255, 255]));
  assert.deepEqual(gridLines(coarse, 50, 10, true), []);
  const fine = image(200, 40, (x) => (x >= 82 && x < 86 ? [128, 128, 128] : [255, 255, 255]));
  const pooled = darkestPooled(fine, 200, 40, 4);
  assert.equal(pooled.length, 50 * 10 * 4);
  assert.deepEqual(gridLines(pooled, 50, 10, true), [41 / 100]);
});

test("pooling keeps a block's darkest pixel whole and leaves even shading as it is", () => {
  // Red and blue fine pixels are never mixed into a dark one.
  const colours = [[250, 0, 0], [0, 0, 250], [200, 200, 200], [240, 240, 240]];
  const block = image(2, 2, (x, y) => colours[y * 2 + x]);
  assert.deepEqual([...darkestPooled(block, 2, 2, 2)], [200, 200, 200, 255]);
  const shaded = image(6, 6, () => [192, 192, 192]);
  assert.deepEqual([...darkestPooled(shaded, 6, 6, 3)], Array(4).fill([192, 192, 192, 255]).flat());
});

test("the finer drawing stays within its pixel budget", () => {
  // [crop width, crop height, factor]
  const cases = [[300, 200, 4], [990, 1400, 2], [1400, 1400, 2], [4000, 4000, 1], [0, 0, 4]];
  for (const [width, height, factor] of cases) assert.equal(fineFactor(width, height), factor, `${width} × ${height}`);
});
