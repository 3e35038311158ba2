// Copying pages with their structure: bookmarks, links and page labels of
// generated manuals, read back with PDF.js, checked by qpdf; damaged and
// looping structures.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import * as pdfLib from "pdf-lib";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { manualPdf, manualPlaces } from "../fixtures/manual-pdf.mjs";
import { outlineEntries, pageObjectCount, qpdfCheck, readStructureBack } from "../lib/pdf-structure.mjs";

globalThis.PDFLib = pdfLib;
const { loadPdf } = await import("../../web/comun/pdf-loading.js");
const { carryStructure, startAssembly } = await import("../../web/comun/document-assembly.js");
const { destinationViewOnImage } = await import("../../web/comun/destination-views.js");
const { PDFDocument, PDFName, PDFNumber } = pdfLib;

let folder;
before(async () => (folder = await mkdtemp(path.join(tmpdir(), "folvento-assembly-"))));
after(() => rm(folder, { recursive: true, force: true }));

// Builds a document from [source bytes, positions] parts; resolves with
// what PDF.js reads of it, after qpdf found nothing to warn about.
async function assembled(parts, options) {
  const output = await PDFDocument.create();
  const assembly = startAssembly(output, options);
  for (const [bytes, positions, name] of parts) {
    const source = await loadPdf(bytes);
    assembly.add(source, positions ?? source.getPageIndices(), { name });
  }
  assembly.finish();
  const file = path.join(folder, `out-${Math.random().toString(36).slice(2)}.pdf`);
  await writeFile(file, await output.save());
  await qpdfCheck(file);
  return { file, ...(await readStructureBack(file)) };
}

const expectedEntries = (shape, shift = 0, keep = (page) => page) =>
  manualPlaces(shape).map(({ title, page, top }) => [title, { page: keep(page) + shift, top }]);

describe("merging manuals", () => {
  const alfa = { word: "ALFA", pages: 14 };
  const beta = { word: "BETA", pages: 9, chapters: 3 };

  test("every source's bookmarks, links and labels lead to its own pages, whatever names the sources share", async () => {
    for (const [names, linkAction] of [
      ["tree", false],
      ["dests", true],
      ["explicit", false],
    ]) {
      const merged = await assembled([
        [await manualPdf({ ...alfa, names, linkAction })],
        [await manualPdf({ ...beta, names, linkAction })],
      ]);
      const label = `${names}${linkAction ? " with GoTo actions" : ""}`;
      assert.equal(merged.pageCount, 23, label);
      assert.deepEqual(outlineEntries(merged.outline), [...expectedEntries(alfa), ...expectedEntries(beta, 14)], label);
      // The contents page of each lists its own places, in outline order.
      assert.deepEqual(merged.links[0], expectedEntries(alfa).map(([, place]) => place), label);
      assert.deepEqual(merged.links[14], expectedEntries(beta, 14).map(([, place]) => place), label);
      // BETA's last page links back to its first chapter.
      assert.deepEqual(merged.links[22], [{ page: 15, top: 800 }], label);
      const front = ["i", "ii"];
      const numbers = (count) => Array.from({ length: count }, (_, i) => String(i + 1));
      assert.deepEqual(merged.labels, [...front, ...numbers(12), ...front, ...numbers(7)], label);
      assert.equal(await pageObjectCount(merged.file), 23, label);
    }
  });

  test("each source's bookmarks can go under one entry named after its file", async () => {
    const merged = await assembled(
      [
        [await manualPdf(alfa), undefined, "Guía «alfa»"],
        [await manualPdf({ ...beta, frontPages: 0 }), undefined, "beta"],
      ],
      { outlineByFile: true },
    );
    assert.deepEqual(
      merged.outline.map((item) => [item.title, item.place]),
      [
        ["Guía «alfa»", { page: 0, top: null }],
        ["beta", { page: 14, top: null }],
      ],
    );
    assert.deepEqual(outlineEntries(merged.outline[1].children), expectedEntries(beta, 14));
    // A source without labels keeps the numbers it showed: 1, 2, 3 …
    assert.deepEqual(merged.labels.slice(14), ["1", "2", "3", "4", "5", "6", "7", "8", "9"]);
  });
});

describe("extracting and rearranging", () => {
  const shape = { word: "DOC", pages: 12, names: "explicit" };
  // Chapters start on pages 1, 3, 6 and 9 (from 0); sections on their first two pages.

  test("bookmarks of kept pages follow them, headings of kept entries stay, links to removed pages go inert", async () => {
    const out = await assembled([[await manualPdf(shape), [4, 0, 1, 2]]]);
    const where = { 4: 0, 0: 1, 1: 2, 2: 3 };
    assert.deepEqual(outlineEntries(out.outline), [
      ["1 Capítulo 1 de DOC", { page: where[1], top: 800 }],
      ["1.1 Apartado 1 de DOC", { page: where[1], top: 700 }],
      ["1.2 Apartado 2 de DOC", { page: where[2], top: 580 }],
      // Its page is gone, but a section under it stays.
      ["2 Capítulo 2 de DOC", null],
      ["2.2 Apartado 2 de DOC", { page: where[4], top: 580 }],
    ]);
    // Page 4 linked to chapter 3 (page 6), which is gone: the link stays, inert.
    assert.deepEqual(out.links[0], [null]);
    assert.deepEqual(out.links[1].slice(0, 3), [
      { page: 2, top: 800 },
      { page: 2, top: 700 },
      { page: 3, top: 580 },
    ]);
    assert.deepEqual(out.labels, ["3", "i", "ii", "1"]);
    // Links to other pages dragged none of them in.
    assert.equal(await pageObjectCount(out.file), 4);
  });

  test("a page named twice is two pages of its own", async () => {
    const out = await assembled([[await manualPdf(shape), [1, 1]]]);
    assert.equal(out.pageCount, 2);
    assert.equal(await pageObjectCount(out.file), 2);
    assert.equal(out.outline[0].place.page, 0);
  });
});

