// The reader on a 2,415-page manual with bookmarks, links and page labels,
// in Chromium: time from dropping the file to its first drawn page with the
// bookmarks and without them (the same file, its /Outlines removed),
// interleaved; and how long a page's text layer takes after its drawing.
// Prints figures only.
//
//   node bench/reader-layers-bench.mjs [rounds]      (default 5)
//
// Needs a built bin/folvento-serve (FOLVENTO_BUILD_DIR, default /work/main/build).
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { PDFDocument, PDFName } from "pdf-lib";
import { manualPdf } from "../tests/fixtures/manual-pdf.mjs";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { dropFiles, openReader } from "../tests/web/reader-page.mjs";

const rounds = Number(process.argv[2] ?? 5);
const PAGES = 2415;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// Every hook call of the page gets the time it was made.
const TIMED_HOOKS = (page) =>
  page.addInitScript(() => {
    const calls = [];
    window.__hooks = new Proxy(calls, {
      get(target, property) {
        if (property === "push") return (...entries) => target.push(...entries.map((entry) => ({ ...entry, at: performance.now() })));
        return Reflect.get(target, property);
      },
    });
    // When the text layer got its last run, and how many it has.
    window.__textLayer = { last: 0, spans: 0 };
    document.addEventListener("DOMContentLoaded", () => {
      const layer = document.getElementById("text-layer");
      new MutationObserver(() => {
        window.__textLayer = { last: performance.now(), spans: layer.querySelectorAll("span").length };
      }).observe(layer, { childList: true });
    });
  });

async function firstPageMs(browser, server, file) {
  const reader = await openReader(browser, server, { beforeLoad: TIMED_HOOKS });
  try {
    const { page } = reader;
    const bytes = await readFile(file);
    const dropAt = await page.evaluate(() => performance.now());
    await reader.drawnAfter(() => dropFiles(page, [{ name: path.basename(file), bytes }]), 1);
    const drawnAt = await page.evaluate(() => window.__hooks.filter((h) => h.hook === "paintTable").at(-1).at);
    return drawnAt - dropAt;
  } finally {
    await reader.close();
  }
}

async function textLayerMs(browser, server, bytes, pageNumbers) {
  const reader = await openReader(browser, server, { beforeLoad: TIMED_HOOKS });
  const times = [];
  try {
    const { page } = reader;
    await reader.drawnAfter(() => dropFiles(page, [{ name: "manual.pdf", bytes }]), 1);
    for (const number of pageNumbers) {
      // Through the viewer's own navigation: the page field reads labels.
      await reader.drawnAfter(() => page.evaluate((n) => window.__viewer.go(n), number), number);
      const drawnAt = await page.evaluate(() => window.__hooks.filter((h) => h.hook === "paintTable").at(-1).at);
      // Settled: no new run for 300 ms.
      await page.waitForFunction(() => window.__textLayer.spans > 0 && performance.now() - window.__textLayer.last > 300);
      times.push((await page.evaluate(() => window.__textLayer.last)) - drawnAt);
    }
  } finally {
    await reader.close();
  }
  return times;
}

const work = await mkdtemp(path.join(tmpdir(), "folvento-layers-bench-"));
const browser = await launchBrowser();
const server = await startServer();
try {
  const withOutline = path.join(work, "manual.pdf");
  const bytes = await manualPdf({ word: "REF", pages: PAGES, chapters: 240, sections: 3 });
  await writeFile(withOutline, bytes);
  const bare = await PDFDocument.load(bytes);
  bare.catalog.delete(PDFName.of("Outlines"));
  const withoutOutline = path.join(work, "sin-indice.pdf");
  await writeFile(withoutOutline, await bare.save());

  await firstPageMs(browser, server, withOutline); // warm: served files, engine caches
  const timed = { with: [], without: [] };
  for (let round = 0; round < rounds; round += 1) {
    timed.without.push(await firstPageMs(browser, server, withoutOutline));
    timed.with.push(await firstPageMs(browser, server, withOutline));
  }
  const layer = await textLayerMs(browser, server, bytes, [2, 100, 1200, 2400, 3]);
  const ms = (values) => values.map((value) => value.toFixed(0)).join(", ");
  console.log(`Reader on a ${PAGES}-page manual (960 bookmarks, links on every page, page labels), ${rounds} interleaved rounds`);
  console.log(`  drop → first page, with bookmarks:    ${ms(timed.with)} ms (median ${median(timed.with).toFixed(0)})`);
  console.log(`  drop → first page, without them:      ${ms(timed.without)} ms (median ${median(timed.without).toFixed(0)})`);
  console.log(`  the index adds:                       ${(median(timed.with) - median(timed.without)).toFixed(0)} ms`);
  console.log(`  text layer after the drawing, pages 2, 100, 1200, 2400, 3: ${ms(layer)} ms (median ${median(layer).toFixed(0)})`);
} finally {
  await browser.close();
  await server.stop();
  await rm(work, { recursive: true, force: true });
}
