// Time from starting FolventoPDF with a PDF to its first page drawn in the
// real window, and to the window closing after ✕. Run on a display:
//   bash tools/with-display.sh node bench/window-start-bench.mjs [runs]
// Two series: a first start (empty HOME, so empty caches) and later starts
// (one HOME kept after a warm-up start, as a user's). Without a GPU, Mesa's
// software GL compiles WebKit's shaders on the first start and keeps them in
// the cache folder, so the two differ by most of a second.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { PDFDocument, StandardFonts, rgb } from "pdf-lib";

import { capture, pressKeys, sleep, startProgram, windowsOf } from "../tests/window/window-harness.mjs";

const runs = Number(process.argv[2] ?? 5);
const folder = mkdtempSync(join(tmpdir(), "folvento-start-bench-"));
const pdfPath = join(folder, "portada.pdf");
const pdf = await PDFDocument.create();
const font = await pdf.embedFont(StandardFonts.HelveticaBold);
pdf.addPage([600, 800]).drawText("Folvento", { x: 40, y: 690, size: 80, font, color: rgb(0, 0, 0) });
writeFileSync(pdfPath, await pdf.save());

function pageDrawn({ width, height, pixels }) {
  let paper = 0;
  let ink = 0;
  for (let y = Math.floor(height * 0.3); y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      if (pixels[i] > 245 && pixels[i + 1] > 245 && pixels[i + 2] > 245) paper++;
      else if (pixels[i] < 60 && pixels[i + 1] < 60 && pixels[i + 2] < 60) ink++;
    }
  }
  return paper > 0.2 * width * height * 0.7 && ink > 100;
}

async function startAndClose(home) {
  const started = performance.now();
  const viewer = startProgram([pdfPath], { home });
  let windowId;
  while (!windowId) {
    [windowId] = await windowsOf(viewer.child.pid);
    if (!windowId) await sleep(20);
  }
  const windowTime = performance.now() - started;
  while (!pageDrawn(await capture(windowId))) await sleep(20);
  const pageTime = performance.now() - started;
  const closing = performance.now();
  await pressKeys(windowId, "Tab", "Tab", "Return");
  await viewer.exited;
  const closeTime = performance.now() - closing;
  viewer.cleanup();
  return { windowTime, pageTime, closeTime };
}

const firstStarts = [];
for (let run = 0; run < runs; run++) firstStarts.push(await startAndClose(undefined));
const keptHome = join(folder, "home");
mkdirSync(keptHome);
await startAndClose(keptHome);
const laterStarts = [];
for (let run = 0; run < runs; run++) laterStarts.push(await startAndClose(keptHome));
rmSync(folder, { recursive: true, force: true });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const show = (results, key) => median(results.map((result) => result[key])).toFixed(0);
console.log(`window start, ${runs} runs each (median, ms; includes polling of 20 ms and screenshot time)`);
console.log("                    first start   later start");
console.log(`  window visible:   ${show(firstStarts, "windowTime").padStart(11)}   ${show(laterStarts, "windowTime").padStart(11)}`);
console.log(`  first page shown: ${show(firstStarts, "pageTime").padStart(11)}   ${show(laterStarts, "pageTime").padStart(11)}`);
console.log(`  ✕ to process end: ${show(firstStarts, "closeTime").padStart(11)}   ${show(laterStarts, "closeTime").padStart(11)} (includes ~450 ms of key presses)`);
