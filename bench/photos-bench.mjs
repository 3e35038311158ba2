// Photos and PDF in Chromium: 20 photos of 12 megapixels (4000 × 3000 JPEG)
// added and built into an A4 PDF, and a 50-page PDF exported as a ZIP of
// JPGs, beside poppler's `pdftoppm -jpeg -r 150` on the same PDF (runs
// interleaved); and, for memory, a 200-page PDF of photo-like (noisy) pages
// exported as a ZIP of PNGs. Also the peak memory (PSS) of the browser's
// processes during each job.
// Run: node bench/photos-bench.mjs  (needs bin/folvento-serve of
// FOLVENTO_BUILD_DIR, default /work/main/build, and poppler-utils)
import { execFile } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { mkdtemp as makeTemp, rm as remove, stat as statOf, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { promisify } from "node:util";
import { PDFDocument, StandardFonts, rgb } from "pdf-lib";
import { cameraLikeJpeg } from "./lib/camera-photo.mjs";
import { png } from "../tests/fixtures/make-fotos-fixtures.mjs";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { startServer } from "../tests/lib/serve.mjs";

const run = promisify(execFile);
const RUNS = 3;
const PHOTOS = 20;
const PAGES = 50;
const NOISY_PAGES = 200;

// Descendants of this process (the browser and its helpers).
function descendants(root) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // ended while we looked
    }
  }
  const found = [];
  const walk = (pid) => {
    for (const [child, parent] of parents) if (parent === pid) found.push(child), walk(child);
  };
  walk(root);
  return found;
}

function pssBytes(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
      if (match) total += Number(match[1]) * 1024;
    } catch {
      // ended while we looked
    }
  }
  return total;
}

// Samples the browser's memory every 100 ms while `job` runs; gives its time and the peak.
async function measured(job) {
  let peak = 0;
  const sample = () => (peak = Math.max(peak, pssBytes(descendants(process.pid))));
  const timer = setInterval(sample, 100);
  const start = performance.now();
  try {
    await job();
  } finally {
    clearInterval(timer);
  }
  const time = performance.now() - start;
  sample();
  return { time, peak };
}

// A text-heavy A4 document with ruled boxes on every page.
async function reportPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let number = 1; number <= PAGES; number += 1) {
    const sheet = pdf.addPage([595.28, 841.89]);
    sheet.drawText(`Informe, página ${number}`, { x: 50, y: 780, size: 24, font });
    for (let line = 0; line < 45; line += 1) {
      sheet.drawText(`Línea ${line + 1}: importe ${(number * 137 + line * 29) % 1000},00 € según el acuerdo firmado.`, {
        x: 50, y: 740 - line * 15, size: 10, font, color: rgb(0.1, 0.1, 0.1),
      });
    }
    sheet.drawRectangle({ x: 330, y: 420, width: 200, height: 140, color: rgb(0.8, 0.9, 1), borderColor: rgb(0, 0.2, 0.5), borderWidth: 2 });
  }
  return pdf.save();
}

// Pages covered by one picture of random pixels: PNGs that hardly compress.
async function noisyPdf() {
  const pdf = await PDFDocument.create();
  let seed = 7;
  const noise = png(500, 700, () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return [seed & 255, (seed >> 8) & 255, (seed >> 16) & 255, 255];
  });
  const picture = await pdf.embedPng(noise);
  for (let number = 1; number <= NOISY_PAGES; number += 1) {
    pdf.addPage([595.28, 841.89]).drawImage(picture, { x: 0, y: 0, width: 595.28, height: 841.89 });
  }
  return pdf.save();
}

