// The PDF compressor at each preset beside Ghostscript (pdfwrite with the
// /ebook settings) on the same generated scan, A4 pages that are photos of
// printed paper at 300 ppi:
// output size, time, and the structural similarity (SSIM, luminance, 8 × 8
// windows) of page 1 of each copy against the source, all rendered alike by
// pdftoppm, for both modes ("Conservar texto" and "Convertir páginas en
// imágenes"). The runs of the two programs are interleaved and the time ratio
// printed. Then "Conservar texto" at "Equilibrada" on an OCR'd scan (photos
// under invisible text), a manual with photo pages and a 311-page text
// manual, beside Ghostscript /ebook and qpdf's lossless rewrite: size, SSIM,
// words left (pdftotext) and links left (PDF.js). Then the page organiser on
// a 300-page PDF: time to a usable list, to the thumbnails in view, and how
// soon a move pressed while they are drawn answers
// (bench/organiser-scale-bench.mjs takes 2,415 and 10,000 pages).
// Prints figures only.
//
//   node bench/organise-compress-bench.mjs [runs]      (default 2 runs each)
//
// Needs a built bin/folvento-serve (FOLVENTO_BUILD_DIR, default
// /work/main/build) and Debian's chromium and poppler-utils; installs
// Ghostscript through bench/organise-compress-setup.sh when it is missing.
import { execFile } from "node:child_process";
import { mkdtemp, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { PDFDocument } from "pdf-lib";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { choose, grayPage, openTool, runJob } from "../tests/lib/editor-page.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { A4, numberedPdf } from "../tests/fixtures/make-editor-fixtures.mjs";
import { manualPdf } from "../tests/fixtures/manual-pdf.mjs";
import { readStructureBack } from "../tests/lib/pdf-structure.mjs";

const run = promisify(execFile);
const runs = Number(process.argv[2] ?? 2);
const SCAN_PAGE_COUNT = 6;
const ORGANISER_PAGE_COUNT = 300;
const PRESETS = [
  ["clara", "Alta"],
  ["media", "Equilibrada"],
  ["intensa", "Compresión intensa"],
];
const SSIM_DPI = 100;

async function ensureGhostscript() {
  try {
    await run("gs", ["--version"]);
  } catch {
    const setup = fileURLToPath(new URL("organise-compress-setup.sh", import.meta.url));
    await run("bash", [setup], { maxBuffer: 16 * 1024 * 1024 });
  }
  return (await run("gs", ["--version"])).stdout.trim();
}

// A phone's photo of a printed A4 page at 300 ppi: uneven light on the
// paper, 40 lines of print, sensor grain.
async function documentPhoto(seed) {
  const lines = Array.from({ length: 40 }, (unused, i) => `Línea ${i + 1} del expediente 2024/0173, vecino de la calle Mayor.`).join("\n");
  const { stdout } = await run(
    "convert",
    [
      "-seed", String(seed), "-size", "2480x3508", "plasma:fractal", "-blur", "0x10",
      "-colorspace", "gray", "+level", "72%,97%", "-colorspace", "sRGB", "-fill", "#efe3c8", "-colorize", "40%",
      "-font", "DejaVu-Sans", "-pointsize", "44", "-fill", "#262626", "-annotate", "+220+400", lines,
      "-attenuate", "0.15", "+noise", "Gaussian", "-quality", "90", "jpg:-",
    ],
    { encoding: "buffer", maxBuffer: 64 * 1024 * 1024 },
  );
  return stdout;
}

async function scanPdf() {
  const pdf = await PDFDocument.create();
  const photos = await Promise.all(Array.from({ length: SCAN_PAGE_COUNT }, (unused, i) => documentPhoto(100 + i)));
  for (const bytes of photos) {
    const image = await pdf.embedJpg(bytes);
    pdf.addPage(A4).drawImage(image, { x: 0, y: 0, width: A4[0], height: A4[1] });
  }
  return pdf.save();
}

const grey = (file) => grayPage(file, 1, SSIM_DPI);

// Mean SSIM over 8 × 8 windows, stride 4 (Wang et al. constants).
function ssim(a, b) {
  const width = Math.min(a.width, b.width);
  const height = Math.min(a.height, b.height);
  const c1 = (0.01 * 255) ** 2;
  const c2 = (0.03 * 255) ** 2;
  let total = 0;
  let windows = 0;
  for (let y = 0; y + 8 <= height; y += 4) {
    for (let x = 0; x + 8 <= width; x += 4) {
      let sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (let dy = 0; dy < 8; dy += 1) {
        for (let dx = 0; dx < 8; dx += 1) {
          const pa = a.pixels[(y + dy) * a.width + x + dx];
          const pb = b.pixels[(y + dy) * b.width + x + dx];
          sa += pa; sb += pb; saa += pa * pa; sbb += pb * pb; sab += pa * pb;
        }
      }
      const ma = sa / 64, mb = sb / 64;
      const va = saa / 64 - ma * ma, vb = sbb / 64 - mb * mb, cov = sab / 64 - ma * mb;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      windows += 1;
    }
  }
  return total / windows;
}

const median = (values) => [...values].sort((x, y) => x - y)[values.length >> 1];
const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
const megabytes = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;

async function ghostscript(source, output) {
  const start = performance.now();
  await run("gs", ["-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook", `-sOutputFile=${output}`, source]);
  return performance.now() - start;
}

async function compressInPage(tool, preset, folder, method = "texto") {
  await tool.page.selectOption("#method", method);
  await tool.page.selectOption("#quality", preset);
  const start = performance.now();
  const copy = await runJob(tool, folder);
  return { ms: performance.now() - start, file: copy?.path ?? null };
}

async function organiserFigures(browser, server, file) {
  const tool = await openTool(browser, server, "ordenar-pdf");
  const { page } = tool;
  const start = performance.now();
  await page.setInputFiles("#file", file);
  await page.locator('[aria-label="Retrasar página 1"]').waitFor();
  const listed = performance.now() - start;
  // A move pressed while the thumbnails are being drawn.
  const pressed = performance.now();
  await page.locator('[aria-label="Retrasar página 1"]').click();
  await page.waitForFunction(() => document.querySelector("#pages > li strong").textContent === "1. Página original 2");
  const answered = performance.now() - pressed;
  const drawnBefore = await page.evaluate(() => window.__said.filter((text) => text.startsWith("Preparando miniatura")).length);
  // Thumbnails are drawn for the cards in view: the first screen is done
  // when the count line follows the progress lines.
  await page.waitForFunction(
    (count) => window.__said.at(-1) === `${count} páginas en el PDF de salida.` && window.__said.some((text) => text.startsWith("Preparando miniatura")),
    ORGANISER_PAGE_COUNT,
    { timeout: 300000, polling: 100 },
  );
  const drawn = performance.now() - start;
  await tool.close();
  return { listed, answered, drawnBefore, drawn };
}

// An OCR'd scan: each page a photo with its words as invisible text over it.
async function ocrScanPdf(pages) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont("Helvetica");
  const photos = await Promise.all(Array.from({ length: pages }, (unused, i) => documentPhoto(200 + i)));
  for (const bytes of photos) {
    const page = pdf.addPage(A4);
    page.drawImage(await pdf.embedJpg(bytes), { x: 0, y: 0, width: A4[0], height: A4[1] });
    for (let line = 0; line < 40; line += 1) {
      page.drawText(`Línea ${line + 1} del expediente 2024/0173, vecino de la calle Mayor.`, { x: 53, y: 745 - line * 16, size: 10, font, opacity: 0 });
    }
  }
  return pdf.save();
}