// One page that links by name, with the given catalog entries added.
async function damagedPdf(damage) {
  const pdf = await PDFDocument.create();
  pdf.addPage([300, 300]);
  pdf.addPage([300, 300]);
  damage(pdf, pdf.context);
  return pdf.save();
}

describe("damaged structure", () => {
  test("loops in the outline and the name tree end, and every entry met is kept once", async () => {
    const bytes = await damagedPdf((pdf, context) => {
      const [first, second] = [context.nextRef(), context.nextRef()];
      const outlines = context.nextRef();
      const page = pdf.getPage(1).ref;
      // The second entry leads back to the first, and holds itself as a child.
      context.assign(first, context.obj({ Title: pdfLib.PDFString.of("Uno"), Parent: outlines, Next: second, Dest: [page, "Fit"] }));
      context.assign(second, context.obj({ Title: pdfLib.PDFString.of("Dos"), Parent: outlines, Next: first, First: second, Dest: "falta" }));
      context.assign(outlines, context.obj({ Type: "Outlines", First: first, Last: second }));
      pdf.catalog.set(PDFName.of("Outlines"), outlines);
      const tree = context.nextRef();
      context.assign(tree, context.obj({ Kids: [tree] }));
      pdf.catalog.set(PDFName.of("Names"), context.obj({ Dests: tree }));
      const labels = context.nextRef();
      context.assign(labels, context.obj({ Kids: [labels], Nums: [0, context.obj({ S: "A" })] }));
      pdf.catalog.set(PDFName.of("PageLabels"), labels);
    });
    const out = await assembled([[bytes]]);
    assert.deepEqual(
      out.outline.map((item) => [item.title, item.place, item.children.length]),
      [
        ["Uno", { page: 1, top: null }],
        // Its named destination is nowhere: kept, leading nowhere, as in the source.
        ["Dos", null],
      ].map((entry) => [...entry, 0]),
    );
    assert.deepEqual(out.labels, ["A", "B"]);
  });

  test("a page tree that loops fails the source instead of overflowing later", async () => {
    const bytes = await damagedPdf((pdf, context) => {
      const root = pdf.catalog.get(PDFName.of("Pages"));
      context.lookup(root).get(PDFName.of("Kids")).push(root);
    });
    const output = await PDFDocument.create();
    const source = await loadPdf(bytes);
    assert.throws(() => startAssembly(output).add(source, [0]));
  });
});

// PDF.js's viewport of a page whose visible area is `box`, turned by `rotation`.
async function viewportOf(box, rotation) {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage();
  page.setMediaBox(box[0], box[1], box[2] - box[0], box[3] - box[1]);
  page.setRotation(pdfLib.degrees(rotation));
  const read = await getDocument({ data: await pdf.save(), verbosity: 0 }).promise;
  const viewport = (await read.getPage(1)).getViewport({ scale: 1 });
  await read.destroy();
  return viewport;
}

test("a destination's view lands where the source point shows on the picture of its page", async () => {
  const view = (kind, ...values) => [PDFName.of(kind), ...values.map((v) => (v === null ? pdfLib.PDFNull : PDFNumber.of(v)))];
  const read = (objects) => objects.map((o) => (o instanceof PDFName ? o.decodeText() : o instanceof PDFNumber ? o.asNumber() : null));
  // A 600 × 800 page whose visible area starts at (100, 50).
  const box = [100, 50, 700, 850];
  const cases = [
    [0, view("XYZ", 150, 800, 0), ["XYZ", 50, 750, 0]],
    [0, view("XYZ", null, 800, null), ["XYZ", null, 750, null]],
    // Turned a quarter clockwise: the left edge is the top, the top the right side.
    [90, view("XYZ", 150, 800, 2), ["XYZ", 750, 550, 2]],
    [90, view("FitH", 800), ["FitV", 750]],
    [180, view("FitH", 800), ["FitH", 50]],
    [0, view("FitR", 100, 50, 400, 250), ["FitR", 0, 0, 300, 200]],
    [0, view("Fit"), ["Fit"]],
  ];
  for (const [rotation, source, expected] of cases) {
    const viewport = await viewportOf(box, rotation);
    assert.deepEqual(read(destinationViewOnImage(source, viewport, pdfLib)), expected, `${rotation} ${read(source)}`);
  }
});

test("a pictured copy keeps the source's bookmarks and labels on its new pages", async () => {
  const shape = { word: "FOTO", pages: 6, chapters: 2, sections: 1 };
  const source = await loadPdf(await manualPdf(shape));
  const output = await PDFDocument.create();
  const pages = source.getPages().map((page) => output.addPage([page.getWidth(), page.getHeight()]));
  carryStructure(output, source, pages);
  const file = path.join(folder, "pictured.pdf");
  await writeFile(file, await output.save());
  await qpdfCheck(file);
  const read = await readStructureBack(file);
  assert.deepEqual(outlineEntries(read.outline), expectedEntries(shape));
  assert.deepEqual(read.labels, ["i", "ii", "1", "2", "3", "4"]);
});
