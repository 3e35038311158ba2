// "Fotos a PDF" in Chromium: 20 photos of 12 megapixels added and built into
// an A4 PDF, beside img2pdf on the same files (`--pagesize A4`), interleaved,
// time and peak memory; and 44 photos of 16 megapixels held in the list: the
// browser's memory at rest and while the PDF is built (no anchor holds photos).
import { statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { cameraLikeJpeg } from "../lib/camera-photo.mjs";
import { browserPss, measured, measuredCommand } from "../lib/peak-memory.mjs";
import { launchBrowser } from "../../tests/lib/browser.mjs";
import { startServer } from "../../tests/lib/serve.mjs";

const MIB = 1024 * 1024;
const SMALL = { count: 20, width: 4000, height: 3000 };
const HELD = { count: 44, width: 4608, height: 3456 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// `count` copies of `bytes` as files in `folder`, named by `prefix`: the
// browser reads them from disk, as it would a user's.
function photoFiles(folder, prefix, bytes, count) {
  const files = Array.from({ length: count }, (_, i) => join(folder, `${prefix}-${i + 1}.jpg`));
  for (const file of files) writeFileSync(file, bytes);
  return files;
}

async function addPhotos(page, files) {
  await page.setInputFiles("#photos", files);
  await page.locator("#photoStatus", { hasText: `${files.length} fotos listas.` }).waitFor({ timeout: 600000 });
}

// Builds the PDF and gives its size in bytes.
async function buildPdf(page, folder) {
  const downloaded = page.waitForEvent("download", { timeout: 600000 });
  await page.click("#savePdf");
  const path = join(folder, "fotos.pdf");
  await (await downloaded).saveAs(path);
  return statSync(path).size;
}

// Memory the page no longer uses goes back before the figure at rest is read.
async function settled(page) {
  const session = await page.context().newCDPSession(page);
  await session.send("HeapProfiler.collectGarbage");
  await session.detach();
  await sleep(2000);
  return browserPss();
}

export async function photosRows(folder, { rounds }) {
  const server = await startServer();
  const browser = await launchBrowser();
  const ours = { seconds: [], peak: [], adding: [], building: [] };
  const anchor = { seconds: [], peak: [] };
  const held = { empty: [], rest: [], building: [] };
  const sizes = {};
  let small;
  let large;
  try {
    // Made in a page of its own, gone before anything is measured.
    const maker = await browser.newPage();
    small = await cameraLikeJpeg(maker, SMALL.width, SMALL.height);
    large = await cameraLikeJpeg(maker, HELD.width, HELD.height);
    await maker.close();
    const files = photoFiles(folder, "foto", small, SMALL.count);
    const largeFiles = photoFiles(folder, "grande", large, HELD.count);
    // Each run on a new page of a new context.
    const freshTool = async () => {
      const context = await browser.newContext({ acceptDownloads: true });
      const page = await context.newPage();
      await page.goto(`${server.url}tools/fotos/`);
      await sleep(1000);
      return page;
    };
    const steps = {
      ours: async () => {
        const page = await freshTool();
        let added;
        const result = await measured(async () => {
          const start = performance.now();
          await addPhotos(page, files);
          added = (performance.now() - start) / 1000;
          sizes.ours = await buildPdf(page, folder);
        }, 50);
        await page.context().close();
        ours.seconds.push(result.seconds);
        ours.peak.push(result.peak);
        ours.adding.push(added);
        ours.building.push(result.seconds - added);
      },
      anchor: async () => {
        const output = join(folder, "img2pdf.pdf");
        const result = await measuredCommand(["img2pdf", "--pagesize", "A4", "-o", output, ...files]);
        anchor.seconds.push(result.seconds);
        anchor.peak.push(result.peak);
        sizes.anchor = statSync(output).size;
      },
    };
    for (let round = 0; round < rounds; round++) {
      for (const name of round % 2 ? ["anchor", "ours"] : ["ours", "anchor"]) await steps[name]();
    }
    for (let round = 0; round < rounds; round++) {
      const page = await freshTool();
      held.empty.push(await settled(page));
      await addPhotos(page, largeFiles);
      held.rest.push(await settled(page));
      held.building.push((await measured(() => buildPdf(page, folder), 50)).peak);
      await page.context().close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  const mb = (bytes) => `${(bytes / MIB).toFixed(0)} MiB`;
  const perPhoto = (median(held.rest) - median(held.empty)) / HELD.count;
  const what = `${SMALL.count} photos of 12 MP (${mb(small.length)} each) → A4 PDF`;
  return [
    {
      what: `${what}: add and build in Chromium vs img2pdf --pagesize A4`,
      ours: ours.seconds,
      anchor: anchor.seconds,
      unit: "s",
      anchorName: "img2pdf",
      note: `(adding ${median(ours.adding).toFixed(2)} s, building ${median(ours.building).toFixed(2)} s; PDF ${mb(sizes.ours)} vs ${mb(sizes.anchor)}: img2pdf embeds the camera's JPEGs whole)`,
    },
    {
      what: `${what}: peak memory, browser process tree PSS vs img2pdf peak RSS`,
      ours: ours.peak,
      anchor: anchor.peak,
      unit: "MiB",
      anchorName: "img2pdf",
    },
    {
      what: `${HELD.count} photos of 16 MP (${mb(large.length)} each) held in "Fotos a PDF": browser process tree PSS at rest (after a garbage collection)`,
      ours: held.rest,
      anchor: null,
      unit: "MiB",
      note: `(${perPhoto.toFixed(1)} MiB a photo above the empty page's ${median(held.empty).toFixed(0)} MiB)`,
    },
    {
      what: `${HELD.count} photos of 16 MP held: peak PSS while the PDF is built`,
      ours: held.building,
      anchor: null,
      unit: "MiB",
    },
  ];
}