const wordCount = async (file) => (await run("pdftotext", [file, "-"], { maxBuffer: 256 * 1024 * 1024 })).stdout.split(/\s+/).filter(Boolean).length;
const linkCount = async (file) => (await readStructureBack(file)).links.flat().filter(Boolean).length;

async function keepTextFigures(browser, server, folder) {
  const photos = await Promise.all([300, 301, 302, 303].map((seed) => documentPhoto(seed)));
  const files = {
    "escaneo con OCR, 4 páginas": await ocrScanPdf(4),
    "manual + 4 fotos, 56 páginas": await manualPdf({ word: "MIXTO", pages: 56, chapters: 6, photos: [...photos, ...Array(52).fill(null)] }),
    "manual de 311 páginas": await manualPdf({ word: "TEXTO", pages: 311, chapters: 31, sections: 3 }),
  };
  console.log(`"Conservar texto" at "Equilibrada" beside Ghostscript /ebook and qpdf (lossless: object streams, recompressed streams)`);
  console.log(`  ${"".padEnd(30)} ${"source".padStart(9)} ${"ours".padStart(9)} ${"gs".padStart(9)} ${"qpdf".padStart(9)}  SSIM ours / gs   words ours / gs / source   links ours / gs / source`);
  for (const [label, bytes] of Object.entries(files)) {
    const source = path.join(folder, `${label.replace(/\W+/g, "-")}.pdf`);
    await writeFile(source, bytes);
    const tool = await openTool(browser, server, "comprimir-pdf");
    await choose(tool, source);
    const ours = await compressInPage(tool, "media", folder, "texto");
    await tool.close();
    const oursFile = ours.file ?? source;
    const gsFile = path.join(folder, "gs-texto.pdf");
    await ghostscript(source, gsFile);
    const qpdfFile = path.join(folder, "qpdf-texto.pdf");
    await run("qpdf", ["--object-streams=generate", "--compress-streams=y", "--recompress-flate", source, qpdfFile]).catch(() => {});
    const sizes = await Promise.all([source, oursFile, gsFile, qpdfFile].map(async (file) => (await stat(file)).size));
    const sourcePicture = await grey(source);
    const [ssimOurs, ssimGs] = [ssim(sourcePicture, await grey(oursFile)), ssim(sourcePicture, await grey(gsFile))];
    const words = await Promise.all([oursFile, gsFile, source].map(wordCount));
    const links = await Promise.all([oursFile, gsFile, source].map(linkCount));
    console.log(
      `  ${label.padEnd(30)} ${sizes.map((size) => megabytes(size).padStart(9)).join(" ")}  ${ssimOurs.toFixed(3)} / ${ssimGs.toFixed(3)}    ${words.join(" / ").padEnd(24)} ${links.join(" / ")}${ours.file ? "" : "  (ours: not offered, not smaller)"}`,
    );
  }
}

