// The signed PDF writer on generated PDFs of every page kind it must handle,
// read back by real readers: PDF.js for text positions, pdftoppm for where
// highlights and signatures land and which element lies on top.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { deflateSync } from "node:zlib";
import { after, describe, test } from "node:test";
import * as pdfLib from "pdf-lib";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { PAGE_KINDS, makeFirmaFixtures } from "../fixtures/make-firma-fixtures.mjs";
import { manualPdf } from "../fixtures/manual-pdf.mjs";
import { qpdfCheck, readStructureBack } from "../lib/pdf-structure.mjs";
import { exportPDF } from "../../web/tools/firma/export.js";

const run = promisify(execFile);
const INK = [0x17, 0x28, 0x48];
const WHITE = [255, 255, 255];
// Highlight over white paper: 39 % of (255, 212, 55).
const HIGHLIGHT_ON_WHITE = [255, 238, 177];

const work = await mkdtemp(path.join(tmpdir(), "folvento-firma-export-"));
const paths = await makeFirmaFixtures(work);
after(() => rm(work, { recursive: true, force: true }));

// ---- Helpers ---------------------------------------------------------------

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit += 1) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

// Stands in for the pad's cropped canvas: an RGBA PNG of `pixel(x, y)`.
function pngCanvas(width, height, pixel) {
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    rows.push(0);
    for (let x = 0; x < width; x += 1) rows.push(...pixel(x, y));
  }
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.from(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
  return { width, height, toDataURL: () => `data:image/png;base64,${png.toString("base64")}` };
}

// Ink in the middle half of the drawing, transparent around it.
const drawing = pngCanvas(40, 20, (x, y) => (x >= 10 && x < 30 && y >= 5 && y < 15 ? [...INK, 255] : [0, 0, 0, 0]));

async function viewsOf(bytes) {
  const doc = await pdfjs.getDocument({ data: new Uint8Array(bytes), verbosity: 0 }).promise;
  const pages = [];
  for (let number = 1; number <= doc.numPages; number += 1) pages.push(await doc.getPage(number));
  return { doc, pages, views: pages.map((page) => page.getViewport({ scale: 1 })) };
}

