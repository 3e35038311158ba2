// The scanner's pixel work in Node: corner lists, sheet detection on
// synthetic photos, straightening, and the three enhancement modes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { detect, enhance, full, valid, warp } from "../../web/tools/escaner/geometry.js";
import { phonePhoto } from "../fixtures/scan/phone-photo.mjs";
import { cornersAt, sheetPhoto } from "../fixtures/scan/sheet-photo.mjs";

const luma = (data, i) => 0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2];

function solid(width, height, rgb) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let p = 0; p < data.length; p += 4) data.set([...rgb, 255], p);
  return data;
}

const pixel = (image, x, y) => [...image.data.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 4)];

describe("valid", () => {
  const cases = [
    ["the whole image", full(), true],
    ["a sheet inside the photo", [[0.1, 0.2], [0.9, 0.1], [0.8, 0.9], [0.2, 0.8]], true],
    ["counter-clockwise", [[0, 0], [0, 1], [1, 1], [1, 0]], false],
    ["crossed (two corners swapped)", [[0, 0], [1, 0], [0, 1], [1, 1]], false],
    ["folded: one corner inside the others", [[0, 0], [1, 0], [0.3, 0.3], [0, 1]], false],
    ["a strip exactly at the flatness limit", [[0, 0], [1, 0], [1, 0.008], [0, 0.008]], false],
    ["a strip just above it", [[0, 0], [1, 0], [1, 0.0081], [0, 0.0081]], true],
    ["three corners", [[0, 0], [1, 0], [1, 1]], false],
    ["a corner that is not a number", [[0, 0], [1, 0], [1, NaN], [0, 1]], false],
  ];
  for (const [what, points, expected] of cases) test(what, () => assert.equal(valid(points), expected));

  test("full gives a new list each time", () => {
    const first = full();
    first[0][0] = 0.5;
    assert.deepEqual(full()[0], [0, 0]);
  });
});

describe("detect", () => {
  // Each drawn corner must come back within this many pixels of the 230 px
  // image: the paper test looks two pixels each way, so the found corner
  // sits about 2√2 pixels inside a right-angled corner, deeper in an acute
  // one, plus the pixel grid (pixel i is at coordinate i, as detect reads it).
  const TOLERANCE = 5;
  const W = 230;
  const H = 172;
  const cases = [
    ["an upright sheet", [[0.2, 0.1], [0.8, 0.1], [0.8, 0.9], [0.2, 0.9]]],
    ["a rotated sheet", [[0.3, 0.05], [0.85, 0.25], [0.7, 0.95], [0.15, 0.75]]],
    ["a sheet in perspective", [[0.25, 0.12], [0.75, 0.08], [0.92, 0.94], [0.08, 0.9]]],
  ];
  for (const [what, fractions] of cases) {
    test(`${what} on a dark table is found at its corners`, () => {
      const drawn = cornersAt(fractions, W, H);
      const found = detect(sheetPhoto(W, H, drawn, { text: true }), W, H);
      assert.ok(found, "no sheet found");
      assert.ok(valid(found));
      found.forEach(([x, y], i) => {
        const distance = Math.hypot(x * (W - 1) - drawn[i][0], y * (H - 1) - drawn[i][1]);
        assert.ok(distance <= TOLERANCE, `corner ${i} is ${distance.toFixed(2)} px away`);
      });
    });
  }

  test("a sheet on a table less than 24 levels darker is not found", () => {
    const drawn = cornersAt(cases[0][1], W, H);
    const photo = sheetPhoto(W, H, drawn, { paper: [240, 240, 240], table: [220, 220, 220] });
    assert.equal(detect(photo, W, H), null);
  });

  test("a sheet covering too little of the photo is not found", () => {
    const drawn = cornersAt([[0.4, 0.4], [0.6, 0.4], [0.6, 0.6], [0.4, 0.6]], W, H);
    assert.equal(detect(sheetPhoto(W, H, drawn), W, H), null);
  });

  test("a photo of one colour is not found", () => {
    assert.equal(detect(solid(W, H, [250, 250, 250]), W, H), null);
  });
});