const work = await mkdtemp(path.join(tmpdir(), "folvento-organise-compress-bench-"));
const gsVersion = await ensureGhostscript();
const browser = await launchBrowser();
const server = await startServer();
try {
  const source = path.join(work, "escaneo.pdf");
  await writeFile(source, await scanPdf());
  const sourceSize = (await stat(source)).size;
  const sourcePicture = await grey(source);

  const tool = await openTool(browser, server, "comprimir-pdf");
  await choose(tool, source);
  const METHODS = [["texto", "texto"], ["imagenes", "imágenes"]];
  const rows = METHODS.flatMap(([method, methodLabel]) => PRESETS.map(([value, label]) => ({ key: `${method}-${value}`, method, value, label: `${label} (${methodLabel})` })));
  const results = Object.fromEntries([...rows.map((row) => row.key), "gs"].map((key) => [key, { times: [] }]));
  for (let round = 1; round <= runs; round += 1) {
    for (const row of rows) {
      const { ms, file } = await compressInPage(tool, row.value, work, row.method);
      results[row.key].times.push(ms);
      results[row.key].file = file;
      const output = path.join(work, `gs-${round}-${row.key}.pdf`);
      results.gs.times.push(await ghostscript(source, output));
      results.gs.file = output;
    }
  }
  await tool.close();

  console.log(`PDF compressor on a ${SCAN_PAGE_COUNT}-page A4 scan of photos (${megabytes(sourceSize)}), ${runs} runs each, medians`);
  console.log(`  anchor: Ghostscript ${gsVersion}, -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook; SSIM of page 1 at ${SSIM_DPI} dpi against the source`);
  const gsMedian = median(results.gs.times);
  const gsSize = (await stat(results.gs.file)).size;
  const gsSsim = ssim(sourcePicture, await grey(results.gs.file));
  console.log(`  ${"".padEnd(32)} ${"size".padStart(9)} ${"of source".padStart(10)} ${"time".padStart(8)} ${"÷ gs".padStart(6)} ${"SSIM".padStart(7)}`);
  for (const { key, label } of rows) {
    const size = (await stat(results[key].file)).size;
    const time = median(results[key].times);
    const similarity = ssim(sourcePicture, await grey(results[key].file));
    console.log(
      `  ${label.padEnd(32)} ${megabytes(size).padStart(9)} ${`${((100 * size) / sourceSize).toFixed(1)} %`.padStart(10)} ${seconds(time).padStart(8)} ${(time / gsMedian).toFixed(2).padStart(6)} ${similarity.toFixed(4).padStart(7)}`,
    );
  }
  console.log(
    `  ${"Ghostscript /ebook".padEnd(32)} ${megabytes(gsSize).padStart(9)} ${`${((100 * gsSize) / sourceSize).toFixed(1)} %`.padStart(10)} ${seconds(gsMedian).padStart(8)} ${"1.00".padStart(6)} ${gsSsim.toFixed(4).padStart(7)}`,
  );

  await keepTextFigures(browser, server, work);

  const long = path.join(work, "trescientas-paginas.pdf");
  await writeFile(long, await numberedPdf(ORGANISER_PAGE_COUNT));
  const organiser = [];
  for (let round = 1; round <= runs; round += 1) organiser.push(await organiserFigures(browser, server, long));
  console.log(`Page organiser on a ${ORGANISER_PAGE_COUNT}-page PDF, ${runs} runs, medians`);
  console.log(`  list usable after:        ${seconds(median(organiser.map((r) => r.listed)))}`);
  console.log(`  thumbnails in view after: ${seconds(median(organiser.map((r) => r.drawn)))}`);
  console.log(
    `  a move during drawing:    answered in ${median(organiser.map((r) => r.answered)).toFixed(0)} ms, with ${median(organiser.map((r) => r.drawnBefore))} thumbnails started`,
  );
} finally {
  await browser.close();
  await server.stop();
  await rm(work, { recursive: true, force: true });
}
