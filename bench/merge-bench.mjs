// Merging on the merge-and-extract page in Chromium, beside
// `qpdf --empty --pages … -- out.pdf` on the same files, interleaved: wall
// time and peak memory (the page's renderer process against qpdf's
// process), with their ratios.
//   node bench/merge-bench.mjs          100 office PDFs of 10 pages each
//   node bench/merge-bench.mjs manuals  27 manuals, 9,321 pages, with
//                                       bookmarks, named destinations, links
//                                       and page labels
// Needs bin/folvento-serve of FOLVENTO_BUILD_DIR (default /work/main/build),
// qpdf and GNU time. Pointing FOLVENTO_BUILD_DIR at a build of an older
// commit measures that commit's page on the same inputs.
import { execFile } from "node:child_process";
import { mkdtemp, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { promisify } from "node:util";
import { PDFDocument, StandardFonts, rgb } from "pdf-lib";
import { manualPdf } from "../tests/fixtures/manual-pdf.mjs";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { qpdfCheck } from "../tests/lib/pdf-structure.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { rendererPids, statusKb } from "./lib/renderers.mjs";

const run = promisify(execFile);
const MANUALS = process.argv[2] === "manuals";
const FILES = 100;
const PAGES = 10;
const ROUNDS = MANUALS ? 3 : 5;
// Page counts of a documentation set: a few long books, many short guides.
const MANUAL_PAGES = [
  1151, 980, 760, 640, 560, 500, 450, 420, 380, 350, 311, 290, 270, 250, 230, 210, 190, 170, 150, 140, 130, 120, 113, 100, 90,
  125, 241,
];

// Ten A4 pages of text and a few rulings, like a plain office document.
async function sourcePdf(number) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let pageNumber = 1; pageNumber <= PAGES; pageNumber += 1) {
    const page = pdf.addPage([595, 842]);
    page.drawText(`Documento ${number} · página ${pageNumber}`, { x: 50, y: 780, size: 18, font });
    for (let line = 0; line < 40; line += 1) {
      const y = 740 - line * 17;
      page.drawText(`Línea ${line + 1} del informe ${number}: texto de prueba para unir documentos.`, { x: 50, y, size: 10, font });
      if (line % 10 === 9) page.drawLine({ start: { x: 50, y: y - 4 }, end: { x: 545, y: y - 4 }, color: rgb(0.4, 0.4, 0.4) });
    }
  }
  return pdf.save();
}



async function qpdfRun(files, out) {
  const start = performance.now();
  const { stderr } = await run("/usr/bin/time", ["-f", "%M", "qpdf", "--empty", "--pages", ...files, "--", out]);
  const ms = performance.now() - start;
  return { ms, peakKb: Number(stderr.trim().split("\n").pop()) };
}

