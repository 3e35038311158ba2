import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { PDFDocument, StandardFonts, degrees } from "pdf-lib";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";

import { gridLines, cellsFrom, cleanTable, excelValue } from "../../web/table-grid.js";

const WHITE = [255, 255, 255];
const BLACK = [0, 0, 0];

function blankImage(width, height) {
  return { width, height, pixels: new Uint8ClampedArray(width * height * 4).fill(255) };
}

// Paints the pixels x0 <= x < x1, y0 <= y < y1.
function fill(image, x0, y0, x1, y1, [r, g, b] = BLACK, alpha = 255) {
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const i = (y * image.width + x) * 4;
      image.pixels[i] = r;
      image.pixels[i + 1] = g;
      image.pixels[i + 2] = b;
      image.pixels[i + 3] = alpha;
    }
  }
  return image;
}

const columnRule = (image, x, thickness = 1, colour = BLACK) =>
  fill(image, x, 0, x + thickness, image.height, colour);
const rowRule = (image, y, thickness = 1, colour = BLACK) =>
  fill(image, 0, y, image.width, y + thickness, colour);

const vertical = (image) => gridLines(image.pixels, image.width, image.height, true);
const horizontal = (image) => gridLines(image.pixels, image.width, image.height, false);

describe("gridLines", () => {
  it("finds nothing in a blank or empty image", () => {
    assert.deepEqual(vertical(blankImage(100, 80)), []);
    assert.deepEqual(horizontal(blankImage(100, 80)), []);
    assert.deepEqual(vertical(blankImage(0, 0)), []);
    assert.deepEqual(horizontal(blankImage(0, 0)), []);
  });

  it("gives one position per rule, whatever its thickness", () => {
    const thin = columnRule(blankImage(100, 60), 50);
    assert.deepEqual(vertical(thin), [0.5]);
    assert.deepEqual(horizontal(thin), [], "a vertical rule is no horizontal line");

    // 49, 50 and 51 dark: the middle scan line.
    assert.deepEqual(vertical(columnRule(blankImage(100, 60), 49, 3)), [0.5]);
    // An even thickness lands between its two middle scan lines.
    assert.deepEqual(horizontal(rowRule(blankImage(60, 200), 99, 2)), [0.4975]);
  });

  it("closes a run that reaches the far edge", () => {
    // Columns 90 to 99 of 100: (90 + 99) / 200.
    assert.deepEqual(vertical(fill(blankImage(100, 40), 90, 0, 100, 40)), [0.945]);
  });

  it("finds the inner rules of a ruled table and drops its frame", () => {
    const image = blankImage(400, 300);
    // Frame marked just along the table: rules on the first and last scan lines.
    columnRule(image, 0, 2); columnRule(image, 398, 2);
    rowRule(image, 0, 2); rowRule(image, 298, 2);
    columnRule(image, 100); columnRule(image, 199, 3); columnRule(image, 300);
    rowRule(image, 60); rowRule(image, 120, 4); rowRule(image, 240);
    assert.deepEqual(vertical(image), [0.25, 0.5, 0.75]);
    assert.deepEqual(horizontal(image), [0.2, 121.5 / 300, 0.8]);
  });

  it("keeps border and double-rule limits", () => {
    const cases = [
      // [dark column indexes in a 1000-wide image, expected positions, why]
      [[10], [], "1 % from the left edge hugs the border"],
      [[990], [], "1 % from the right edge hugs the border"],
      [[16], [], "1.6 % is inside the border limit but not beyond 1.8 %"],
      [[19], [0.019], "1.9 % is the first position"],
      [[10, 30], [0.03], "a dropped border rule does not move the last position"],
      [[500, 510], [0.5], "a double rule 1 % apart gives one line"],
      [[500, 518], [0.5], "exactly 1.8 % apart is not more than 1.8 %"],
      [[500, 519], [0.5, 0.519], "1.9 % apart are two lines"],
      [[500, 510, 520], [0.5, 0.52], "the dropped middle rule leaves the last position at 0.5"],
      [[984], [0.984], "just inside the right border"],
      [[985], [], "exactly 98.5 % is not strictly inside"],
    ];
    for (const [columns, expected, why] of cases) {
      const image = blankImage(1000, 20);
      for (const x of columns) columnRule(image, x);
      assert.deepEqual(vertical(image), expected, why);
    }
  });

  it("counts only pixels whose red, green and blue are all below 155", () => {
    const cases = [
      // [colour, alpha, found]
      [[154, 154, 154], 255, true],
      [[0, 0, 0], 0, true], // alpha is ignored
      [[155, 155, 155], 255, false], // light grey
      [[200, 200, 200], 255, false],
      [[255, 0, 0], 255, false], // pure red
      [[0, 0, 255], 255, false], // pure blue
      [[0, 155, 0], 255, false],
    ];
    for (const [colour, alpha, found] of cases) {
      const image = fill(blankImage(100, 50), 50, 0, 51, 50, colour, alpha);
      assert.deepEqual(vertical(image), found ? [0.5] : [], `rgb ${colour} alpha ${alpha}`);
    }
  });

  it("needs a scan line at least 66 % dark", () => {
    const cases = [
      // [image height, dark pixels of the rule, found]
      [100, 66, true],
      [100, 65, false],
      [150, 99, true],
      [150, 98, false],
      [3, 2, true], // 66.7 %
    ];
    for (const [height, dark, found] of cases) {
      const image = fill(blankImage(100, height), 50, 0, 51, dark);
      assert.deepEqual(vertical(image), found ? [0.5] : [], `${dark} of ${height}`);
    }
  });

  it("finds dashed rules dense enough and misses sparse ones", () => {
    const dashedRule = (dash, gap) => {
      const image = blankImage(200, 100);
      for (let x = 0; x < image.width; x += dash + gap) fill(image, x, 50, Math.min(x + dash, image.width), 52);
      return horizontal(image);
    };
    assert.deepEqual(dashedRule(6, 2), [0.505], "75 % dark");
    assert.deepEqual(dashedRule(2, 1), [0.505], "67 % dark");
    assert.deepEqual(dashedRule(4, 4), [], "50 % dark");
    assert.deepEqual(dashedRule(1, 2), [], "dotted, 34 % dark");
  });

  it("finds no lines in a table without rules", () => {
    // Rows of glyph-sized dark blocks, like text set in columns.
    const image = blankImage(600, 400);
    for (let row = 20; row < 380; row += 24) {
      for (let x = 20; x < 580; x += 9) {
        if ((x / 9 + row) % 7 !== 0) fill(image, x, row, x + 6, row + 10);
      }
    }
    assert.deepEqual(vertical(image), []);
    assert.deepEqual(horizontal(image), []);
  });

  it("gives vertical positions in widths and horizontal ones in heights", () => {
    // The crop of a page shown rotated is wide and low.
    const image = blankImage(300, 120);
    columnRule(image, 90);
    rowRule(image, 30);
    fill(image, 200, 0, 201, 80); // 80 of 120 pixels: 66.7 % of the height
    fill(image, 0, 90, 150, 91); // 150 of 300 pixels: half the width
    assert.deepEqual(vertical(image), [0.3, 200 / 300]);
    assert.deepEqual(horizontal(image), [0.25]);
  });

  it("refuses pixel data that does not cover the image", () => {
    assert.throws(() => gridLines(new Uint8ClampedArray(10), 10, 10, true), RangeError);
    assert.throws(() => gridLines(new Uint8ClampedArray(400), 10.5, 10, true), RangeError);
  });
});

