// Time of the table mode's detection picture in Chromium, on the LibreOffice
// table of the tests: the whole page drawn at the detection scale and the
// area cropped from it (the earlier set-up, which loses thin grey rules),
// beside the area drawn finer and pooled back (the set-up in use), for a
// small area and for the whole page; interleaved, medians of 7 runs.
// Run: node bench/table-detection-bench.mjs  (needs bin/folvento-serve of
// FOLVENTO_BUILD_DIR, default /work/main/build, and LibreOffice)
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { makeOfficeTableFixture } from "../tests/fixtures/make-office-table-fixture.mjs";
import { openReader } from "../tests/web/reader-page.mjs";

const RUNS = 7;
const AREAS = {
  "the table (0.8 × 0.13 of the page)": { left: 0.09, top: 0.08, right: 0.91, bottom: 0.21 },
  "the whole page": { left: 0, top: 0, right: 1, bottom: 1 },
};

const work = await mkdtemp(path.join(tmpdir(), "folvento-detection-bench-"));
const browser = await launchBrowser();
const server = await startServer();
try {
  const file = await makeOfficeTableFixture(work);
  const reader = await openReader(browser, server);
  await reader.page.evaluate((data) => { window.__pdf = data; }, (await readFile(file)).toString("base64"));
  const results = await reader.page.evaluate(async ({ areas, runs }) => {
    const { openDocument } = await import("./comun/pdf-engine.js");
    const { gridLines } = await import("./table-grid.js");
    const { darkestPooled, fineFactor } = await import("./lector/table-pixels.js");
    const doc = await openDocument({ data: Uint8Array.from(atob(window.__pdf), (c) => c.charCodeAt(0)) }).promise;
    const pdfPage = await doc.getPage(1);
    const natural = pdfPage.getViewport({ scale: 1 });
    const scale = Math.min(2, 1400 / Math.max(natural.width, natural.height));
    const width = Math.ceil(natural.width * scale);
    const height = Math.ceil(natural.height * scale);
    const render = async (viewport, w, h) => {
      const canvas = document.createElement("canvas");
      canvas.width = w;
      canvas.height = h;
      const context = canvas.getContext("2d", { alpha: false, willReadFrequently: true });
      await pdfPage.render({ canvasContext: context, viewport }).promise;
      return { canvas, context };
    };
    const crop = (area) => {
      const left = Math.floor(area.left * width);
      const top = Math.floor(area.top * height);
      return { left, top, w: Math.max(1, Math.floor(area.right * width) - left), h: Math.max(1, Math.floor(area.bottom * height) - top) };
    };
    const lines = (pixels, w, h) => `${gridLines(pixels, w, h, true).length} + ${gridLines(pixels, w, h, false).length} lines`;
    const whole = async (area) => {
      const { left, top, w, h } = crop(area);
      const { canvas, context } = await render(pdfPage.getViewport({ scale }), width, height);
      const pixels = context.getImageData(left, top, w, h).data;
      canvas.width = 0;
      return lines(pixels, w, h);
    };
    const finer = async (area) => {
      const { left, top, w, h } = crop(area);
      const k = fineFactor(w, h);
      const viewport = pdfPage.getViewport({ scale: scale * k, offsetX: -left * k, offsetY: -top * k });
      const { canvas, context } = await render(viewport, w * k, h * k);
      const fine = context.getImageData(0, 0, w * k, h * k).data;
      canvas.width = 0;
      return `${lines(k === 1 ? fine : darkestPooled(fine, w * k, h * k, k), w, h)}, factor ${k}`;
    };
    const out = [];
    for (const [name, area] of Object.entries(areas)) {
      const times = { whole: [], finer: [] };
      const found = {};
      for (let run = 0; run < runs; run += 1) {
        for (const [way, job] of [["whole", whole], ["finer", finer]]) {
          const start = performance.now();
          found[way] = await job(area);
          times[way].push(performance.now() - start);
        }
      }
      const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
      out.push({ name, whole: median(times.whole), finer: median(times.finer), found });
    }
    return out;
  }, { areas: AREAS, runs: RUNS });
  console.log(`Detection picture in Chromium, median of ${RUNS} interleaved runs`);
  for (const { name, whole, finer, found } of results) {
    console.log(`  ${name}:`);
    console.log(`    whole page, cropped: ${whole.toFixed(1)} ms (${found.whole})`);
    console.log(`    area finer, pooled:  ${finer.toFixed(1)} ms (${found.finer}); ratio ${(finer / whole).toFixed(2)}`);
  }
  await reader.close();
} finally {
  await browser.close();
  await server.stop();
  await rm(work, { recursive: true, force: true });
}