// Page `number` rendered at 72 dpi (one pixel per view unit).
async function rendered(file, number) {
  const { stdout } = await run("pdftoppm", ["-r", "72", "-f", String(number), "-l", String(number), "-singlefile", file], {
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  const header = stdout.toString("latin1", 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = stdout.subarray(header[0].length);
  const at = (x, y) => {
    const i = (Math.floor(y) * width + Math.floor(x)) * 3;
    return [pixels[i], pixels[i + 1], pixels[i + 2]];
  };
  return { width, height, at };
}

const near = (actual, expected, tolerance = 6) => actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance);
const assertColour = (actual, expected, what) => assert.ok(near(actual, expected), `${what}: ${actual}, expected ${expected}`);

// Images that carry a transparency mask: one per embedded PNG with alpha.
async function maskedImages(bytes) {
  const pdf = await pdfLib.PDFDocument.load(bytes);
  return pdf.context.enumerateIndirectObjects().filter(([, object]) => object.dict?.has(pdfLib.PDFName.of("SMask"))).length;
}

async function saved(bytes, name) {
  const file = path.join(work, name);
  await writeFile(file, bytes);
  return file;
}

async function exported(marks, name) {
  const source = await readFile(paths.pageKinds);
  const bytes = await exportPDF(source, marks, pdfLib);
  const file = path.join(work, name);
  await writeFile(file, bytes);
  return { bytes, file };
}

// ---- Tests -------------------------------------------------------------------

describe("exportPDF", async () => {
  const { doc: sourceDoc, views } = await viewsOf(await readFile(paths.pageKinds));
  after(() => sourceDoc.destroy());

  test("a text at (100, 50) starts there on every page kind, reading left to right at its size on paper", async () => {
    const marks = new Map(views.map((viewport, index) => [index + 1, [{ x: 100, y: 50, text: `Firma ${index + 1} ñ€`, size: 14, viewport }]]));
    const { bytes } = await exported(marks, "textos.pdf");
    const { doc, pages, views: outViews } = await viewsOf(bytes);
    for (const [index, page] of pages.entries()) {
      const { items } = await page.getTextContent();
      const item = items.find(({ str }) => str.startsWith("Firma"));
      assert.equal(item?.str, `Firma ${index + 1} ñ€`, PAGE_KINDS[index].name);
      const [a, b, , , e, f] = item.transform;
      const view = outViews[index];
      const [x, y] = view.convertToViewportPoint(e, f);
      const [x1, y1] = view.convertToViewportPoint(e + a, f + b);
      const what = PAGE_KINDS[index].name;
      assert.ok(Math.abs(x - 100) < 0.01 && Math.abs(y - 50) < 0.01, `${what}: baseline starts at (${x}, ${y})`);
      // The font's unit vector as displayed: along +x, 14 view units long.
      assert.ok(Math.abs(x1 - x - 14) < 0.01 && Math.abs(y1 - y) < 0.01, `${what}: direction (${x1 - x}, ${y1 - y})`);
    }
    await doc.destroy();
  });

  test("highlights and signatures cover their displayed boxes on turned and offset pages", async () => {
    const checked = ["giro 0", "giro 90", "giro 180", "giro 270", "caja en 50, 50"].map((name) => PAGE_KINDS.findIndex((k) => k.name === name));
    const marks = new Map(
      checked.map((index) => [
        index + 1,
        [
          { x: 100, y: 50, width: 200, height: 30, highlight: true, viewport: views[index] },
          { x: 300, y: 300, width: 80, height: 40, image: drawing, viewport: views[index] },
        ],
      ]),
    );
    const { file } = await exported(marks, "cajas.pdf");
    for (const index of checked) {
      const what = PAGE_KINDS[index].name;
      const image = await rendered(file, index + 1);
      assert.deepEqual([image.width, image.height], [Math.round(views[index].width), Math.round(views[index].height)], what);
      for (const [x, y] of [[103, 53], [200, 65], [297, 77]]) assertColour(image.at(x, y), HIGHLIGHT_ON_WHITE, `${what} highlight at ${x}, ${y}`);
      for (const [x, y] of [[200, 45], [200, 85], [95, 65], [305, 65]]) assertColour(image.at(x, y), WHITE, `${what} beside the highlight at ${x}, ${y}`);
      // The drawing's ink fills the middle half of its box; around it the page shows through.
      for (const [x, y] of [[326, 314], [340, 320], [354, 326]]) assertColour(image.at(x, y), INK, `${what} ink at ${x}, ${y}`);
      for (const [x, y] of [[305, 305], [375, 335], [340, 303]]) assertColour(image.at(x, y), WHITE, `${what} transparent at ${x}, ${y}`);
    }
  });

  test("later elements lie over earlier ones; each signature embeds its own image", async () => {
    const viewport = views[0];
    const marks = new Map([
      [
        1,
        [
          { x: 100, y: 420, text: "MMMMMM", size: 19, viewport },
          { x: 95, y: 400, width: 120, height: 30, highlight: true, viewport },
          { x: 300, y: 400, width: 120, height: 30, highlight: true, viewport },
          { x: 320, y: 395, width: 80, height: 40, image: drawing, viewport },
        ],
      ],
    ]);
    const { bytes, file } = await exported(marks, "capas.pdf");
    const image = await rendered(file, 1);
    // The text under the highlight is tinted: nothing in it is as dark as the text colour.
    let darkest = 255;
    for (let y = 405; y < 420; y += 1) for (let x = 100; x < 200; x += 1) darkest = Math.min(darkest, image.at(x, y)[0]);
    assert.ok(darkest > 90 && darkest < 140, `darkest red in the text under the highlight: ${darkest}`);
    // The signature over the other highlight keeps its ink untinted.
    assertColour(image.at(360, 415), INK, "ink over the highlight");

    assert.equal(await maskedImages(bytes), 1);
    const signature = marks.get(1)[3];
    const twice = await exported(new Map([[1, [signature, { ...signature, x: 100 }]]]), "dos-firmas.pdf");
    assert.equal(await maskedImages(twice.bytes), 2);
  });

  test("a signed manual keeps its bookmarks, links and page labels", async () => {
    const shape = { word: "FIRMADO", pages: 5, chapters: 2, sections: 1 };
    const source = await manualPdf(shape);
    const { views: manualViews, doc } = await viewsOf(source);
    const bytes = await exportPDF(source, new Map([[2, [{ x: 100, y: 100, text: "Firmado", size: 14, viewport: manualViews[1] }]]]), pdfLib);
    await doc.destroy();
    const file = path.join(work, "manual-firmado.pdf");
    await writeFile(file, bytes);
    await qpdfCheck(file);
    const [before, afterSigning] = [await readStructureBack(await saved(source, "manual.pdf")), await readStructureBack(file)];
    assert.deepEqual(afterSigning, before);
    assert.equal(before.outline.length, 2);
  });

  test("refusals reject the whole call and leave the source untouched", async () => {
    const viewport = views[0];
    const good = { x: 100, y: 100, text: "Bien", size: 14, viewport };
    const cases = [
      // [what, source file, marks, expected failure]
      ["an emoji", paths.pageKinds, new Map([[1, [good, { ...good, text: "Hola 🙂" }]]]), /cannot encode/i],
      ["Greek", paths.pageKinds, new Map([[2, [{ ...good, text: "Ωμέγα" }]]]), /cannot encode/i],
      ["an owner password only", paths.ownerOnly, new Map([[1, [good]]]), /encrypt/i],
    ];
    for (const [what, file, marks, failure] of cases) {
      const input = await readFile(file);
      const before = Buffer.from(input);
      await assert.rejects(exportPDF(input, marks, pdfLib), failure, what);
      assert.deepEqual(Buffer.from(input), before, `${what}: source bytes`);
    }
  });
});
