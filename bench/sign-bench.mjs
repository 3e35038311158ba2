// Time of "Preparar PDF" on the edit-and-sign page in Chromium: a generated
// 200-page PDF of just under 40 MB (each page one incompressible picture, so
// the writer has the full size to load and save) with 20 elements spread over
// 20 pages: texts, dates, highlights and signatures. Timed from the press to
// "PDF listo para descargar.".
// Run: node bench/sign-bench.mjs  (needs bin/folvento-serve of
// FOLVENTO_BUILD_DIR, default /work/main/build)
import { randomBytes } from "node:crypto";
import { mkdtemp, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { deflateSync } from "node:zlib";
import { PDFDocument, PDFName, concatTransformationMatrix, drawObject, popGraphicsState, pushGraphicsState } from "pdf-lib";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { clickView, drawSignature, openPdf, openTool, prepare, waitShown } from "../tests/web/firma-page.mjs";

const RUNS = 5;
const PAGES = 200;
const PICTURE_SIDE = 261; // 261 × 261 RGB noise: about 204 KB a page
const MARKED_PAGES = Array.from({ length: 20 }, (_, i) => 1 + i * 10);
const KINDS = ["text", "date", "highlight", "signature"];

async function largePdf() {
  const pdf = await PDFDocument.create();
  for (let number = 1; number <= PAGES; number += 1) {
    const page = pdf.addPage([595, 842]);
    const picture = pdf.context.stream(deflateSync(randomBytes(PICTURE_SIDE * PICTURE_SIDE * 3), { level: 1 }), {
      Type: "XObject",
      Subtype: "Image",
      Width: PICTURE_SIDE,
      Height: PICTURE_SIDE,
      ColorSpace: "DeviceRGB",
      BitsPerComponent: 8,
      Filter: "FlateDecode",
    });
    const name = page.node.newXObject("Foto", pdf.context.register(picture));
    page.pushOperators(pushGraphicsState(), concatTransformationMatrix(400, 0, 0, 400, 97, 300), drawObject(name), popGraphicsState());
  }
  pdf.catalog.set(PDFName.of("PageMode"), PDFName.of("UseNone"));
  return pdf.save();
}

async function goToPage(page, number) {
  const current = Number((await page.locator("#page").textContent()).split(" ")[1]);
  for (let shown = current; shown < number; shown += 1) {
    await page.locator("#next").click();
    await waitShown(page, shown + 1);
  }
}

async function placeElements(page) {
  await page.fill("#text", "Conforme, Ana Pérez");
  await page.locator("#signature-mode").click();
  await drawSignature(page);
  for (const [index, number] of MARKED_PAGES.entries()) {
    await goToPage(page, number);
    const kind = KINDS[index % KINDS.length];
    await page.locator(`#${kind}-mode`).click();
    await clickView(page, 595, 100, 700);
    if (kind === "highlight") await clickView(page, 595, 400, 740);
  }
  const placed = await page.locator("#edit-status").textContent();
  if (placed !== "Elemento colocado.") throw new Error(`placing ended with: ${placed}`);
}

const work = await mkdtemp(path.join(tmpdir(), "folvento-sign-bench-"));
const browser = await launchBrowser();
const server = await startServer();
try {
  const file = path.join(work, "doscientas-paginas.pdf");
  await writeFile(file, await largePdf());
  const { size } = await stat(file);
  if (size > 40 * 1024 * 1024) throw new Error(`the generated PDF is ${size} bytes, over the tool's limit`);

  const tool = await openTool(browser, server);
  await openPdf(tool.page, file);
  await placeElements(tool.page);

  const times = [];
  for (let run = 1; run <= RUNS; run += 1) {
    const start = performance.now();
    const outcome = await prepare(tool.page);
    times.push(performance.now() - start);
    if (outcome !== "PDF listo para descargar.") throw new Error(`run ${run}: ${outcome}`);
  }
  await tool.close();

  const sorted = [...times].sort((a, b) => a - b);
  console.log(`"Preparar PDF" in Chromium: ${PAGES} pages, ${(size / 1024 / 1024).toFixed(1)} MB, ${MARKED_PAGES.length} elements, ${RUNS} runs`);
  console.log(`  runs:   ${times.map((t) => `${(t / 1000).toFixed(2)} s`).join(", ")}`);
  console.log(`  median: ${(sorted[RUNS >> 1] / 1000).toFixed(2)} s (target 3 s)`);
} finally {
  await browser.close();
  await server.stop();
  await rm(work, { recursive: true, force: true });
}