describe("detect under uneven light", () => {
  const [W, H] = [230, 173];
  // Distance of each found corner from the drawn one, as a share of the
  // sheet's shorter side.
  function cornerErrors(found, corners) {
    const side = Math.min(...corners.map(([x, y], i) => Math.hypot(corners[(i + 1) % 4][0] - x, corners[(i + 1) % 4][1] - y)));
    return found.map(([x, y], i) => Math.hypot(x * (W - 1) - corners[i][0], y * (H - 1) - corners[i][1]) / side);
  }

  // Phone photos lit from one spot: the corner farthest from the lamp gets
  // 40 % of its light, darker than the lit table under one threshold.
  const sheets = [
    ["upright", [[0.2, 0.1], [0.8, 0.12], [0.85, 0.9], [0.15, 0.88]]],
    ["in perspective", [[0.25, 0.12], [0.75, 0.08], [0.92, 0.94], [0.08, 0.9]]],
    ["turned", [[0.3, 0.05], [0.85, 0.25], [0.7, 0.95], [0.15, 0.75]]],
    ["filling the photo", [[0.12, 0.15], [0.9, 0.1], [0.88, 0.88], [0.1, 0.92]]],
    ["small", [[0.22, 0.2], [0.7, 0.18], [0.78, 0.85], [0.18, 0.8]]],
  ];
  // [lamp, table colour]: the dim corner is bottom-right, bottom-left, then top.
  const lights = [
    [[0.1, 0.1], [70, 60, 50]],
    [[0.9, 0.2], [40, 36, 32]],
    [[0.5, 0.9], [95, 90, 80]],
  ];
  for (const [what, fractions] of sheets) {
    for (const [index, [lamp, table]] of lights.entries()) {
      test(`a sheet ${what}, lamp at ${lamp}: every corner within 2 % of the sheet's side`, () => {
        const { data, corners } = phonePhoto(W, H, fractions, { lamp, table, seed: index + 1 });
        const found = detect(data, W, H);
        assert.ok(found, "no sheet found");
        const errors = cornerErrors(found, corners);
        assert.ok(Math.max(...errors) <= 0.02, `corners off by ${errors.map((e) => `${(e * 100).toFixed(1)} %`).join(", ")}`);
      });
    }
  }

  test("a table nearly as light as the dim paper is not taken for the sheet", () => {
    // Table at 45 % of the paper, heavy grain, light falling to 34 %:
    // growing the sheet into its dim corner runs out over the table too.
    const fractions = [[0.21, 0.13], [0.74, 0.11], [0.73, 0.86], [0.2, 0.88]];
    const { data, corners } = phonePhoto(W, H, fractions, { lamp: [0.2, 0.1], table: [107, 96, 86], dimmest: 0.34, noise: 15 });
    const found = detect(data, W, H);
    assert.ok(found, "no sheet found");
    // Each corner on the sheet or near it, none out at the photo's frame.
    cornerErrors(found, corners).forEach((error, i) => assert.ok(error < 0.3, `corner ${i} off by ${(error * 100).toFixed(1)} %`));
  });
});

