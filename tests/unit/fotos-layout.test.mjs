// The photos-and-PDF page's layout and naming rules as the page calls them:
// a photo's pixels and canvas, its place on A4, and page image names.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { imageFileName, photoCanvas, placeOnA4 } from "../../web/tools/fotos/pdf-utils.js";

const round = (value) => Math.round(value * 100) / 100;

describe("a photo from its pixels to its place on an A4 page", () => {
  // [width, height, angle, drawn, canvas, placed [x, y, width, height] to two decimals]
  const cases = [
    [4000, 3000, 0, [2200, 1650], [2200, 1650], [20, 212.71, 555.28, 416.46]],
    [4000, 3000, 90, [2200, 1650], [1650, 2200], [20, 50.76, 555.28, 740.37]], // stands upright
    [4000, 3000, 180, [2200, 1650], [2200, 1650], [20, 212.71, 555.28, 416.46]], // upside down, not across
    [1000, 3000, 0, [733, 2200], [733, 2200], [164.05, 20, 267.18, 801.89]], // fills the height
    [1000, 3000, 270, [733, 2200], [2200, 733], [20, 328.44, 555.28, 185.01]],
    [400, 300, 90, [2200, 1650], [1650, 2200], [20, 50.76, 555.28, 740.37]], // enlarged before the turn
    [1, 5000, 0, [1, 2200], [1, 2200], [297.46, 20, 0.36, 801.89]], // a sliver keeps one pixel
  ];
  for (const [width, height, angle, drawn, canvas, placed] of cases) {
    test(`${width} × ${height} turned ${angle}°`, () => {
      const sizes = photoCanvas(width, height, angle);
      assert.deepEqual([sizes.drawn.width, sizes.drawn.height], drawn);
      assert.deepEqual([sizes.canvas.width, sizes.canvas.height], canvas);
      const at = placeOnA4(sizes.canvas.width, sizes.canvas.height);
      assert.deepEqual([at.x, at.y, at.width, at.height].map(round), placed);
    });
  }
});

describe("imageFileName", () => {
  // [base, page number, format, name]
  const cases = [
    ["Informe", 1, "jpg", "Informe_pagina_01.jpg"],
    ["Informe", 10, "png", "Informe_pagina_10.png"],
    ["Largo", 123, "png", "Largo_pagina_123.png"], // every digit past 99
    ["otro nombre", 7, "jpg", "otro nombre_pagina_07.jpg"],
  ];
  for (const [base, number, format, name] of cases) {
    test(`${base} page ${number} as ${format}`, () => assert.equal(imageFileName(base, number, format), name));
  }
});
