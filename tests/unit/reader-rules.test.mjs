// Page texts, export rows, picture sizes and output names of web/lector/reader-rules.js.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  exportName,
  exportRows,
  hasText,
  linesAsRows,
  pictureScale,
  pictureWordName,
  textOfRows,
} from "../../web/lector/reader-rules.js";
// The picture's canvas takes the drawn viewport's size rounded up, as every page drawing does.
import { canvasSide } from "../../web/comun/transfer-rules.js";

const cell = (text, x = 0) => ({ text, x });

describe("page text", () => {
  test("cells are joined by one space and rows by a line feed; rows without cells stay", () => {
    const rows = [[cell("Factura", 40), cell("12,50 €", 300)], [], [cell("Total")]];
    assert.equal(textOfRows(rows), "Factura 12,50 €\n\nTotal");
  });

  test("a page without rows, or with empty rows only, has no text", () => {
    assert.equal(textOfRows([]), "");
    assert.equal(hasText(textOfRows([[], []])), false);
    assert.equal(hasText(" \t\u00A0\n"), false);
    assert.equal(hasText(" a "), true);
  });
});

describe("OCR lines as rows", () => {
  test("lines with text become one-cell rows at x 0, untrimmed; a CR before LF is part of the break", () => {
    assert.deepEqual(linesAsRows("  Primera línea \r\n\r\n   \nSegunda\rsigue\n"), [
      [cell("  Primera línea ")],
      [cell("Segunda\rsigue")],
    ]);
  });

  const cases = [
    // [rows, OCR text, expected, why]
    [[[cell("Texto")]], "Otro", [[cell("Texto")]], "the page's own text wins"],
    [[], "Uno\nDos", [[cell("Uno")], [cell("Dos")]], "no rows: the recognised lines"],
    [[[], []], "Uno", [[cell("Uno")]], "rows without cells count as no text"],
    [[[], []], undefined, [[], []], "never recognised: the rows as they are"],
  ];
  for (const [rows, scanned, expected, why] of cases) {
    test(`export rows: ${why}`, () => assert.deepEqual(exportRows(rows, scanned), expected));
  }
});

describe("page pictures", () => {
  const cases = [
    // [width, height in points, limit, scale, picture size]
    [595.28, 841.89, 1900, 1900 / 841.89, [1344, 1900], "A4 portrait: the longer side is the limit"],
    [841.89, 595.28, 1900, 1900 / 841.89, [1900, 1344], "A4 landscape"],
    [200, 100, 1900, 3, [600, 300], "small pages are enlarged at most threefold"],
    [1101, 1101, 1700, 1700 / 1101, [1700, 1700], "a product just above a whole number stays at it"],
  ];
  for (const [width, height, limit, scale, size, why] of cases) {
    test(why, () => {
      const got = pictureScale(width, height, limit);
      assert.ok(Math.abs(got - scale) < 1e-12, `${got} ≠ ${scale}`);
      assert.deepEqual({ width: canvasSide(width * got), height: canvasSide(height * got) }, { width: size[0], height: size[1] });
    });
  }
});

describe("output names", () => {
  const cases = [
    // [document name, Word, Excel, Word with the picture of page 4]
    ["Informe.PDF", "Informe.docx", "Informe.xlsx", "Informe-pagina-4-con-imagen.docx"],
    ["informe.pdf", "informe.docx", "informe.xlsx", "informe-pagina-4-con-imagen.docx"],
    ["Informe", "Informe.docx", "Informe.xlsx", "Informe-pagina-4-con-imagen.docx"],
    ["acta.pdf.pdf", "acta.pdf.docx", "acta.pdf.xlsx", "acta.pdf-pagina-4-con-imagen.docx"],
    ["notas.pdfx", "notas.pdfx.docx", "notas.pdfx.xlsx", "notas.pdfx-pagina-4-con-imagen.docx"],
  ];
  for (const [name, word, excel, picture] of cases) {
    test(name, () => {
      assert.equal(exportName(name, "docx"), word);
      assert.equal(exportName(name, "xlsx"), excel);
      assert.equal(pictureWordName(name, 4), picture);
    });
  }
});