// One merge on a fresh page (a browser context of its own, so a renderer
// process of its own): from the submission to the success message.
async function pageRun(browser, server, files) {
  const before = new Set(await rendererPids());
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}tools/paginas/`);
    await page.waitForFunction(() => typeof pageIndices === "function" && window.PDFLib !== undefined);
    const renderers = (await rendererPids()).filter((pid) => !before.has(pid));
    await page.setInputFiles("#source", files);
    const baselineKb = Math.max(...(await Promise.all(renderers.map((pid) => statusKb(pid, "VmRSS")))));
    await page.evaluate(() => {
      const status = document.getElementById("status");
      window.__timing = new Promise((resolve) => {
        let start = 0;
        document.querySelector("form").addEventListener("submit", () => (start = performance.now()), { capture: true });
        new MutationObserver(() => {
          if (status.textContent.startsWith("PDF listo") || !status.textContent.endsWith("…")) resolve([performance.now() - start, status.textContent]);
        }).observe(status, { childList: true, characterData: true, subtree: true });
      });
    });
    await page.click('button[type="submit"]');
    const [ms, text] = await page.evaluate(() => window.__timing);
    if (!text.startsWith("PDF listo · Páginas: ")) throw new Error(`the page said: ${text}`);
    const peakKb = Math.max(...(await Promise.all(renderers.map((pid) => statusKb(pid, "VmHWM")))));
    const bytes = await page.evaluate(async () => {
      const data = new Uint8Array(await (await fetch(document.querySelector("#result a").href)).arrayBuffer());
      let text = "";
      for (let at = 0; at < data.length; at += 8192) text += String.fromCharCode(...data.subarray(at, at + 8192));
      return btoa(text);
    });
    return { ms, peakKb, baselineKb, size: Buffer.from(bytes, "base64").length, bytes: Buffer.from(bytes, "base64"), text };
  } finally {
    await context.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const work = await mkdtemp(path.join(tmpdir(), "folvento-merge-bench-"));
const browser = await launchBrowser();
const server = await startServer();
try {
  const files = [];
  const count = MANUALS ? MANUAL_PAGES.length : FILES;
  for (let number = 1; number <= count; number += 1) {
    const file = path.join(work, `documento-${String(number).padStart(3, "0")}.pdf`);
    const pages = MANUAL_PAGES[number - 1];
    await writeFile(file, MANUALS ? await manualPdf({ word: `M${number}`, pages, chapters: Math.ceil(pages / 10), sections: 3 }) : await sourcePdf(number));
    files.push(file);
  }
  const inputBytes = (await Promise.all(files.map((file) => stat(file)))).reduce((sum, info) => sum + info.size, 0);
  const out = path.join(work, "qpdf-unido.pdf");

  await pageRun(browser, server, files); // warm: the served files and the engine's caches
  const page = [];
  const qpdf = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    qpdf.push(await qpdfRun(files, out));
    page.push(await pageRun(browser, server, files));
  }
  const qpdfSize = (await stat(out)).size;

  const pageMs = median(page.map((r) => r.ms));
  const qpdfMs = median(qpdf.map((r) => r.ms));
  const pagePeak = median(page.map((r) => r.peakKb));
  const pageBase = median(page.map((r) => r.baselineKb));
  const qpdfPeak = median(qpdf.map((r) => r.peakKb));
  const mb = (kb) => `${(kb / 1024).toFixed(1)} MB`;
  const what = MANUALS ? `${count} manuals, ${MANUAL_PAGES.reduce((a, b) => a + b)} pages` : `${FILES} PDFs × ${PAGES} pages`;
  console.log(`Merge of ${what} (${(inputBytes / 1024 / 1024).toFixed(1)} MB in), ${ROUNDS} interleaved rounds, medians; the page said "${page[0].text}"`);
  console.log(`  page (Chromium):  ${page.map((r) => `${r.ms.toFixed(0)} ms`).join(", ")}`);
  console.log(`  qpdf:             ${qpdf.map((r) => `${r.ms.toFixed(0)} ms`).join(", ")}`);
  console.log(`  wall time:        page ${pageMs.toFixed(0)} ms, qpdf ${qpdfMs.toFixed(0)} ms, ratio ${(pageMs / qpdfMs).toFixed(2)}×`);
  console.log(`  peak memory:      page's renderer ${mb(pagePeak)} (${mb(pageBase)} before the merge), qpdf ${mb(qpdfPeak)}`);
  console.log(`                    ratio ${(pagePeak / qpdfPeak).toFixed(2)}× (growth during the merge ${mb(pagePeak - pageBase)}, ${((pagePeak - pageBase) / qpdfPeak).toFixed(2)}× qpdf's peak)`);
  console.log(`  output:           page ${(page[0].size / 1024 / 1024).toFixed(2)} MB, qpdf ${(qpdfSize / 1024 / 1024).toFixed(2)} MB`);
  const pageOut = path.join(work, "page-unido.pdf");
  await writeFile(pageOut, page[0].bytes);
  const check = await qpdfCheck(pageOut).then(() => "clean", (error) => `${(error.message.match(/WARNING/g) ?? []).length} warnings`);
  console.log(`  qpdf --check:     page's output ${check}`);
} finally {
  await browser.close();
  await server.stop();
  await rm(work, { recursive: true, force: true });
}
