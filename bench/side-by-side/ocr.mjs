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
import { launchBrowser } from "../../tests/lib/browser.mjs";
import { startServer } from "../../tests/lib/serve.mjs";
import { OCR_LINES, writeOcrPicture } from "../../tests/fixtures/make-reader-tools-fixtures.mjs";

const run = promisify(execFile);
const LINES = Array.from({ length: 30 }, (unused, index) => OCR_LINES[index % OCR_LINES.length]);
const REFERENCE = LINES.join("\n");
const SHIPPED_MODEL = new URL("../../node_modules/@tesseract.js-data/spa/4.0.0_best_int/spa.traineddata.gz", import.meta.url);

// One recognition through the page's module; `core` replaces the chosen core file.
async function inPage(page, pictureBase64, core) {
  return page.evaluate(
    async ({ base64, core }) => {
      const { recognizePicture } = await import("./ocr-run.js");
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      canvas.getContext("2d", { alpha: false }).drawImage(bitmap, 0, 0);
      let engine = window.Tesseract;
      if (core) {
        const corePath = new URL(core, location.href).href;
        engine = { createWorker: (language, mode, options) => window.Tesseract.createWorker(language, mode, { ...options, corePath }) };
      }
      const started = performance.now();
      const text = await recognizePicture(engine, canvas);
      return { ms: performance.now() - started, text };
    },
    { base64: pictureBase64, core },
  );
}

async function native(picture, tessdata) {
  const started = performance.now();
  const { stdout } = await run("tesseract", [picture, "stdout", "-l", "spa", "--oem", "1", "--tessdata-dir", tessdata], {
    env: { ...process.env, OMP_THREAD_LIMIT: "1" },
    maxBuffer: 1 << 24,
  });
  return { ms: performance.now() - started, text: stdout };
}

export async function ocrRows(folder, { rounds }) {
  const picture = join(folder, "pagina-a4-300dpi.png");
  await writeOcrPicture(picture, LINES);
  const tessdata = join(folder, "tessdata");
  mkdirSync(tessdata, { recursive: true });
  writeFileSync(join(tessdata, "spa.traineddata"), gunzipSync(readFileSync(SHIPPED_MODEL)));
  const base64 = readFileSync(picture).toString("base64");

  const server = await startServer();
  const browser = await launchBrowser();
  const results = { chosen: [], plain: [], native: [] };
  const texts = {};
  try {
    const page = await (await browser.newContext()).newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => typeof window.Tesseract?.createWorker === "function");
    const chosenCore = await page.evaluate(async () => {
      const { coreFile, hasWasmSimd } = await import("./ocr-run.js");
      return coreFile(hasWasmSimd());
    });
    const steps = {
      chosen: () => inPage(page, base64, null),
      plain: () => inPage(page, base64, "vendor/ocr/tesseract-core-lstm.wasm.js"),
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
    const cer = (name) => `${(characterErrorRate(texts[name], REFERENCE) * 100).toFixed(2)} %`;
    const what = (core) => `Spanish OCR of an A4 page at 300 dpi, Chromium, ${core} (vs native tesseract -l spa, one thread, same model)`;
    return [
      { what: what(chosenCore.replace("vendor/ocr/", "core chosen by the page: ")), ours: results.chosen, anchor: results.native, unit: "s", anchorName: "tesseract", note: `CER ${cer("chosen")} vs ${cer("native")}` },
      { what: what("plain LSTM core"), ours: results.plain, anchor: results.native, unit: "s", anchorName: "tesseract", note: `CER ${cer("plain")} vs ${cer("native")}` },
    ];
  } finally {
    await browser.close();
    await server.stop();
  }
}