// A portrait page of 200 by 100 points without rotation.
const flatViewport = {
  width: 200,
  height: 100,
  convertToViewportPoint: (x, y) => [x, 100 - y],
};

// A text item with its baseline's left end at (x, y) on the displayed page.
const item = (str, x, y, { width = 10, height = 10 } = {}) =>
  ({ str, transform: [height, 0, 0, height, x, 100 - y], width, height });

describe("cellsFrom", () => {
  it("makes one row per y interval and one column per x interval", () => {
    assert.deepEqual(cellsFrom([], flatViewport, [0, 0.3, 0.6, 1], [0.1, 0.9]), [["", "", ""]]);
    assert.deepEqual(cellsFrom([], flatViewport, [0.2], [0, 1]), [[]]);
  });

  it("places items by their reference point, not their origin", () => {
    // Division at 100 points; reference x = x + min(width, size) / 2.
    const grid = cellsFrom([
      item("izquierda", 90, 50, { width: 20 }), // 95
      item("derecha", 97, 70, { width: 20 }), // 102: mostly right of the division
      item("corto", 98, 30, { width: 1 }), // 98.5
      item("grande", 70, 80, { width: 100, height: 40 }), // 90: half the size caps the shift
    ], flatViewport, [0, 0.5, 1], [0, 1]);
    assert.deepEqual(grid, [["corto\nizquierda\ngrande", "derecha"]]);
  });

  it("lifts the reference point 35 % of the size above the baseline", () => {
    // Division at y 50: a baseline at 53 has its point at 49.5.
    const grid = cellsFrom([item("arriba", 10, 53), item("abajo", 10, 54)], flatViewport, [0, 1], [0, 0.5, 1]);
    assert.deepEqual(grid, [["arriba"], ["abajo"]]);
  });

  it("includes an interval's lower division and drops points outside the divisions", () => {
    const xCuts = [0.25, 0.5, 0.75];
    const yCuts = [0.2, 0.5, 0.8];
    const grid = cellsFrom([
      item("en la división", 95, 53.5), // point (100, 50): both inner divisions
      item("en el final", 145, 40), // x point 150: the last division
      item("antes", 40, 40), // x point 45 < 50
      item("fuera abajo", 60, 83.5), // y point 80: the last division
      item("dentro", 60, 30),
    ], flatViewport, xCuts, yCuts);
    assert.deepEqual(grid, [["dentro", ""], ["", "en la división"]]);
  });

  it("skips items without text or transform and defaults sizes", () => {
    const grid = cellsFrom([
      { type: "beginMarkedContent" },
      { str: "", transform: [1, 0, 0, 1, 10, 50], width: 0, height: 10 },
      { str: "sin transform", width: 10, height: 10 },
      // height 0 counts as 10 high, width missing as 0: point (10, 56.5).
      { str: "cero", transform: [0, 0, 0, 0, 10, 100 - 60] },
    ], flatViewport, [0, 0.5], [0.5, 0.6]);
    assert.deepEqual(grid, [["cero"]]);
  });

  it("joins the items of one line with a space only across a gap", () => {
    const cases = [
      // [items of one line, expected cell text, why]
      [[item("Tot", 10, 50, { width: 15 }), item("al", 26, 50)], "Total", "1 point at size 10 joins directly"],
      [[item("Total", 10, 50, { width: 20 }), item("neto", 33, 50)], "Total neto", "3 points is more than 1.4"],
      [[item("Total", 10, 50, { width: 20 }), item("neto", 80, 50)], "Total neto", "a wide gap never splits a cell"],
      [[item("Total ", 10, 50, { width: 20 }), item("neto", 33, 50)], "Total neto", "text already ends with whitespace"],
      [[item("Total", 10, 50, { width: 20 }), item(" neto", 33, 50)], "Total neto", "item begins with whitespace"],
      [[item("A  B", 10, 50, { width: 20 })], "A  B", "whitespace inside an item is kept"],
      [[item("neto", 33, 50), item("Total", 10, 50, { width: 20 })], "Total neto", "items are ordered by x"],
      // The right edge to beat is the largest so far, not the last item's.
      [[item("Nombre", 10, 50, { width: 50 }), item("x", 20, 50, { width: 5 }), item("s", 60.5, 50)],
        "Nombrexs", "gap measured from the widest item before"],
      [[item("Importe", 10, 50, { width: 40, height: 20 }), item("total", 52, 50, { height: 20 })],
        "Importetotal", "2 points at size 20 is below 2.8"],
    ];
    for (const [items, expected, why] of cases) {
      assert.deepEqual(cellsFrom(items, flatViewport, [0, 1], [0, 1]), [[expected]], why);
    }
  });

  it("splits lines by baseline against the first item of the line", () => {
    const oneCell = (items) => cellsFrom(items, flatViewport, [0, 1], [0, 1])[0][0];
    assert.equal(oneCell([item("uno", 10, 50, { width: 15 }), item("dos", 30, 52.5)]), "uno dos", "2.5 points apart");
    assert.equal(oneCell([item("uno", 10, 50), item("dos", 10, 52.7)]), "uno\ndos", "2.7 points apart");
    assert.equal(oneCell([item("a", 10, 50), item("b", 30, 52), item("c", 50, 54)]), "a b\nc",
      "the third item is 4 points from the line's first");
    assert.equal(oneCell([item("alto", 10, 50, { width: 40, height: 40 }), item("texto", 60, 58, { height: 40 })]),
      "alto texto", "no upper bound: 10.4 points at size 40");
    assert.equal(oneCell([item("b", 10, 80), item("a", 10, 20), item(" ", 10, 50)]), "a\nb",
      "lines top to bottom, blank lines left out");
  });

  it("places the text of a rotated page by its displayed position", async () => {
    // A page 600 wide and 400 high shown turned by 90 degrees: 400 wide, 600 high.
    // Its text is written turned back so it reads across the display.
    const document = await PDFDocument.create();
    const font = await document.embedFont(StandardFonts.Helvetica);
    const page = document.addPage([600, 400]);
    page.setRotation(degrees(90));
    // With this rotation a displayed point (X, Y) is the page point (Y, X).
    const write = (text, displayX, displayY) =>
      page.drawText(text, { x: displayY, y: displayX, size: 10, font, rotate: degrees(90) });
    write("Concepto", 40, 100);
    write("Importe", 240, 100);
    write("Luz", 40, 400);
    write("45,10 €", 240, 400);

    const pdf = await pdfjs.getDocument({ data: await document.save(), verbosity: 0 }).promise;
    try {
      const pdfPage = await pdf.getPage(1);
      const viewport = pdfPage.getViewport({ scale: 1 });
      const { items } = await pdfPage.getTextContent();
      assert.deepEqual([viewport.width, viewport.height], [400, 600]);
      const grid = cellsFrom(items, viewport, [0.05, 0.5, 0.95], [0.1, 0.5, 0.9]);
      assert.deepEqual(grid, [["Concepto", "Importe"], ["Luz", "45,10 €"]]);
    } finally {
      await pdf.destroy();
    }
  });
});

