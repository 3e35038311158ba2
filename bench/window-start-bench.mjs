// Time from starting FolventoPDF with a PDF to its first page drawn in the
// real window, and to the window closing after ✕. Run on a display:
//   bash tools/with-display.sh node bench/window-start-bench.mjs [runs]
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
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

const windowTimes = [];
const pageTimes = [];
const closeTimes = [];
for (let run = 0; run < runs; run++) {
  const started = performance.now();
  const viewer = startProgram([pdfPath]);
  let windowId;
  while (!windowId) {
    [windowId] = await windowsOf(viewer.child.pid);
    if (!windowId) await sleep(20);
  }
  windowTimes.push(performance.now() - started);
  while (!pageDrawn(await capture(windowId))) await sleep(20);
  pageTimes.push(performance.now() - started);
  const closing = performance.now();
  await pressKeys(windowId, "Tab", "Tab", "Return");
  await viewer.exited;
  closeTimes.push(performance.now() - closing);
  viewer.cleanup();
}
rmSync(folder, { recursive: true, force: true });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`window start, ${runs} runs (median, ms; includes polling of 20 ms and screenshot time)`);
console.log(`  window visible:   ${median(windowTimes).toFixed(0)}`);
console.log(`  first page shown: ${median(pageTimes).toFixed(0)}`);
console.log(`  ✕ to process end: ${median(closeTimes).toFixed(0)} (includes ~450 ms of key presses)`);