describe("warp", () => {
  test("the whole image gives one pixel less each way, its colours unchanged", () => {
    const photo = sheetPhoto(1000, 800, cornersAt([[0.2, 0.1], [0.8, 0.1], [0.8, 0.9], [0.2, 0.9]], 1000, 800));
    // Marked corners: the output's corners must be these very pixels.
    const marks = [[0, 0, [255, 0, 0]], [999, 0, [0, 255, 0]], [999, 799, [0, 0, 255]], [0, 799, [255, 255, 0]]];
    for (const [x, y, rgb] of marks) photo.set(rgb, (y * 1000 + x) * 4);
    const out = warp(photo, 1000, 800, full());
    assert.deepEqual([out.width, out.height], [999, 799]);
    assert.deepEqual(pixel(out, 0, 0), [255, 0, 0, 255]);
    assert.deepEqual(pixel(out, 998, 0), [0, 255, 0, 255]);
    assert.deepEqual(pixel(out, 998, 798), [0, 0, 255, 255]);
    assert.deepEqual(pixel(out, 0, 798), [255, 255, 0, 255]);
    // Every output pixel is the source pixel nearest its place.
    for (const [x, y] of [[400, 300], [500, 50], [123, 777]]) {
      const source = [Math.floor((x * 999) / 998 + 0.5), Math.floor((y * 799) / 798 + 0.5)];
      assert.deepEqual(pixel(out, x, y), [...photo.subarray((source[1] * 1000 + source[0]) * 4, (source[1] * 1000 + source[0]) * 4 + 4)]);
    }
  });

  // [source size, cap, output size]
  const sizes = [
    [[2000, 1000], 1650, [1650, 825]], // longer side held at the cap
    [[1000, 2000], 1650, [825, 1650]],
    [[1000, 800], 500, [500, 400]],
    [[3, 3], 1650, [2, 2]], // never below 2 × 2
  ];
  for (const [[w, h], cap, expected] of sizes) {
    test(`${w} × ${h} with cap ${cap} gives ${expected.join(" × ")}`, () => {
      const out = warp(solid(w, h, [9, 9, 9]), w, h, full(), cap);
      assert.deepEqual([out.width, out.height], expected);
    });
  }

  test("a quadrilateral in perspective maps its corners onto the output's corners", () => {
    const [w, h] = [400, 300];
    const points = [[0.2, 0.1], [0.7, 0.2], [0.9, 0.9], [0.1, 0.8]];
    const photo = solid(w, h, [128, 128, 128]);
    const colours = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 0]];
    points.forEach(([x, y], i) => photo.set(colours[i], (Math.round(y * (h - 1)) * w + Math.round(x * (w - 1))) * 4));
    const out = warp(photo, w, h, points);
    const last = [out.width - 1, out.height - 1];
    const outputCorners = [[0, 0], [last[0], 0], last, [0, last[1]]];
    outputCorners.forEach(([x, y], i) => assert.deepEqual(pixel(out, x, y), [...colours[i], 255], `corner ${i}`));
    // Longer of the opposite edges, in source pixels.
    const A = [0.2 * 399, 0.1 * 299];
    const B = [0.7 * 399, 0.2 * 299];
    const C = [0.9 * 399, 0.9 * 299];
    const D = [0.1 * 399, 0.8 * 299];
    const length = (P, Q) => Math.hypot(Q[0] - P[0], Q[1] - P[1]);
    assert.deepEqual(
      [out.width, out.height],
      [Math.round(Math.max(length(A, B), length(D, C))), Math.round(Math.max(length(A, D), length(B, C)))],
    );
  });

  test("corners with B, C and D in line fall back to the affine map through A, B and D", () => {
    const [w, h] = [11, 11];
    const photo = solid(w, h, [128, 128, 128]);
    // A = (0, 0), B = (10, 0), C = (5, 5) on the line from B to D = (0, 10).
    const points = [[0, 0], [1, 0], [0.5, 0.5], [0, 1]];
    photo.set([255, 0, 0], 0);
    photo.set([0, 255, 0], 10 * 4);
    photo.set([0, 0, 255], (10 * w) * 4);
    photo.set([255, 255, 0], (10 * w + 10) * 4);
    const out = warp(photo, w, h, points);
    const last = [out.width - 1, out.height - 1];
    assert.deepEqual(pixel(out, 0, 0), [255, 0, 0, 255]);
    assert.deepEqual(pixel(out, last[0], 0), [0, 255, 0, 255]);
    assert.deepEqual(pixel(out, 0, last[1]), [0, 0, 255, 255]);
    // A + (B − A) + (D − A) = (10, 10): the parallelogram's fourth corner.
    assert.deepEqual(pixel(out, last[0], last[1]), [255, 255, 0, 255]);
  });
});