describe("cleanTable", () => {
  it("trims cells and drops empty rows and columns", () => {
    const rows = [
      ["", " ", "\n"],
      [" Concepto ", "", "Importe\n"],
      ["", "", ""],
      ["Luz", " ", "45,10 €"],
    ];
    assert.deepEqual(cleanTable(rows), [["Concepto", "Importe"], ["Luz", "45,10 €"]]);
    assert.deepEqual(rows[1][0], " Concepto ", "the input grid is left as it was");
  });

  it("becomes empty when no cell has text", () => {
    assert.deepEqual(cleanTable([["", " "], ["\n", ""]]), []);
    assert.deepEqual(cleanTable([]), []);
  });

  it("pads short rows and keeps the text of longer ones", () => {
    assert.deepEqual(cleanTable([["a", "b"], ["c"]]), [["a", "b"], ["c", ""]]);
    assert.deepEqual(cleanTable([["a"], ["b", "c"]]), [["a", ""], ["b", "c"]]);
  });

  it("joins a web address broken over lines and leaves other line breaks", () => {
    const cases = [
      // [cell, expected]
      ["https://www.ejemplo.es/informes/\n2024/anual.pdf", "https://www.ejemplo.es/informes/2024/anual.pdf"],
      ["HTTP://sede.ejemplo.gob.es/tra\r\n  mite?id=7 ", "HTTP://sede.ejemplo.gob.es/tramite?id=7"],
      ["http://ejemplo\n.es/ruta", "http://ejemplo.es/ruta"],
      ["Importe\ntotal", "Importe\ntotal"],
      ["https://ejemplo.es/a b\nc", "https://ejemplo.es/a b\nc"], // a piece holds a space
      ["http://intranet/\nruta", "http://intranet/\nruta"], // host name without a dot
      ["https://ejemplo.es:99999/\nruta", "https://ejemplo.es:99999/\nruta"], // not a URL
      ["ftp://ejemplo.es/\nruta", "ftp://ejemplo.es/\nruta"], // another scheme
      ["Ver https://ejemplo.es/\nruta", "Ver https://ejemplo.es/\nruta"], // does not begin with it
      ["https://ejemplo.es/ruta", "https://ejemplo.es/ruta"],
    ];
    for (const [cell, expected] of cases) {
      assert.deepEqual(cleanTable([[cell]]), [[expected]], JSON.stringify(cell));
    }
  });
});

