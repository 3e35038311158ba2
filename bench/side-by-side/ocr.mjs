// Spanish OCR of an A4 page at 300 dpi: the page's own recognition in
// Chromium (the core it chooses, SIMD where the engine has it; and the plain
// core for comparison) beside native tesseract with one thread and the same
// model, interleaved, each with its character error rate against the known text.
import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { gunzipSync } from "node:zlib";

import { characterErrorRate } from "../lib/character-error.mjs";
import { treeCpuTicks } from "../lib/process-tree.mjs";
import { pageRecognition, readerOcrTool } from "../lib/reader-ocr-tool.mjs";
import { launchBrowser } from "../../tests/lib/browser.mjs";
import { startServer } from "../../tests/lib/serve.mjs";
import { OCR_LINES, picturePdf, writeOcrPicture } from "../../tests/fixtures/make-reader-tools-fixtures.mjs";
import { pressKeys, readWindowText, sleep, startProgram, waitForPageShown, waitForWindow } from "../../tests/window/window-harness.mjs";

const run = promisify(execFile);
const LINES = Array.from({ length: 30 }, (unused, index) => OCR_LINES[index % OCR_LINES.length]);
const REFERENCE = LINES.join("\n");
const SHIPPED_MODEL = new URL("../../node_modules/@tesseract.js-data/spa/4.0.0_best_int/spa.traineddata.gz", import.meta.url);

async function native(picture, tessdata) {
  const started = performance.now();
  const { stdout } = await run("tesseract", [picture, "stdout", "-l", "spa", "--oem", "1", "--tessdata-dir", tessdata], {
    env: { ...process.env, OMP_THREAD_LIMIT: "1" },
    maxBuffer: 1 << 24,
  });
  return { ms: performance.now() - started, text: stdout };
}

// Tab order of the reader: file chooser, ✕, the tool menu's summary (Enter
// opens it), its six links, then the document's buttons; OCR is the seventh.
const TO_OCR_BUTTON = ["Tab", "Tab", "Tab", "Return", ...Array(6 + 7).fill("Tab")];

// The reader's "Extraer texto de esta página" in the real window. The page
// tells the host nothing, so the end is the moment the window's processes fall
// idle (CPU sampled every 100 ms), and the status is read back to confirm it.
async function windowTool(pdfPath) {
  const viewer = startProgram([pdfPath]);
  try {
    const windowId = await waitForWindow(viewer.child.pid);
    await waitForPageShown(windowId);
    await sleep(1500);
    await pressKeys(windowId, ...TO_OCR_BUTTON);
    const started = performance.now();
    await pressKeys(windowId, "Return");
    let lastBusy = performance.now();
    let previous = treeCpuTicks(viewer.child.pid);
    while (performance.now() - lastBusy < 700 || performance.now() - started < 2000) {
      await sleep(100);
      const now = treeCpuTicks(viewer.child.pid);
      // More than a fifth of a core over the sample: still working.
      if (now - previous > 2) lastBusy = performance.now();
      previous = now;
    }
    const text = await readWindowText(windowId);
    if (!/listo para copiar/.test(text)) throw new Error(`the window shows no finished OCR: ${text.slice(0, 200)}`);
    return (lastBusy - started) / 1000;
  } finally {
    viewer.cleanup();
  }
}

export async function ocrRows(folder, { rounds }) {
  const picture = join(folder, "pagina-a4-300dpi.png");
  await writeOcrPicture(picture, LINES);
  const tessdata = join(folder, "tessdata");
  mkdirSync(tessdata, { recursive: true });
  writeFileSync(join(tessdata, "spa.traineddata"), gunzipSync(readFileSync(SHIPPED_MODEL)));
  const base64 = readFileSync(picture).toString("base64");
  const pdfPath = join(folder, "pagina-a4-300dpi.pdf");
  writeFileSync(pdfPath, await picturePdf(picture));

  const server = await startServer();
  const browser = await launchBrowser();
  const results = { chosen: [], plain: [], native: [], window: [], chromiumTool: [] };
  const texts = {};
  try {
    const page = await (await browser.newContext()).newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => typeof window.Tesseract?.createWorker === "function");
    const chosenCore = await page.evaluate(async () => {
      const { coreFile, hasWasmSimd } = await import("./comun/ocr-run.js");
      return coreFile(hasWasmSimd());
    });
    const steps = {
      chosen: () => pageRecognition(page, base64),
      plain: () => pageRecognition(page, base64, "vendor/ocr/tesseract-core-lstm.wasm.js"),
      native: () => native(picture, tessdata),
    };
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 ? Object.keys(steps).reverse() : Object.keys(steps);
      for (const name of order) {
        const { ms, text } = await steps[name]();
        results[name].push(ms / 1000);
        texts[name] = text;
      }
    }
    for (let round = 0; round < rounds; round++) {
      results.window.push(await windowTool(pdfPath));
      results.chromiumTool.push((await readerOcrTool(browser, server, pdfPath)).ms / 1000);
    }
    const cer = (name) => `${(characterErrorRate(texts[name], REFERENCE) * 100).toFixed(2)} %`;
    const what = (core) => `Spanish OCR of an A4 page at 300 dpi, Chromium, ${core} (vs native tesseract -l spa, one thread, same model)`;
    return [
      { what: what(chosenCore.replace("vendor/ocr/", "core chosen by the page: ")), ours: results.chosen, anchor: results.native, unit: "s", anchorName: "tesseract", note: `CER ${cer("chosen")} vs ${cer("native")}` },
      { what: what("plain LSTM core"), ours: results.plain, anchor: results.native, unit: "s", anchorName: "tesseract", note: `CER ${cer("plain")} vs ${cer("native")}` },
      {
        what: "Reader tool \"Extraer texto de esta página\" (page drawn at 1900 px), real window vs the same page in Chromium (window end: its processes fall idle)",
        ours: results.window,
        anchor: results.chromiumTool,
        unit: "s",
        anchorName: "Chromium",
      },
    ];
  } finally {
    await browser.close();
    await server.stop();
  }
}
