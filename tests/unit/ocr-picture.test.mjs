// The picture handed to the OCR engine (web/comun/ocr-picture.js): a binary
// greymap with the engine's own colour weights, whatever the alpha.
import assert from "node:assert/strict";
import { test } from "node:test";
import { greymap } from "../../web/comun/ocr-picture.js";

test("each pixel's grey, with the engine's weights, after a PGM header of its size", () => {
  const pixels = [
    // [r, g, b, a] → grey
    [[0, 0, 0, 255], 0],
    [[255, 255, 255, 255], 255],
    [[255, 0, 0, 255], 77],
    [[0, 255, 0, 255], 128],
    [[0, 0, 255, 255], 51],
    [[200, 100, 50, 0], 120],
    [[1, 1, 1, 255], 1],
  ];
  const rgba = new Uint8ClampedArray(pixels.flatMap(([colour]) => colour));
  const bytes = greymap(rgba, 7, 1);
  const header = "P5\n7 1\n255\n";
  assert.equal(new TextDecoder().decode(bytes.subarray(0, header.length)), header);
  assert.deepEqual([...bytes.subarray(header.length)], pixels.map(([, grey]) => grey));
});