describe("excelValue", () => {
  it("types euro amounts and plain integers as numbers and the rest as text", () => {
    const cases = [
      // [cell text, value]
      ["1234,56 €", 1234.56],
      ["1234.56€", 1234.56],
      ["12,5\u00a0€", 12.5], // no-break space
      ["12,50\u202f€", 12.5], // narrow no-break space
      ["0,05 €", 0.05],
      ["-7 €", -7],
      ["\u22127,25 €", -7.25], // the typographic minus sign of typeset PDFs
      ["-0,00 €", 0], // no negative zero
      ["007 €", 7],
      ["  45,10 €  ", 45.1],
      ["123456789012345 €", 123456789012345], // 15 digits are kept exactly
      ["12", 12],
      ["0", 0],
      [" 2024 ", 2024],
      ["12345678901234", 12345678901234],
      // Thousands separators: "1.234" could be read either way.
      ["1.234,56 €", "1.234,56 €"],
      ["1.234 €", "1.234 €"],
      ["1 234 €", "1 234 €"],
      ["12,345 €", "12,345 €"], // three decimals
      ["+5 €", "+5 €"],
      ["5- €", "5- €"],
      ["€ 12", "€ 12"],
      ["€12", "€12"],
      ["12 EUR", "12 EUR"],
      ["12 € 50", "12 € 50"],
      [",5 €", ",5 €"],
      ["€", "€"],
      // More digits than a workbook keeps would save another amount.
      ["1234567890123456 €", "1234567890123456 €"],
      ["12345678901234567890,12 €", "12345678901234567890,12 €"],
      ["-12", "-12"],
      ["12,5", "12,5"],
      ["12.5", "12.5"],
      ["007", "007"],
      ["00123", "00123"],
      ["123456789012345", "123456789012345"], // 15 digits: identifiers stay exact
      ["12 %", "12 %"],
      ["12,5%", "12,5%"],
      ["15/03/2024", "15/03/2024"],
      ["2024-03-15", "2024-03-15"],
      ["ES7620770024003102575766", "ES7620770024003102575766"],
      ["B12345678", "B12345678"],
      ["", ""],
    ];
    for (const [text, expected] of cases) {
      assert.ok(Object.is(excelValue(text), expected), `${JSON.stringify(text)} gave ${excelValue(text)}`);
    }
  });
});
