import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { describe, test } from "node:test";
import {
  base64OfBytes,
  canvasSide,
  chunkRanges,
  hostFailure,
  printScale,
  saveReportText,
  savedFileLedger,
  transferOptions,
} from "../../web/comun/transfer-rules.js";

describe("transferOptions", () => {
  // [options, expected name and action]
  const cases = [
    [undefined, { name: "Documento.pdf", action: "save" }],
    [null, { name: "Documento.pdf", action: "save" }],
    [{}, { name: "Documento.pdf", action: "save" }],
    [{ name: "Informe.pdf", action: "share", pages: 3 }, { name: "Informe.pdf", action: "share" }], // pages is ignored
    [{ name: "Informe.pdf", action: "print" }, { name: "Informe.pdf", action: "print" }],
    [{ name: "Tabla.xlsx", action: "descargar" }, { name: "Tabla.xlsx", action: "save" }], // unknown actions save
    [{ action: "PRINT" }, { name: "Documento.pdf", action: "save" }], // actions are exact
    [{ name: "" }, { name: "Documento.pdf", action: "save" }], // an empty name would let the browser invent one
    [{ name: 42 }, { name: "Documento.pdf", action: "save" }],
    ["Informe.pdf", { name: "Documento.pdf", action: "save" }], // not an options object
    // A right-to-left override would show "factura‮exe.pdf" as another extension; a line break splits the name.
    [{ name: "factura\u202Eexe.pdf" }, { name: "factura-exe.pdf", action: "save" }],
    [{ name: "acta\n\u2067final\u200F.pdf" }, { name: "acta--final-.pdf", action: "save" }],
  ];
  for (const [options, expected] of cases) {
    test(`${JSON.stringify(options)}`, () => assert.deepEqual(transferOptions(options), expected));
  }
});

describe("chunkRanges", () => {
  // [file size, ranges]
  const cases = [
    [0, []], // an empty file has no piece
    [1, [[0, 1]]],
    [240000, [[0, 240000]]],
    [240001, [[0, 240000], [240000, 240001]]],
    [480001, [[0, 240000], [240000, 480000], [480000, 480001]]],
  ];
  for (const [size, ranges] of cases) {
    test(`${size} bytes`, () => assert.deepEqual([...chunkRanges(size)], ranges));
  }

  test("a 150 MB file goes in 656 pieces that cover it exactly once", () => {
    const size = 150 * 1024 * 1024;
    const ranges = [...chunkRanges(size)];
    assert.equal(ranges.length, 656);
    let next = 0;
    for (const [start, end] of ranges) {
      assert.equal(start, next);
      assert.ok(end - start <= 240000 && end > start);
      next = end;
    }
    assert.equal(next, size);
  });
});

describe("base64OfBytes", () => {
  // Sizes around the 8192-byte conversion slice and the 240000-byte piece.
  const sizes = [0, 1, 2, 3, 8191, 8192, 8193, 3 * 8192 + 5, 240000];
  for (const size of sizes) {
    test(`${size} random bytes match Node's encoder`, () => {
      const bytes = new Uint8Array(randomBytes(size));
      assert.equal(base64OfBytes(bytes), Buffer.from(bytes).toString("base64"));
    });
  }

  test("every byte value, padding and the standard alphabet", () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    const text = base64OfBytes(all);
    assert.equal(text, Buffer.from(all).toString("base64"));
    assert.match(text, /^[A-Za-z0-9+/]+=*$/);
    assert.equal(base64OfBytes(Uint8Array.of(0xfb, 0xff)), "+/8=");
  });

  test("a full piece becomes 320000 characters and a last byte 4", () => {
    assert.equal(base64OfBytes(new Uint8Array(240000)).length, 320000);
    assert.equal(base64OfBytes(new Uint8Array(1)).length, 4);
  });

  test("a view into a larger buffer encodes only its own bytes", () => {
    const buffer = Uint8Array.from({ length: 20000 }, (_, i) => i % 251);
    const view = buffer.subarray(8000, 17000);
    assert.equal(base64OfBytes(view), Buffer.from(view).toString("base64"));
  });
});

