// The text-keeping compression's rules: how large each image is drawn (read
// from real content streams written by pdf-lib), which images are reduced
// and to what size, raw samples to pixels, and the objects it drops.
import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";
import { describe, test } from "node:test";
import * as pdfLib from "pdf-lib";

globalThis.PDFLib = pdfLib;
const { imagePlacements, contentOperators } = await import("../../web/tools/recursos-pdf/image-placements.js");
const { imageKind, rgbaPixels, shrunkSize } = await import("../../web/tools/recursos-pdf/image-shrinking.js");
const { dropUnreachable } = await import("../../web/tools/recursos-pdf/pdf-tidying.js");
const { adviceFor, sizeReport } = await import("../../web/tools/recursos-pdf/editor-rules.js");
const { PDFDocument, PDFName, PDFRawStream } = pdfLib;

const decodeStream = (stream) => pdfLib.decodePDFRawStream(stream).decode();

// A raw RGB image stream of `width` × `height` registered in `pdf`.
function rawImage(pdf, width, height, extra = {}) {
  const samples = deflateSync(Buffer.alloc(width * height * 3, 128));
  const dict = pdf.context.obj({ Type: "XObject", Subtype: "Image", Width: width, Height: height, ColorSpace: "DeviceRGB", BitsPerComponent: 8, Filter: "FlateDecode", ...extra });
  return pdf.context.register(PDFRawStream.of(dict, samples));
}

describe("where images are drawn", () => {
  test("the largest size each image is drawn at, through q, cm, forms and their matrices", async () => {
    const pdf = await PDFDocument.create();
    const page = pdf.addPage([600, 800]);
    const photo = rawImage(pdf, 1200, 600);
    const logo = rawImage(pdf, 100, 100);
    // A form that draws the logo 50 pt wide, itself drawn at twice its size.
    const form = pdf.context.register(
      PDFRawStream.of(
        pdf.context.obj({ Type: "XObject", Subtype: "Form", BBox: [0, 0, 100, 100], Matrix: [2, 0, 0, 2, 0, 0], Resources: { XObject: { L: logo } } }),
        Buffer.from("q 50 0 0 50 0 0 cm /L Do Q"),
      ),
    );
    page.node.set(PDFName.of("Resources"), pdf.context.obj({ XObject: { P: photo, F: form } }));
    const content = [
      "q 300 0 0 150 10 10 cm /P Do Q", // half the page's width
      "q 0.5 0 0 0.5 0 0 cm q 400 0 0 200 0 0 cm /P Do Q Q", // 200 pt: smaller, so the first counts
      "BI /W 2 /H 1 /CS /G /BPC 8 ID \x00\xff EI", // an inline image, skipped
      "(a string with Do and cm) Tj [(x) 3 (y)] TJ",
      "q 1 0 0 1 100 100 cm /F Do Q",
    ].join("\n");
    page.node.set(PDFName.of("Contents"), pdf.context.register(PDFRawStream.of(pdf.context.obj({}), Buffer.from(content, "latin1"))));
    const placements = imagePlacements(pdf, { decodeStream });
    assert.deepEqual(placements.get(photo), { width: 300, height: 150 });
    assert.deepEqual(placements.get(logo), { width: 100, height: 100 });
    assert.deepEqual(
      [...contentOperators(Buffer.from("/Name#20x 1 2 re (q) Tj", "latin1"))].map((op) => [op.operator, op.operands]),
      [["re", [{ name: "Name x" }, 1, 2]], ["Tj", [null]]],
    );
  });
});

describe("which images are reduced", () => {
  test("kinds left alone, and sizes at the preset's resolution", async () => {
    const pdf = await PDFDocument.create();
    const kindOf = (extra) => imageKind(pdf.context.lookup(rawImage(pdf, 1000, 500, extra)), pdf.context);
    assert.deepEqual(kindOf({}), { width: 1000, height: 500, channels: 3, encoding: "raw", predictor: 1 });
    assert.equal(kindOf({ ColorSpace: "DeviceCMYK" }), null);
    assert.equal(kindOf({ BitsPerComponent: 1 }), null);
    assert.equal(kindOf({ Decode: [1, 0, 1, 0, 1, 0] }), null);
    assert.equal(kindOf({ Filter: "JPXDecode" }), null);
    assert.equal(kindOf({ Filter: "DCTDecode" }).encoding, "jpeg");
    assert.equal(kindOf({ DecodeParms: { Predictor: 15, Colors: 3, Columns: 1000 } }).predictor, 15);

    const kind = { width: 1000, height: 500 };
    // [drawn width × height in pt, resolution, new size or null]
    const cases = [
      [[360, 180], 120, { width: 600, height: 300 }], // 5 inches at 120 dpi
      [[720, 360], 120, null], // drawn at 100 dpi already
      [[360, 300], 120, null], // stretched: its height needs all its pixels
      [[100, 50], 96, { width: 133, height: 67 }],
    ];
    for (const [[width, height], resolution, expected] of cases) {
      assert.deepEqual(shrunkSize(kind, { width, height }, resolution), expected, `${width} × ${height} at ${resolution}`);
    }
    assert.equal(shrunkSize({ width: 40, height: 40 }, { width: 1, height: 1 }, 96), null, "tiny images stay");
    assert.equal(shrunkSize(kind, undefined, 96), null, "images never drawn stay");
  });

  test("raw samples to pixels, PNG predictors undone", () => {
    // Two grey rows of 2 pixels: "Up" of [10, 20] over a first row [10, 20] sent as "Sub".
    const samples = Uint8Array.from([1, 10, 10, 2, 0, 0]);
    const pixels = rgbaPixels(samples, { width: 2, height: 2, channels: 1, predictor: 15 });
    assert.deepEqual([...pixels], [10, 10, 10, 255, 20, 20, 20, 255, 10, 10, 10, 255, 20, 20, 20, 255]);
    assert.equal(rgbaPixels(Uint8Array.from([1, 2]), { width: 2, height: 2, channels: 3, predictor: 1 }), null, "too few samples");
  });
});

test("objects nothing refers to are dropped; the pages' stay", async () => {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([100, 100]);
  const used = rawImage(pdf, 10, 10);
  page.node.set(PDFName.of("Resources"), pdf.context.obj({ XObject: { I: used } }));
  const loose = rawImage(pdf, 10, 10);
  assert.ok(dropUnreachable(pdf) >= 1);
  assert.ok(pdf.context.lookup(used));
  assert.equal(pdf.context.lookup(loose), undefined);
  assert.ok(pdf.context.lookup(page.ref));
});

test("advice on a copy that is not smaller", () => {
  // [method, preset, has text, images, advice]
  const cases = [
    ["imagenes", "media", true, 0, "keepText"],
    ["imagenes", "media", false, 0, "lowerPreset"],
    ["imagenes", "intensa", false, 0, null],
    ["texto", "media", true, 3, "lowerPreset"],
    ["texto", "media", true, 0, null],
    ["texto", "intensa", true, 3, null],
  ];
  for (const [method, preset, hasText, images, advice] of cases) {
    assert.equal(adviceFor({ method, preset, hasText, images }), advice, `${method} ${preset} ${hasText} ${images}`);
  }
  assert.equal(sizeReport(4000, 5000, null, { advice: "keepText" }).text, "El PDF original (4 KB) ya pesa menos. Prueba «Conservar texto».");
  assert.equal(sizeReport(4000, 5000, null, { advice: null }).text, "El PDF original (4 KB) ya pesa menos.");
  assert.equal(sizeReport(4000, 3000, 3500, { textLost: true }).text, "4 KB → 3 KB · Dentro del límite. · Texto no seleccionable");
});
