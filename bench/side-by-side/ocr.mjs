// Spanish OCR of an A4 page at 300 dpi: the page's own recognition in
// Chromium (the core it chooses, SIMD where the engine has it; the plain core;
// the canvas handed over as the page did before, PNG and every output form)
// beside native tesseract with one thread and the same model, interleaved,
// each with its character error rate against the known text and the median
// time until the worker had its core and model.
//
// FOLVENTO_OCR_CANDIDATE=<a node_modules folder> with another version of
// tesseract.js and tesseract.js-core installed (npm install --prefix) adds its
// SIMD core, and its relaxed-SIMD core where it has one and Chromium
// validates it, served in place of the shipped engine files.
// FOLVENTO_OCR_MODEL=<a spa.traineddata> (Debian's tesseract-ocr-spa, say)
// is read by every row and by the anchor in place of the shipped model.
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

import { characterErrorRate } from "../lib/character-error.mjs";
import { treeCpuTicks } from "../lib/process-tree.mjs";
import { pageRecognition, readerOcrTool } from "../lib/reader-ocr-tool.mjs";
import { SHIPPED_MODEL } from "../lib/shipped-model.mjs";
import { launchBrowser } from "../../tests/lib/browser.mjs";
import { startServer } from "../../tests/lib/serve.mjs";
import { OCR_LINES, picturePdf, writeOcrPicture } from "../../tests/fixtures/make-reader-tools-fixtures.mjs";
import { pressKeys, readWindowText, sleep, startProgram, waitForPageShown, waitForWindow } from "../../tests/window/window-harness.mjs";

const run = promisify(execFile);
const LINES = Array.from({ length: 30 }, (unused, index) => OCR_LINES[index % OCR_LINES.length]);
const REFERENCE = LINES.join("\n");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// The candidate's engine files answered in place of the shipped ones, on
// every page and worker of `context`; its cores keep their own names.
// `model`, when given, answered in place of the shipped one on every page of `context`.
async function serveModel(context, model) {
  if (model) await context.route(/\/vendor\/ocr\/spa\.traineddata$/, (route) => route.fulfill({ body: readFileSync(model) }));
}

async function serveCandidate(context, modules) {
  const version = (name) => JSON.parse(readFileSync(join(modules, name, "package.json"), "utf8")).version;
  const files = {
    "tesseract.min.js": join(modules, "tesseract.js/dist/tesseract.min.js"),
    "worker.min.js": join(modules, "tesseract.js/dist/worker.min.js"),
  };
  for (const core of ["tesseract-core-simd-lstm.wasm.js", "tesseract-core-relaxedsimd-lstm.wasm.js"]) {
    const file = join(modules, "tesseract.js-core", core);
    if (existsSync(file)) files[core] = file;
  }
  await context.route(/\/vendor\/ocr\/[^/]+\.js$/, (route) => {
    const file = files[new URL(route.request().url()).pathname.split("/").pop()];
    if (!file) return route.continue();
    return route.fulfill({ body: readFileSync(file), contentType: "text/javascript" });
  });
  return { label: `tesseract.js ${version("tesseract.js")}, core ${version("tesseract.js-core")}`, cores: Object.keys(files).filter((name) => name.startsWith("tesseract-core")) };
}

// Where the engine validates relaxed SIMD (i8x16.relaxed_swizzle).
const hasRelaxedSimd = () =>
  WebAssembly.validate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 15, 1, 13, 0, 65, 1, 253, 15, 65, 2, 253, 15, 253, 128, 2, 11]));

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
  const model = process.env.FOLVENTO_OCR_MODEL;
  writeFileSync(join(tessdata, "spa.traineddata"), model ? readFileSync(model) : readFileSync(SHIPPED_MODEL));
  const base64 = readFileSync(picture).toString("base64");
  const pdfPath = join(folder, "pagina-a4-300dpi.pdf");
  writeFileSync(pdfPath, await picturePdf(picture));

  const server = await startServer();
  const browser = await launchBrowser();
  const results = { native: [], window: [], chromiumTool: [] };
  const starts = {};
  const texts = {};
  try {
    const shippedContext = await browser.newContext();
    await serveModel(shippedContext, model);
    const page = await shippedContext.newPage();
    await page.goto(server.url);
    const chosenCore = await page.evaluate(async () => {
      const { coreFile, hasWasmSimd } = await import("./comun/ocr-run.js");
      return coreFile(hasWasmSimd());
    });
    const steps = {
      chosen: () => pageRecognition(page, base64),
      plain: () => pageRecognition(page, base64, { core: "vendor/ocr/tesseract-core-lstm.js" }),
      canvas: () => pageRecognition(page, base64, { asCanvas: true }),
      native: () => native(picture, tessdata),
    };
    const labels = {
      chosen: chosenCore.replace("vendor/ocr/", "core chosen by the page: "),
      plain: "plain LSTM core",
      canvas: `${chosenCore.replace("vendor/ocr/", "")}, canvas handed over as before (PNG, every output form)`,
    };
    const candidate = process.env.FOLVENTO_OCR_CANDIDATE;
    if (candidate) {
      const context = await browser.newContext();
      await serveModel(context, model);
      const { label, cores } = await serveCandidate(context, candidate);
      const candidatePage = await context.newPage();
      await candidatePage.goto(server.url);
      const relaxed = await candidatePage.evaluate(hasRelaxedSimd);
      for (const core of cores) {
        if (core.includes("relaxedsimd") && !relaxed) continue;
        const name = `candidate ${core}`;
        steps[name] = () => pageRecognition(candidatePage, base64, { core: `vendor/ocr/${core}` });
        labels[name] = `${label}: ${core}`;
      }
    }
    for (const name of Object.keys(steps)) results[name] ??= [];
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 ? Object.keys(steps).reverse() : Object.keys(steps);
      for (const name of order) {
        const { ms, startMs, text } = await steps[name]();
        results[name].push(ms / 1000);
        if (startMs !== undefined) (starts[name] ??= []).push(startMs);
        texts[name] = text;
      }
    }
    for (let round = 0; round < rounds; round++) {
      results.window.push(await windowTool(pdfPath));
      results.chromiumTool.push((await readerOcrTool(browser, server, pdfPath)).ms / 1000);
    }
    const cer = (name) => `${(characterErrorRate(texts[name], REFERENCE) * 100).toFixed(2)} %`;
    const modelName = model ? ` model ${model}` : "";
    const what = (core) => `Spanish OCR of an A4 page at 300 dpi, Chromium, ${core}${modelName} (vs native tesseract -l spa, one thread, same model)`;
    return [
      ...Object.keys(labels).map((name) => ({
        what: what(labels[name]),
        ours: results[name],
        anchor: results.native,
        unit: "s",
        anchorName: "tesseract",
        note: `CER ${cer(name)} vs ${cer("native")}; worker with core and model ready after ${Math.round(median(starts[name]))} ms`,
      })),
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