const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
const megabytes = (bytes) => `${(bytes / 1024 / 1024).toFixed(0)} MB`;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const work = await makeTemp(path.join(tmpdir(), "folvento-photos-bench-"));
const browser = await launchBrowser();
const server = await startServer();
try {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(`${server.url}tools/fotos/`);

  const photo = await cameraLikeJpeg(page, 4000, 3000);
  const photoFiles = Array.from({ length: PHOTOS }, (_, i) => ({ name: `foto-${i + 1}.jpg`, mimeType: "image/jpeg", buffer: photo }));

  const pdfPath = path.join(work, "informe.pdf");
  await writeFile(pdfPath, await reportPdf());
  const noisyPath = path.join(work, "ruido.pdf");
  await writeFile(noisyPath, await noisyPdf());

  const adding = [];
  const building = [];
  const exporting = [];
  const poppler = [];
  const noisy = [];
  let noisySize = 0;
  let pdfSize = 0;
  let zipSize = 0;
  let popplerSize = 0;
  for (let round = 1; round <= RUNS; round += 1) {
    await page.reload();
    adding.push(
      await measured(async () => {
        await page.setInputFiles("#photos", photoFiles);
        await page.locator("#photoStatus", { hasText: `${PHOTOS} fotos listas.` }).waitFor({ timeout: 300000 });
      }),
    );
    let download;
    building.push(
      await measured(async () => {
        const downloaded = page.waitForEvent("download", { timeout: 300000 });
        await page.click("#savePdf");
        download = await downloaded;
      }),
    );
    await download.saveAs(path.join(work, "fotos.pdf"));
    pdfSize = (await statOf(path.join(work, "fotos.pdf"))).size;

    await page.click("#toPhotos");
    await page.setInputFiles("#pdfFile", pdfPath);
    await page.locator("#saveImages:enabled").waitFor({ timeout: 60000 });
    exporting.push(
      await measured(async () => {
        const downloaded = page.waitForEvent("download", { timeout: 300000 });
        await page.click("#saveImages");
        download = await downloaded;
      }),
    );
    await download.saveAs(path.join(work, "paginas.zip"));
    zipSize = (await statOf(path.join(work, "paginas.zip"))).size;

    const folder = await makeTemp(path.join(work, "pdftoppm-"));
    const start = performance.now();
    await run("pdftoppm", ["-jpeg", "-r", "150", pdfPath, path.join(folder, "p")]);
    poppler.push(performance.now() - start);
    popplerSize = 0;
    for (const name of readdirSync(folder)) popplerSize += (await statOf(path.join(folder, name))).size;
    await remove(folder, { recursive: true, force: true });

    await page.reload();
    await page.click("#toPhotos");
    await page.setInputFiles("#pdfFile", noisyPath);
    await page.locator("#saveImages:enabled").waitFor({ timeout: 60000 });
    await page.selectOption("#format", "png");
    noisy.push(
      await measured(async () => {
        const downloaded = page.waitForEvent("download", { timeout: 600000 });
        await page.click("#saveImages");
        download = await downloaded;
      }),
    );
    await download.saveAs(path.join(work, "ruido.zip"));
    noisySize = (await statOf(path.join(work, "ruido.zip"))).size;
    await remove(path.join(work, "ruido.zip"), { force: true });
  }
  await context.close();

  const line = (label, results) =>
    console.log(
      `  ${label}: median ${seconds(median(results.map((r) => r.time)))} (runs ${results.map((r) => seconds(r.time)).join(", ")}), peak browser PSS ${megabytes(Math.max(...results.map((r) => r.peak)))}`,
    );
  console.log(`Photos and PDF in Chromium, ${RUNS} runs (photo JPEG ${megabytes(photo.length)}, 4000 × 3000)`);
  line(`adding ${PHOTOS} photos`, adding);
  line(`A4 PDF of ${PHOTOS} photos (${megabytes(pdfSize)})`, building);
  line(`${PAGES}-page PDF to ZIP of JPGs at 2000 px (${megabytes(zipSize)})`, exporting);
  const ours = median(exporting.map((r) => r.time));
  const theirs = median(poppler);
  console.log(`  pdftoppm -jpeg -r 150, same PDF (1240 × 1754 px, ${megabytes(popplerSize)}): median ${seconds(theirs)} (runs ${poppler.map(seconds).join(", ")})`);
  line(`${NOISY_PAGES}-page noisy PDF to ZIP of PNGs (${megabytes(noisySize)})`, noisy);
  console.log(`  ratio page ZIP / pdftoppm: ${(ours / theirs).toFixed(2)} (pixels per page 1415 × 2000 against 1240 × 1754: ${((1415 * 2000) / (1240 * 1754)).toFixed(2)}×)`);
} finally {
  await browser.close();
  await server.stop();
  await remove(work, { recursive: true, force: true });
}