describe("enhance", () => {
  // A 48 × 48 image white at every sampled (even, even) pixel: the paper
  // estimate is 255 everywhere, so the gain is held at 1.
  function onWhite(values) {
    const data = solid(48, 48, [255, 255, 255]);
    values.forEach((rgb, i) => data.set(rgb, ((2 * i + 1) * 48 + 1) * 4));
    return data;
  }
  const valueAt = (data, i) => [...data.subarray(((2 * i + 1) * 48 + 1) * 4, ((2 * i + 1) * 48 + 1) * 4 + 4)];

  test('"color" changes nothing', () => {
    const photo = sheetPhoto(60, 40, cornersAt([[0.1, 0.1], [0.9, 0.1], [0.9, 0.9], [0.1, 0.9]], 60, 40), { falloff: 0.4 });
    const before = photo.slice();
    enhance(photo, 60, 40, "color");
    assert.deepEqual(photo, before);
  });

  test('"auto" stretches contrast around 127 and rounds halves to even', () => {
    const data = onWhite([[77, 177, 127], [0, 255, 140], [100, 100, 100]]);
    data[((1 * 48) + 1) * 4 + 3] = 7; // alpha stays as it is
    enhance(data, 48, 48, "auto");
    // 77 → 70.5 → 70 (even), 177 → 183.5 → 184, 127 stays; 0 and 255 clamp.
    assert.deepEqual(valueAt(data, 0), [70, 184, 127, 7]);
    assert.deepEqual(valueAt(data, 1), [0, 255, 142, 255]);
    assert.deepEqual(valueAt(data, 2), [96, 96, 96, 255]);
  });

  test('"auto" rounds the same way into a plain byte array', () => {
    const clamped = onWhite([[77, 177, 127], [0, 255, 140], [100, 100, 100]]);
    const plain = new Uint8Array(clamped);
    enhance(clamped, 48, 48, "auto");
    enhance(plain, 48, 48, "auto");
    assert.deepEqual([...plain], [...clamped]);
  });

  test('"auto" is also what any other mode does', () => {
    const [a, b] = [onWhite([[77, 177, 60]]), onWhite([[77, 177, 60]])];
    enhance(a, 48, 48, "auto");
    enhance(b, 48, 48, "sepia");
    assert.deepEqual(a, b);
  });

  test('"bw" leaves only pure black and pure white, cut at 183 after the gain', () => {
    const [w, h] = [120, 90];
    const photo = sheetPhoto(w, h, cornersAt([[0.05, 0.05], [0.95, 0.05], [0.95, 0.95], [0.05, 0.95]], w, h), {
      text: true,
      falloff: 0.3,
    });
    enhance(photo, w, h, "bw");
    for (let p = 0; p < photo.length; p += 4) {
      assert.ok(photo[p] === photo[p + 1] && photo[p] === photo[p + 2] && (photo[p] === 0 || photo[p] === 255), `pixel ${p / 4}`);
    }
    // Grey 183 itself may land a hair under the cut in floating point.
    const cut = onWhite([[184, 184, 184], [182, 182, 182]]);
    enhance(cut, 48, 48, "bw");
    assert.deepEqual([valueAt(cut, 0)[0], valueAt(cut, 1)[0]], [255, 0]);
  });

  test('"auto" evens out light falling off across the sheet and keeps the text dark', () => {
    const [w, h] = [480, 360];
    const photo = sheetPhoto(w, h, [[0, 0], [w, 0], [w, h], [0, h]], { paper: [240, 240, 240], text: true, falloff: 0.4 });
    // Mean luma of the paper (not text) in a column band.
    const paperLuma = (data, x0) => {
      let sum = 0;
      let count = 0;
      for (let y = 4; y < h; y += 12) {
        for (let x = x0; x < x0 + 20; x++) {
          sum += luma(data, (y * w + x) * 4);
          count++;
        }
      }
      return sum / count;
    };
    const before = [paperLuma(photo, 10), paperLuma(photo, w - 30)];
    assert.ok(before[0] - before[1] > 80);
    enhance(photo, w, h, "auto");
    const after = [paperLuma(photo, 10), paperLuma(photo, w - 30)];
    assert.ok(Math.abs(after[0] - after[1]) < 12, `paper ${after.map(Math.round)}`);
    assert.ok(after.every((value) => value > 235), `paper ${after.map(Math.round)}`);
    assert.ok(luma(photo, (12 * w + 20) * 4) < 40, "text stays dark");
  });
});
