// Time of "Guardar copia con datos ocultos" on a 30-page A4 document in
// Chromium, from the press to the download, with one area on page 1; the
// pages are drawn, covered, encoded and embedded one by one.
// Run: node bench/hidden-areas-bench.mjs  (needs bin/folvento-serve of
// FOLVENTO_BUILD_DIR, default /work/main/build)
import { mkdtemp, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { markArea, openWithHiddenAreas, press } from "../tests/lib/hidden-areas-page.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { makeHiddenFixtures } from "../tests/fixtures/make-hidden-fixture.mjs";

const RUNS = 3;

const work = await mkdtemp(path.join(tmpdir(), "folvento-hidden-bench-"));
const browser = await launchBrowser();
const server = await startServer();
try {
  const { paths } = await makeHiddenFixtures(work);
  const reader = await openWithHiddenAreas(browser, server, paths.thirty);
  await reader.drawnAfter(() => press(reader.page, "mask"));
  await markArea(reader, { x: 0.1, y: 0.05, w: 0.6, h: 0.1 });

  const times = [];
  let size = 0;
  for (let run = 1; run <= RUNS; run += 1) {
    const downloaded = reader.page.waitForEvent("download", { timeout: 300000 });
    const start = performance.now();
    await press(reader.page, "save-mask");
    const download = await downloaded;
    times.push(performance.now() - start);
    const file = path.join(work, `copia-${run}.pdf`);
    await download.saveAs(file);
    size = (await stat(file)).size;
    // The runner lets go of the controls once the save has been handed over.
    await reader.page.waitForFunction(() => !document.getElementById("save-mask").disabled);
  }
  await reader.close();

  const sorted = [...times].sort((a, b) => a - b);
  console.log(`Hidden-area copy of 30 A4 pages in Chromium, ${RUNS} runs`);
  console.log(`  runs:   ${times.map((t) => `${(t / 1000).toFixed(2)} s`).join(", ")}`);
  console.log(`  median: ${(sorted[RUNS >> 1] / 1000).toFixed(2)} s (${(sorted[RUNS >> 1] / 30).toFixed(0)} ms a page)`);
  console.log(`  copy:   ${(size / 1024 / 1024).toFixed(2)} MB`);
} finally {
  await browser.close();
  await server.stop();
  await rm(work, { recursive: true, force: true });
}
