// The photos-and-PDF page's rules: page lists, output base names, fitting.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { fileBase, fit, selectedPages } from "../../web/tools/fotos/pdf-utils.js";

describe("selectedPages on a 5-page PDF", () => {
  // [typed text, pages]
  const accepted = [
    ["", [1, 2, 3, 4, 5]],
    [" \t\n\u00a0\u2003", [1, 2, 3, 4, 5]], // only white space, Unicode spaces included
    ["2", [2]],
    ["2-2", [2]],
    ["3, 1", [1, 3]], // ascending whatever the order typed
    ["5, 1-3", [1, 2, 3, 5]],
    ["1-3, 2", [1, 2, 3]], // each page once
    [" 2 \u2009-\u00a04 ", [2, 3, 4]], // spaces around the hyphen and the piece
    ["005", [5]], // leading zeros are decimal, not octal
    ["1-5,1-5,3", [1, 2, 3, 4, 5]],
  ];
  for (const [text, pages] of accepted) {
    test(`accepts ${JSON.stringify(text)}`, () => assert.deepEqual(selectedPages(text, 5), pages));
  }

  const refused = [
    "0",
    "2-1", // reversed
    "6", // past the end
    "4-6",
    "1,", // trailing comma: an empty piece
    "1,,2",
    "1;2",
    "1–3", // en dash
    "1 2", // space between numbers
    "-3",
    "3-",
    "+2",
    "1.5",
    "dos",
    "1e0",
    "٣", // a digit, but not an ASCII one
    "99999999999999999999", // huge numbers are past the end, not wrapped
  ];
  for (const text of refused) {
    test(`refuses ${JSON.stringify(text)} naming the page count`, () =>
      assert.throws(() => selectedPages(text, 5), { message: "Indica páginas válidas del 1 al 5." }));
  }
});

describe("fileBase", () => {
  // [text, fallback, base]
  const cases = [
    ["", "Mis_fotos", "Mis_fotos"],
    ["    ", "Mis_fotos", "Mis_fotos"],
    ["viaje.PDF", "Mis_fotos", "viaje"],
    ["  Informe anual.pdf  ", "Paginas", "Informe anual"],
    ["foto.JPEG", "Paginas", "foto"],
    ["a.jpg.png", "Paginas", "a.jpg"], // one extension only
    ["notas.txt", "Paginas", "notas.txt"], // unknown extensions stay
    ['a<b>c:d"e/f\\g|h?i*j', "Paginas", "a_b_c_d_e_f_g_h_i_j"],
    ["línea\u0001\ttab\u001f", "Paginas", "línea__tab_"], // control characters inside the name
    ["fin. . ..", "Paginas", "fin"], // trailing dots and spaces
    ["...oculto", "Paginas", "...oculto"], // leading dots stay
    ["fin .pdf", "Paginas", "fin"], // the extension goes before the trailing space
    ["..pdf", "Paginas", "Paginas"], // nothing left
    [".pdf", "Paginas", "Paginas"],
    ["Año_ñandú", "Paginas", "Año_ñandú"],
  ];
  for (const [text, fallback, base] of cases) {
    test(`${JSON.stringify(text)} → ${JSON.stringify(base)}`, () => assert.equal(fileBase(text, fallback), base));
  }
});

describe("fit and the A4 layout of photos", () => {
  // How the page lays out a photo: the longer side to 2200 pixels (nearest
  // whole pixel, a half up), the encoded image into 555.28 × 801.89 points,
  // centred on the 595.28 × 841.89 page. Positions to two decimals.
  const place = (width, height, angle) => {
    const sized = fit(width, height, 2200, 2200);
    let [w, h] = [Math.max(1, Math.round(sized.width)), Math.max(1, Math.round(sized.height))];
    if (angle % 180 === 90) [w, h] = [h, w];
    const drawn = fit(w, h, 555.28, 801.89);
    const round = (value) => Math.round(value * 100) / 100;
    return {
      pixels: [w, h],
      drawn: [round(drawn.width), round(drawn.height)],
      at: [round((595.28 - drawn.width) / 2), round((841.89 - drawn.height) / 2)],
    };
  };
  // [width, height, angle, layout]
  const cases = [
    [4000, 3000, 0, { pixels: [2200, 1650], drawn: [555.28, 416.46], at: [20, 212.71] }],
    [4000, 3000, 90, { pixels: [1650, 2200], drawn: [555.28, 740.37], at: [20, 50.76] }],
    [1000, 3000, 0, { pixels: [733, 2200], drawn: [267.18, 801.89], at: [164.05, 20] }],
    [1000, 3000, 270, { pixels: [2200, 733], drawn: [555.28, 185.01], at: [20, 328.44] }],
    [800, 600, 0, { pixels: [2200, 1650], drawn: [555.28, 416.46], at: [20, 212.71] }], // enlarged
  ];
  for (const [width, height, angle, layout] of cases) {
    test(`${width} × ${height} turned ${angle}°`, () => assert.deepEqual(place(width, height, angle), layout));
  }

  test("is unrounded and enlarges as well as reduces", () => {
    assert.deepEqual(fit(3, 1, 10, 10), { width: 10, height: 10 / 3 });
    assert.deepEqual(fit(100, 50, 20, 20), { width: 20, height: 10 });
  });
});
