// Text rows and Office packages of web/convert.js; every kind of package is
// also opened by LibreOffice, the real reader.

import { test, describe, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { fileURLToPath } from "node:url";

import { PDFDocument, StandardFonts } from "pdf-lib";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";

import { rowsOf, officeFile, columnLetters, xmlText, pictureExtent } from "../../web/convert.js";
import {
  convertWithLibreOffice, readConverted, typedCsv, TEXT_UTF8, CSV_ALL_SHEETS_TYPED, PDF,
} from "../lib/libreoffice.mjs";

// The page loads JSZip as a classic script and passes window.JSZip; here the
// same library comes from node_modules.
const JSZip = createRequire(import.meta.url)("jszip");

const PICTURE_FIXTURE = fileURLToPath(new URL("../fixtures/convert/pagina-134x190.jpg", import.meta.url));
const STANDARD_FONTS = fileURLToPath(new URL("../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url));

const WORD_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const WORKBOOK_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// ---- helpers ------------------------------------------------------------

// Display coordinates straight through, as for an unrotated page already
// flipped; one test below uses a real flip.
const flatViewport = { convertToViewportPoint: (x, y) => [x, y] };

function run(str, x, y, { width = 10, height = 10 } = {}) {
  return { str, transform: [height, 0, 0, height, x, y], width, height };
}

function texts(rows) {
  return rows.map((row) => row.map((cell) => cell.text));
}

async function unpack(blob) {
  return JSZip.loadAsync(await blob.arrayBuffer());
}

async function part(zip, name) {
  const file = zip.file(name);
  assert.ok(file, `${name} is in the package`);
  return file.async("string");
}

// Entries straight from the ZIP central directory: names in archive order and
// their compression methods (8 is DEFLATE).
async function zipEntries(blob) {
  const bytes = Buffer.from(await blob.arrayBuffer());
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = bytes.readUInt16LE(end + 10);
  let offset = bytes.readUInt32LE(end + 16);
  const entries = [];
  for (let i = 0; i < count; i += 1) {
    const nameLength = bytes.readUInt16LE(offset + 28);
    const extraLength = bytes.readUInt16LE(offset + 30);
    const commentLength = bytes.readUInt16LE(offset + 32);
    entries.push({
      name: bytes.toString("utf8", offset + 46, offset + 46 + nameLength),
      method: bytes.readUInt16LE(offset + 10),
    });
    offset += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

function cellsOfSheet(xml) {
  return [...xml.matchAll(/<c r="([A-Z]+\d+)"( t="inlineStr")?>(.*?)<\/c>/g)].map(([, ref, inline, body]) => (
    inline
      ? { ref, text: body.match(/^<is><t xml:space="preserve">(.*)<\/t><\/is>$/s)[1] }
      : { ref, number: body.match(/^<v>(.*)<\/v>$/)[1] }
  ));
}

function paragraphsOf(xml) {
  return [...xml.matchAll(/<w:p>(.*?)<\/w:p>/g)].map(([, body]) => {
    if (body === '<w:r><w:br w:type="page"/></w:r>') return "<break>";
    if (body.includes("<w:drawing>")) return "<picture>";
    return body.match(/^<w:r><w:t xml:space="preserve">(.*)<\/w:t><\/w:r>$/s)[1];
  });
}

// ---- rowsOf ---------------------------------------------------------------

describe("rowsOf", () => {
  test("joins runs of one line by their gap", () => {
    const cases = [
      // [what, items, expected texts]
      ["10 high, 1 apart: one word", [run("ab", 0, 100), run("cd", 11, 100)], [["abcd"]]],
      ["10 high, 3 apart: 3 > 1.4 gives a space", [run("ab", 0, 100), run("cd", 13, 100)], [["ab cd"]]],
      ["10 high, 7 apart: 7 is not below 6.5", [run("ab", 0, 100), run("cd", 17, 100)], [["ab", "cd"]]],
      ["10 high, 6.4 apart: still one cell", [run("ab", 0, 100), run("cd", 16.4, 100)], [["ab cd"]]],
      ["20 high, 2 apart: below 2.8, joined directly",
        [run("ab", 0, 100, { height: 20 }), run("cd", 12, 100, { height: 20 })], [["abcd"]]],
      ["20 high, 2 apart with a space run between",
        [run("ab", 0, 100, { height: 20 }), run(" ", 10, 100, { height: 20 }), run("cd", 12, 100, { height: 20 })],
        [["ab cd"]]],
      ["20 high, 3.5 apart: above 2.8, one space",
        [run("ab", 0, 100, { height: 20 }), run("cd", 13.5, 100, { height: 20 })], [["ab cd"]]],
      ["20 high, 12 apart: below 13, one cell",
        [run("ab", 0, 100, { height: 20 }), run("cd", 22, 100, { height: 20 })], [["ab cd"]]],
      ["trailing whitespace of the last run gives a space", [run("ab ", 0, 100), run("cd", 10, 100)], [["ab cd"]]],
      ["leading whitespace of the run gives a space", [run("ab", 0, 100), run("  cd", 10, 100)], [["ab cd"]]],
      ["overlapping runs join the cell before them", [run("ab", 0, 100, { width: 30 }), run("cd", 5, 100)], [["abcd"]]],
      ["inner whitespace runs collapse to one space", [run("a \t\u00a0 b", 0, 100)], [["a b"]]],
      ["a skipped space does not carry into a new cell",
        [run("a", 0, 100), run(" ", 10, 100), run("b", 40, 100), run("c", 50, 100)], [["a", "bc"]]],
      ["a leading space run does not carry into the first cell's next run",
        [run(" ", 0, 100), run("a", 5, 100), run("b", 15, 100)], [["ab"]]],
      ["unsorted runs come out left to right", [run("cd", 11, 100), run("ab", 0, 100)], [["abcd"]]],
      ["equal positions keep their order", [run("a", 0, 100, { width: 0 }), run("b", 0, 100)], [["ab"]]],
    ];
    for (const [what, items, expected] of cases) {
      assert.deepEqual(texts(rowsOf({ items }, flatViewport)), expected, what);
    }
  });

  test("groups runs into rows within 28 % of the height, between 2 and 5 points", () => {
    const cases = [
      // [height of the second run, its distance below the first, same row?]
      [10, 2.75, true], [10, 2.85, false],
      [30, 5, true], [30, 5.05, false],
      [5, 2, true], [5, 2.05, false],
      [0, 2.75, true], [0, 2.85, false], // 0 high counts as 10 high
    ];
    for (const [height, distance, sameRow] of cases) {
      const items = [run("a", 0, 100), run("b", 200, 100 + distance, { height })];
      assert.equal(rowsOf({ items }, flatViewport).length, sameRow ? 1 : 2, `height ${height}, ${distance} below`);
    }
  });

  test("compares a sloping line with the fragment that opened its row", () => {
    const items = [0, 1.5, 3, 4.5].map((drop, i) => run(`w${i}`, i * 40, 100 + drop));
    assert.deepEqual(texts(rowsOf({ items }, flatViewport)), [["w0", "w1"], ["w2", "w3"]]);
  });

  test("gives cells with their left edge, right edge and trailing flag", () => {
    const items = [run("Total ", 50, 100, { width: 30 }), run("12", 200, 100, { width: -12 }), { str: "x", transform: [1, 0, 0, 1, 300, 100] }];
    assert.deepEqual(rowsOf({ items }, flatViewport), [[
      { text: "Total", x: 50, right: 80, trailing: true },
      { text: "12", x: 200, right: 212, trailing: false }, // width taken as its size
      { text: "x", x: 300, right: 300, trailing: false }, // no width: right edge at x
    ]]);
  });

  test("skips items without text or position and keeps whitespace-only rows empty", () => {
    const items = [
      run("", 0, 50),
      { str: "sin posición", width: 10, height: 10 },
      { type: "beginMarkedContent", id: "mc0" },
      run("   ", 0, 100),
      run("b", 0, 200),
    ];
    assert.deepEqual(texts(rowsOf({ items }, flatViewport)), [[], ["b"]]);
    assert.deepEqual(rowsOf({ items: [] }, flatViewport), []);
  });

  test("orders rows top to bottom as the viewport displays them", () => {
    const pageHeight = 792;
    const flip = { convertToViewportPoint: (x, y) => [x, pageHeight - y] };
    const items = [run("abajo", 50, 100), run("arriba", 50, 700)];
    const rows = rowsOf({ items }, flip);
    assert.deepEqual(texts(rows), [["arriba"], ["abajo"]]);
    assert.equal(rows[0][0].x, 50);
  });
});

// ---- small pieces -------------------------------------------------------

describe("column letters, text escaping and picture size", () => {
  test("column letters count in bijective base 26 up to XFD", () => {
    const cases = [[0, "A"], [25, "Z"], [26, "AA"], [51, "AZ"], [52, "BA"], [701, "ZZ"], [702, "AAA"], [16383, "XFD"]];
    for (const [index, letters] of cases) assert.equal(columnLetters(index), letters, `column ${index}`);
  });

  test("text loses what XML forbids and escapes the rest", () => {
    const cases = [
      ['a<b & "c" \'d\' >', "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;"],
      ["a\u0001b\u000Bc\u0000d\u001Fe", "abcde"], // control characters go
      ["t\tn\nr\r", "t\tn\nr\r"], // tab, line feed, carriage return stay
      ["x\uD800y\uDC00z", "xyz"], // unpaired surrogates go
      ["😀 \uFFFD \u007F \uE000", "😀 \uFFFD \u007F \uE000"], // allowed code points stay
      ["a\uFFFEb\uFFFFc", "abc"],
      ["&amp;", "&amp;amp;"], // escaped text is escaped again, never trusted
    ];
    for (const [input, expected] of cases) assert.equal(xmlText(input), expected, JSON.stringify(input));
  });

  test("picture fits 5350000 by 5500000 EMU keeping its proportions", () => {
    const cases = [
      [1344, 1900, 3890526, 5500000],
      [1900, 1344, 5350000, 3784421],
      [800, 800, 5350000, 5350000],
      [1, 1000000, 6, 5500000], // 5.5 rounds up
    ];
    for (const [width, height, cx, cy] of cases) {
      assert.deepEqual(pictureExtent(width, height), { cx, cy }, `${width} x ${height}`);
    }
  });
});

// ---- Word packages --------------------------------------------------------

const threePages = [
  [[{ text: "Factura", x: 0 }, { text: "nº 7", x: 100 }], [], [{ text: "a<b & c\u0001", x: 0 }]],
  [],
  [[{ text: "Fin", x: 0 }]],
];

describe("officeFile: Word", () => {
  test("writes the parts in order, DEFLATE-compressed, as a Word blob", async () => {
    const blob = await officeFile("docx", threePages, JSZip);
    assert.equal(blob.type, WORD_TYPE);
    const entries = await zipEntries(blob);
    assert.deepEqual(entries.map((e) => e.name), ["_rels/.rels", "word/document.xml", "[Content_Types].xml"]);
    assert.ok(entries.every((e) => e.method === 8));

    const zip = await unpack(blob);
    const rels = await part(zip, "_rels/.rels");
    assert.match(rels, /^<\?xml version="1\.0" encoding="UTF-8" standalone="yes"\?>/);
    assert.match(rels, /<Relationship Id="rId1" Type="http:\/\/schemas\.openxmlformats\.org\/officeDocument\/2006\/relationships\/officeDocument" Target="word\/document\.xml"\/>/);
    const types = await part(zip, "[Content_Types].xml");
    assert.ok(!types.includes('Extension="jpg"'));
    assert.match(types, /<Override PartName="\/word\/document\.xml" ContentType="application\/vnd\.openxmlformats-officedocument\.wordprocessingml\.document\.main\+xml"\/><\/Types>$/);
  });

  test("writes one paragraph per row and page breaks between pages", async () => {
    const zip = await unpack(await officeFile("docx", threePages, JSZip));
    const xml = await part(zip, "word/document.xml");
    assert.deepEqual(paragraphsOf(xml), ["Factura  nº 7", "", "a&lt;b &amp; c", "<break>", "<break>", "Fin"]);
    assert.match(xml, /<w:body>.*<w:sectPr\/><\/w:body><\/w:document>$/s);
  });

  test("breaks between pages only, also for empty pages at the ends", async () => {
    const cases = [
      // [pages, expected paragraphs]
      [[[]], []],
      [[[], []], ["<break>"]],
      [[[[{ text: "uno" }]], []], ["uno", "<break>"]],
      [[[], [[{ text: "dos" }]]], ["<break>", "dos"]],
    ];
    for (const [pages, expected] of cases) {
      const xml = await part(await unpack(await officeFile("docx", pages, JSZip)), "word/document.xml");
      assert.deepEqual(paragraphsOf(xml), expected, JSON.stringify(pages));
    }
  });

  test("puts the picture first with its relationship, media and fitted size", async () => {
    const bytes = new Uint8Array([0xff, 0xd8, 1, 2, 3, 0xff, 0xd9]);
    const blob = await officeFile("docx", [[[{ text: "  línea " }]]], JSZip, { width: 1344, height: 1900, bytes });
    assert.deepEqual((await zipEntries(blob)).map((e) => e.name), [
      "_rels/.rels", "word/media/pagina.jpg", "word/_rels/document.xml.rels", "word/document.xml", "[Content_Types].xml",
    ]);
    const zip = await unpack(blob);
    assert.deepEqual(await zip.file("word/media/pagina.jpg").async("uint8array"), bytes);
    assert.match(await part(zip, "word/_rels/document.xml.rels"),
      /<Relationship Id="rId1" Type="http:\/\/schemas\.openxmlformats\.org\/officeDocument\/2006\/relationships\/image" Target="media\/pagina\.jpg"\/>/);
    assert.match(await part(zip, "[Content_Types].xml"), /<Default Extension="xml" ContentType="application\/xml"\/><Default Extension="jpg" ContentType="image\/jpeg"\/><Override /);

    const xml = await part(zip, "word/document.xml");
    assert.deepEqual(paragraphsOf(xml), ["<picture>", "  línea "]);
    assert.match(xml, /<wp:extent cx="3890526" cy="5500000"\/><wp:docPr id="1" name="Página original"\/>/);
    assert.match(xml, /<a:ext cx="3890526" cy="5500000"\/>/);
    assert.match(xml, /<a:blip xmlns:r="http:\/\/schemas\.openxmlformats\.org\/officeDocument\/2006\/relationships" r:embed="rId1"\/>/);
  });

  test("refuses a picture without a positive size instead of writing a broken extent", async () => {
    for (const [width, height] of [[0, 100], [100, 0], [Number.NaN, 100], [-5, 100], [Infinity, 100]]) {
      await assert.rejects(officeFile("docx", [[]], JSZip, { width, height, bytes: new Uint8Array(1) }),
        RangeError, `${width} x ${height}`);
    }
  });
});

// ---- Workbooks ------------------------------------------------------------

async function sheetXml(pages, n = 1) {
  return part(await unpack(await officeFile("xlsx", pages, JSZip)), `xl/worksheets/sheet${n}.xml`);
}

describe("officeFile: workbook", () => {
  test("names one sheet per page, empty pages included, in order", async () => {
    const blob = await officeFile("xlsx", threePages, JSZip);
    assert.equal(blob.type, WORKBOOK_TYPE);
    assert.deepEqual((await zipEntries(blob)).map((e) => e.name), [
      "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
      "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml", "[Content_Types].xml",
    ]);
    const zip = await unpack(blob);
    assert.match(await part(zip, "_rels/.rels"), /Target="xl\/workbook\.xml"/);
    const workbook = await part(zip, "xl/workbook.xml");
    assert.match(workbook, /<sheets><sheet name="Página 1" sheetId="1" r:id="rId1"\/><sheet name="Página 2" sheetId="2" r:id="rId2"\/><sheet name="Página 3" sheetId="3" r:id="rId3"\/><\/sheets>/);
    const rels = await part(zip, "xl/_rels/workbook.xml.rels");
    for (const n of [1, 2, 3]) {
      assert.match(rels, new RegExp(`<Relationship Id="rId${n}" Type="http://schemas\\.openxmlformats\\.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet${n}\\.xml"/>`));
    }
    assert.match(await part(zip, "xl/worksheets/sheet2.xml"),
      /<worksheet xmlns="http:\/\/schemas\.openxmlformats\.org\/spreadsheetml\/2006\/main"><sheetData><\/sheetData><\/worksheet>$/);
    const types = await part(zip, "[Content_Types].xml");
    assert.equal(types.match(/spreadsheetml\.worksheet\+xml/g).length, 3);
    assert.ok(types.indexOf("/xl/workbook.xml") < types.indexOf("/xl/worksheets/sheet1.xml"));
  });

  test("places text cells by column starts of the whole sheet", async () => {
    const cases = [
      // [what, rows, expected cells]
      ["starts at 0 and 20; 10 is equally far and goes left",
        [[{ text: "a", x: 0 }], [{ text: "b", x: 10 }], [{ text: "c", x: 20 }]],
        [["A1", "a"], ["A2", "b"], ["B3", "c"]]],
      ["cells of one row in one column are joined by one space",
        [[{ text: "p", x: 100, right: 103 }, { text: "q", x: 110 }]],
        [["A1", "p q"]]],
      ["exactly 12 points right of a start opens no new one",
        [[{ text: "a", x: 50 }], [{ text: "b", x: 62 }]],
        [["A1", "a"], ["A2", "b"]]],
      ["a cell goes to the nearest start, not to the one that gathered it",
        [[{ text: "a", x: 50 }, { text: "b", x: 62 }, { text: "c", x: 62.5 }], [{ text: "d", x: 74 }]],
        [["A1", "a"], ["B1", "b c"], ["B2", "d"]]],
      ["starts are shared by all rows of the sheet",
        [[{ text: "x", x: 0 }, { text: "y", x: 100 }], [{ text: "z", x: 108 }]],
        [["A1", "x"], ["B1", "y"], ["B2", "z"]]],
      ["empty rows keep their number", [[], [{ text: "uno", x: 0 }]], [["A2", "uno"]]],
      ["text is escaped", [[{ text: "<&>", x: 0 }]], [["A1", "&lt;&amp;&gt;"]]],
    ];
    for (const [what, rows, expected] of cases) {
      const cells = cellsOfSheet(await sheetXml([rows])).map((cell) => [cell.ref, cell.text]);
      assert.deepEqual(cells, expected, what);
    }
  });

  test("writes every row, also rows without cells", async () => {
    const xml = await sheetXml([[[], [{ text: "b", x: 0 }], []]]);
    assert.match(xml, /<sheetData><row r="1"\/><row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve">b<\/t><\/is><\/c><\/row><row r="3"\/><\/sheetData>/);
  });

  test("leaves out text cells past column XFD", async () => {
    const row = Array.from({ length: 16386 }, (_, i) => ({ text: `c${i}`, x: i * 13 }));
    const cells = cellsOfSheet(await sheetXml([[row]]));
    assert.equal(cells.length, 16384);
    assert.deepEqual(cells.at(-1), { ref: "XFD1", text: "c16383" });
  });

  test("writes table-form numbers as numeric cells and strings as inline strings", async () => {
    const rows = [
      [[1234.56], ["x"], [""]],
      [[-5], [0.5], [0.1 + 0.2], [1e21], [12345678901234], [-0]],
      [["12"], [Number.NaN], [null]],
    ];
    assert.deepEqual(cellsOfSheet(await sheetXml([rows])), [
      { ref: "A1", number: "1234.56" }, { ref: "B1", text: "x" }, { ref: "C1", text: "" },
      { ref: "A2", number: "-5" }, { ref: "B2", number: "0.5" }, { ref: "C2", number: "0.30000000000000004" },
      { ref: "D2", number: "1e+21" }, { ref: "E2", number: "12345678901234" }, { ref: "F2", number: "0" },
      { ref: "A3", text: "12" }, // a string stays text, however numeric it looks
      { ref: "B3", text: "NaN" }, // no numeric form: kept visible as text
      { ref: "C3", text: "" },
    ]);
  });

  test("decides each sheet's form by its first cell", async () => {
    const pages = [
      [[[7]], [["b"]]], // table form
      [[{ text: "7", x: 0 }]], // text form: "7" stays a string
      [[], [[7]]], // first row empty: text form, whatever follows
    ];
    const zip = await unpack(await officeFile("xlsx", pages, JSZip));
    assert.deepEqual(cellsOfSheet(await part(zip, "xl/worksheets/sheet1.xml")), [{ ref: "A1", number: "7" }, { ref: "A2", text: "b" }]);
    assert.deepEqual(cellsOfSheet(await part(zip, "xl/worksheets/sheet2.xml")), [{ ref: "A1", text: "7" }]);
    assert.match(await part(zip, "xl/worksheets/sheet3.xml"), /<sheetData><row r="1"\/><row r="2">/);
  });

  test("any format other than docx gives a workbook", async () => {
    assert.equal((await officeFile("xlsx", [[]], JSZip)).type, WORKBOOK_TYPE);
    assert.equal((await officeFile("csv", [[]], JSZip)).type, WORKBOOK_TYPE);
  });

  test("passes a failure of the archive library on as a rejection", async () => {
    class BrokenArchive extends JSZip {
      generateAsync() { return Promise.reject(new Error("sin memoria")); }
    }
    await assert.rejects(officeFile("xlsx", [[]], BrokenArchive), /sin memoria/);
  });
});

// ---- LibreOffice reads the packages -------------------------------------

function pdfText(pdfPath, page) {
  return execFileSync("pdftotext", ["-layout", "-f", String(page), "-l", String(page), pdfPath, "-"], { encoding: "utf8" });
}

async function realPdfRows() {
  const doc = await PDFDocument.create();
  const page = doc.addPage([595, 842]);
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const lines = [
    [[50, "Concepto"], [300, "Importe"]],
    [[50, "Alquiler"], [300, "1.234,56"]],
    [[50, "Luz y agua"], [300, "87,10"]],
  ];
  lines.forEach((line, i) => {
    for (const [x, text] of line) page.drawText(text, { x, y: 780 - i * 20, size: 12, font });
  });
  const pdf = await pdfjs.getDocument({ data: await doc.save(), standardFontDataUrl: STANDARD_FONTS }).promise;
  try {
    const pdfPage = await pdf.getPage(1);
    return rowsOf(await pdfPage.getTextContent(), pdfPage.getViewport({ scale: 1 }));
  } finally {
    await pdf.destroy();
  }
}

describe("LibreOffice reads the packages", () => {
  const work = mkdtempSync(join(tmpdir(), "folvento-convert-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const outputs = [];
  after(() => { for (const dir of outputs) rmSync(dir, { recursive: true, force: true }); });

  async function write(name, blob) {
    const path = join(work, name);
    writeFileSync(path, Buffer.from(await blob.arrayBuffer()));
    return path;
  }

  async function convert(path, target) {
    const result = await convertWithLibreOffice(path, target);
    outputs.push(result.dir);
    return result.files;
  }

  test("a Word document reads back as its rows, with one page per source page", async () => {
    const path = await write("tres-paginas.docx", await officeFile("docx", threePages, JSZip));
    const [txt] = await convert(path, TEXT_UTF8);
    assert.equal(basename(txt), "tres-paginas.txt");
    assert.deepEqual((await readConverted(txt)).replace(/\r?\n$/, "").split(/\r?\n/),
      ["Factura  nº 7", "", "a<b & c", "", "", "Fin"]);

    const [pdf] = await convert(path, PDF);
    const pages = execFileSync("pdfinfo", [pdf], { encoding: "utf8" }).match(/^Pages:\s+(\d+)$/m)[1];
    assert.equal(pages, "3");
    assert.match(pdfText(pdf, 1), /Factura\s+nº 7/);
    assert.equal(pdfText(pdf, 2).trim(), "");
    assert.match(pdfText(pdf, 3), /Fin/);
  });

  test("a Word document with the page picture shows the picture at its fitted size", async () => {
    const bytes = new Uint8Array(readFileSync(PICTURE_FIXTURE));
    const picture = { width: 134, height: 190, bytes };
    const path = await write("con-imagen.docx", await officeFile("docx", [[[{ text: "Texto reconocido" }]]], JSZip, picture));
    const [pdf] = await convert(path, PDF);
    const list = execFileSync("pdfimages", ["-list", pdf], { encoding: "utf8" }).trim().split("\n").slice(2);
    assert.equal(list.length, 1, "one image in the PDF");
    const [, , type, width, height, , , , , , , , xPpi, yPpi] = list[0].trim().split(/\s+/);
    assert.deepEqual([type, width, height], ["image", "134", "190"]);
    // 190 pixels over 5500000 EMU (6.015 inches) is 31.6 pixels per inch.
    const { cx, cy } = pictureExtent(134, 190);
    assert.ok(Math.abs(Number(xPpi) - 134 / (cx / 914400)) < 1.5, `x ppi ${xPpi}`);
    assert.ok(Math.abs(Number(yPpi) - 190 / (cy / 914400)) < 1.5, `y ppi ${yPpi}`);
    assert.match(pdfText(pdf, 1), /Texto reconocido/);
  });

  test("a workbook reads back with text in its columns and numbers as numbers", async () => {
    const pages = [
      [
        [{ text: "Fecha", x: 40 }, { text: "Concepto", x: 120 }, { text: "Importe", x: 400 }],
        [{ text: "01/02", x: 41 }, { text: "Cuota", x: 121 }, { text: "de socio", x: 126 }, { text: "12", x: 405 }],
        [],
        [{ text: "a<b & \"c\"\u0001", x: 122 }],
      ],
      [],
      [
        [["Total"], [1234.56], [""], [-5]],
        [["007"], [0.5], [12345678901234], ["12"]],
      ],
    ];
    const path = await write("libro.xlsx", await officeFile("xlsx", pages, JSZip));
    const files = await convert(path, CSV_ALL_SHEETS_TYPED);
    assert.deepEqual(files.map((f) => basename(f)), ["libro-Página 1.csv", "libro-Página 2.csv", "libro-Página 3.csv"]);
    const [first, second, third] = await Promise.all(files.map(async (f) => typedCsv(await readConverted(f))));
    assert.deepEqual(first, [
      ["Fecha", "Concepto", "Importe"],
      ["01/02", "Cuota de socio", "12"], // text form: every cell is text
      [],
      [null, 'a<b & "c"'],
    ]);
    assert.deepEqual(second.flat(), []);
    assert.deepEqual(third, [
      ["Total", 1234.56, null, -5],
      ["007", 0.5, 12345678901234, "12"],
    ]);
  });

  test("a table read from a real PDF page lands in its columns", async () => {
    const rows = await realPdfRows();
    assert.deepEqual(texts(rows), [["Concepto", "Importe"], ["Alquiler", "1.234,56"], ["Luz y agua", "87,10"]]);
    const path = await write("pdf-real.xlsx", await officeFile("xlsx", [rows], JSZip));
    const [csv] = await convert(path, CSV_ALL_SHEETS_TYPED);
    assert.deepEqual(typedCsv(await readConverted(csv)), [["Concepto", "Importe"], ["Alquiler", "1.234,56"], ["Luz y agua", "87,10"]]);
  });
});