describe("hostFailure", () => {
  test("the host's plain text becomes the message", () => {
    const error = hostFailure("El archivo está vacío.");
    assert.ok(error instanceof Error);
    assert.equal(error.message, "El archivo está vacío.");
  });
  test("errors pass unchanged", () => {
    const original = new TypeError("window.kwaShareChunk is not a function");
    assert.equal(hostFailure(original), original);
  });
  test("a rejection without a text gives an empty message, not 'undefined'", () => {
    for (const reason of [undefined, null, { code: 5 }]) assert.equal(hostFailure(reason).message, "");
  });
});

describe("print raster", () => {
  // [width, height in points, scale, canvas width, canvas height]
  const cases = [
    [600, 800, 1.5, 900, 1200],
    [400, 500, 2, 800, 1000], // small pages stop at scale 2
    [800, 600, 1.5, 1200, 900], // landscape: the width is the longer side
    [600, 600, 2, 1200, 1200], // exactly 600 points is the turning point
    [612, 792, 1200 / 792, 928, 1200], // Letter: 927.27 rounds up
    [1101, 500, 1200 / 1101, 1200, 545], // 1101 × (1200 ÷ 1101) lands a hair over 1200
    [2383.94, 3370.39, 1200 / 3370.39, 849, 1200], // A0
  ];
  for (const [width, height, scale, canvasWidth, canvasHeight] of cases) {
    test(`${width} × ${height} pt → ${canvasWidth} × ${canvasHeight} px`, () => {
      const found = printScale(width, height);
      assert.ok(Math.abs(found - scale) < 1e-12, `scale ${found}`);
      assert.deepEqual([canvasSide(width * found), canvasSide(height * found)], [canvasWidth, canvasHeight]);
    });
  }

  test("a degenerate side still gets one pixel", () => assert.equal(canvasSide(0), 1));
});

describe("savedFileLedger", () => {
  test("each save is reported once, by exact name, within its lifetime", () => {
    const ledger = savedFileLedger(60000);
    ledger.add("Informe.docx", 1000);
    ledger.add("Informe.docx", 2000);
    assert.equal(ledger.take("informe.docx", 3000), false); // names are exact
    assert.equal(ledger.take("Informe.docx", 3000), true);
    assert.equal(ledger.take("Informe.docx", 3000), true); // the second save of the same name
    assert.equal(ledger.take("Informe.docx", 3000), false);
  });

  test("a save's note comes back with its report", () => {
    const ledger = savedFileLedger(60000);
    const line = { id: "pdfStatus" };
    ledger.add("Fotos_pagina_02.jpg", 0, line);
    assert.equal(ledger.take("Fotos_pagina_02.jpg", 1000), line);
    assert.equal(ledger.take("Fotos_pagina_02.jpg", 1000), false);
  });

  test("a report that comes after the lifetime is not taken", () => {
    const ledger = savedFileLedger(60000);
    ledger.add("Tabla_pagina_2.xlsx", 0);
    ledger.add("Documento.pdf", 30000);
    assert.equal(ledger.take("Tabla_pagina_2.xlsx", 60000), false);
    assert.equal(ledger.take("Documento.pdf", 60000), true);
  });
});

describe("saveReportText", () => {
  // [host detail, status text]
  const cases = [
    [{ name: "Informe.pdf", path: "/home/ana/Descargas/Informe (1).pdf" }, "Guardado en /home/ana/Descargas/Informe (1).pdf."],
    [{ name: "Informe.pdf", error: "Permiso denegado" }, "No se pudo guardar «\u2068Informe.pdf\u2069»: Permiso denegado."],
    [{ name: "Informe.pdf", error: "El disco está lleno." }, "No se pudo guardar «\u2068Informe.pdf\u2069»: El disco está lleno."], // no second dot
    [{ name: "Informe.pdf", error: "  " }, "No se pudo guardar «\u2068Informe.pdf\u2069»."],
    [{ name: "Informe.pdf" }, null], // neither path nor error
    [{ path: "/tmp/x.pdf" }, null], // no name
    [{ name: "Informe.pdf", path: 7 }, null],
    [null, null],
    ["Informe.pdf", null],
  ];
  for (const [detail, text] of cases) {
    test(`${JSON.stringify(detail)}`, () => assert.equal(saveReportText(detail), text));
  }
});
