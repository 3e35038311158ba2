// A searchable copy of a 5-page scan (A4 pictures at 300 dpi, 30 lines of
// Spanish each) made by the reader's "Guardar copia con texto buscable" in
// Chromium, with its workers in parallel, beside native tesseract (one
// thread, the shipped model) reading the five pictures one after another,
// interleaved; and the share of the words pdftotext finds in the copy.
// Prints figures only.
//
//   node bench/searchable-bench.mjs [rounds]      (default 3)
//
// Needs a built bin/folvento-serve (FOLVENTO_BUILD_DIR, default
// /work/main/build), Debian's chromium, tesseract-ocr and poppler-utils.
import { execFile } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { cpus, tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { promisify } from "node:util";
import { PDFDocument } from "pdf-lib";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { wordShare } from "../tests/lib/word-share.mjs";
import { SHIPPED_MODEL } from "./lib/shipped-model.mjs";
import { A4_300_DPI, OCR_LINES, writeOcrPicture } from "../tests/fixtures/make-reader-tools-fixtures.mjs";

const run = promisify(execFile);
const rounds = Number(process.argv[2] ?? 3);
const PAGES = 5;
const A4 = [595.28, 841.89];
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// Each page its own lines, so no page repeats another.
const pageLines = (page) => OCR_LINES.map((line, at) => OCR_LINES[(at + page * 7) % OCR_LINES.length]);

async function ourCopy(browser, server, pdfFile, folder) {
  const context = await browser.newContext({ acceptDownloads: true });
  try {
    const page = await context.newPage();
    await page.goto(server.url);
    await page.setInputFiles("#file", pdfFile);
    await page.waitForFunction(() => !document.getElementById("extras").hidden);
    await page.evaluate(() => (document.getElementById("tool-menu").open = true));
    const started = performance.now();
    const [download] = await Promise.all([page.waitForEvent("download", { timeout: 600000 }), page.click("#searchable")]);
    const ms = performance.now() - started;
    const file = path.join(folder, `copia-${Date.now()}.pdf`);
    await download.saveAs(file);
    return { ms, file };
  } finally {
    await context.close();
  }
}

async function nativeSequence(pictures, tessdata) {
  const started = performance.now();
  for (const picture of pictures) {
    await run("tesseract", [picture, "stdout", "-l", "spa", "--oem", "1", "--tessdata-dir", tessdata], {
      env: { ...process.env, OMP_THREAD_LIMIT: "1" },
      maxBuffer: 1 << 24,
    });
  }
  return performance.now() - started;
}

const work = await mkdtemp(path.join(tmpdir(), "folvento-searchable-bench-"));
const browser = await launchBrowser();
const server = await startServer();
try {
  const tessdata = path.join(work, "tessdata");
  await mkdir(tessdata);
  await writeFile(path.join(tessdata, "spa.traineddata"), await readFile(SHIPPED_MODEL));
  const pictures = [];
  const pdf = await PDFDocument.create();
  for (let page = 0; page < PAGES; page += 1) {
    const picture = path.join(work, `pagina-${page + 1}.png`);
    await writeOcrPicture(picture, pageLines(page));
    pictures.push(picture);
    const image = await pdf.embedPng(await readFile(picture));
    pdf.addPage(A4).drawImage(image, { x: 0, y: 0, width: A4[0], height: A4[1] });
  }
  const scan = path.join(work, "escaneo.pdf");
  await writeFile(scan, await pdf.save());

  await ourCopy(browser, server, scan, work); // warm: served files, model in the cache
  const ours = [];
  const native = [];
  let copy;
  for (let round = 0; round < rounds; round += 1) {
    native.push(await nativeSequence(pictures, tessdata));
    const result = await ourCopy(browser, server, scan, work);
    ours.push(result.ms);
    copy = result.file;
  }
  const { stdout } = await run("pdftotext", [copy, "-"], { maxBuffer: 1 << 24 });
  const share = wordShare(stdout, Array.from({ length: PAGES }, (_, page) => pageLines(page)).flat());
  const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
  console.log(`Searchable copy of a ${PAGES}-page scan (${A4_300_DPI.join(" × ")} px pages), ${rounds} interleaved rounds, ${cpus().length} cores`);
  console.log(`  reader (Chromium, parallel workers, pages drawn at the OCR tool's 1900 px): ${ours.map(s).join(", ")} (median ${s(median(ours))})`);
  console.log(`  native tesseract, 1 thread, one page after another, 300 dpi pictures:     ${native.map(s).join(", ")} (median ${s(median(native))})`);
  console.log(`  ratio ours / native: ${(median(ours) / median(native)).toFixed(2)}×; words pdftotext finds in our copy: ${(share * 100).toFixed(1)} %`);
} finally {
  await browser.close();
  await server.stop();
  await rm(work, { recursive: true, force: true });
}
