// Loading through loadPdf: a stream whose /Length is an indirect object and
// whose data ends in CR keeps every byte, and the saved copy checks clean.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { deflateSync } from "node:zlib";
import { test } from "node:test";
import * as pdfLib from "pdf-lib";

globalThis.PDFLib = pdfLib;
const { loadPdf } = await import("../../web/comun/pdf-loading.js");
const run = promisify(execFile);

// Compressed page content whose last byte is CR, as found in real books.
function contentEndingInCr() {
  for (let n = 0; ; n += 1) {
    const data = deflateSync(Buffer.from(`BT /F1 12 Tf 20 100 Td (Linea ${n}) Tj ET 0 0 m 150 90 l S`));
    if (data[data.length - 1] === 13) return data;
  }
}

// One page whose content stream has its /Length in object 5, written before
// or after the stream.
function pdfWithIndirectLength(data, lengthFirst) {
  const length = `5 0 obj ${data.length} endobj\n`;
  const parts = [
    "%PDF-1.7\n",
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n",
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n",
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> endobj\n",
    lengthFirst ? length : "",
    "4 0 obj << /Length 5 0 R /Filter /FlateDecode >> stream\n",
    data,
    "\nendstream endobj\n",
    lengthFirst ? "" : length,
    "trailer << /Root 1 0 R /Size 6 >>\n%%EOF\n",
  ];
  return Buffer.concat(parts.map((part) => (typeof part === "string" ? Buffer.from(part, "latin1") : part)));
}

const contentsOf = (pdf) => pdf.context.lookup(pdfLib.PDFRef.of(4, 0)).contents;

test("a stream ending in CR with an indirect length keeps its last byte, wherever the length is", async (t) => {
  const data = contentEndingInCr();
  // The fault being mended: pdf-lib on its own drops the CR.
  const plain = await pdfLib.PDFDocument.load(pdfWithIndirectLength(data, false));
  assert.equal(contentsOf(plain).length, data.length - 1);

  const folder = await mkdtemp(path.join(tmpdir(), "folvento-loading-"));
  t.after(() => rm(folder, { recursive: true, force: true }));
  for (const lengthFirst of [false, true]) {
    const pdf = await loadPdf(pdfWithIndirectLength(data, lengthFirst));
    assert.deepEqual(Buffer.from(contentsOf(pdf)), data, `length ${lengthFirst ? "before" : "after"} the stream`);
    const file = path.join(folder, `saved-${lengthFirst}.pdf`);
    await writeFile(file, await pdf.save());
    const { stdout, stderr } = await run("qpdf", ["--check", file]);
    assert.match(stdout, /No syntax or stream encoding errors found/);
    assert.doesNotMatch(stdout + stderr, /WARNING/);
  }
});

test("a wrong indirect length falls back to the end of the data, as pdf-lib reads it", async () => {
  const data = Buffer.from("BT ET\n0 0 m 10 10 l S");
  const source = pdfWithIndirectLength(data, false);
  // Declares far more bytes than the file holds.
  const broken = Buffer.from(source.toString("latin1").replace(`5 0 obj ${data.length} endobj`, "5 0 obj 99999 endobj"), "latin1");
  const pdf = await loadPdf(broken);
  assert.deepEqual(Buffer.from(contentsOf(pdf)), data);
});
