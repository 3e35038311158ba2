// Invisible words over a page picture, read back with PDF.js: where each
// word lies, how wide it runs, its accents, render mode 3, and characters
// the standard font cannot write.
import assert from "node:assert/strict";
import { test } from "node:test";
import * as pdfLib from "pdf-lib";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";

globalThis.PDFLib = pdfLib;
const { writeInvisibleWords, writableText } = await import("../../web/comun/invisible-text.js");

async function textItems(bytes) {
  const pdf = await getDocument({ data: bytes, verbosity: 0 }).promise;
  const page = await pdf.getPage(1);
  const { items } = await page.getTextContent();
  await pdf.destroy();
  return items.filter((item) => item.str.trim() !== "");
}

test("each word sits on its picture's baseline and runs its width, invisibly, with its accents", async () => {
  const pdf = await pdfLib.PDFDocument.create();
  const font = await pdf.embedFont(pdfLib.StandardFonts.Helvetica);
  const page = pdf.addPage([600, 800]);
  // Something drawn before, that leaves the state changed.
  page.pushOperators(pdfLib.concatTransformationMatrix(2, 0, 0, 2, 30, 30));
  // A 1200 × 1600 picture over the whole page: two pixels a point.
  const toPage = (x, y) => [x / 2, 800 - y / 2];
  const words = [
    { text: "Camión", bbox: { x0: 200, y0: 300, x1: 500, y1: 360 }, baseline: { x0: 200, y0: 350 } },
    { text: "añadió", bbox: { x0: 600, y0: 300, x1: 800, y1: 370 } },
    { text: "Łódź", bbox: { x0: 100, y0: 1000, x1: 300, y1: 1050 } },
    { text: "   ", bbox: { x0: 100, y0: 1200, x1: 300, y1: 1250 } },
  ];
  assert.equal(writeInvisibleWords(page, words, { font, toPage }), 3);
  const bytes = await pdf.save({ useObjectStreams: false });
  const items = await textItems(bytes.slice());
  const expected = [
    ["Camión", 100, 625, 150],
    ["añadió", 300, 615, 100], // no baseline given: the box's foot
    ["ódz", 50, 275, 100], // "Ł" cannot be written and goes; "ź" loses only its accent
  ];
  assert.equal(items.length, expected.length);
  for (const [at, [text, x, y, width]] of expected.entries()) {
    const item = items[at];
    assert.equal(item.str, text);
    assert.ok(Math.abs(item.transform[4] - x) < 1 && Math.abs(item.transform[5] - y) < 1, `${text} at ${item.transform}`);
    assert.ok(Math.abs(item.width - width) < 1, `${text} ${item.width} wide`);
  }
  // Drawn invisibly: render mode 3 in the words' own stream.
  const saved = await pdfLib.PDFDocument.load(bytes);
  const streams = saved.getPage(0).node.Contents().asArray().map((ref) => saved.context.lookup(ref));
  const operators = streams.map((stream) => Buffer.from(pdfLib.decodePDFRawStream(stream).decode()).toString("latin1")).join("\n");
  assert.match(operators, /\b3 Tr\b/);
  assert.equal(writableText(font, "ﬁn"), "fin", "ligatures come apart");
});

test("a picture turned on its page: the words turn with it", async () => {
  const pdf = await pdfLib.PDFDocument.create();
  const font = await pdf.embedFont(pdfLib.StandardFonts.Helvetica);
  const page = pdf.addPage([800, 600]);
  // Picture x runs up the page.
  const toPage = (x, y) => [y / 2, x / 2];
  writeInvisibleWords(page, [{ text: "Hola", bbox: { x0: 100, y0: 200, x1: 300, y1: 260 } }], { font, toPage });
  const [item] = await textItems(await pdf.save());
  assert.equal(item.str, "Hola");
  const [a, b] = item.transform;
  assert.ok(Math.abs(a) < 1e-6 && b > 0, `runs upwards: ${item.transform}`);
});
