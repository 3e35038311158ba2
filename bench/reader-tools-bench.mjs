// OCR of one A4 page at 300 dpi (2480 × 3508 pixels, 30 lines of Spanish in
// DejaVu Sans): Tesseract.js with the shipped LSTM core and model inside
// Chromium, beside the native tesseract on the same picture, with each
// text's character error rate against the known text. Also the reader's own
// "Extraer texto de esta página" on a PDF holding that picture (rendered at
// 1900 pixels, as the tool does). The browser times include starting the
// worker and loading the model, as every press of the tool does. Prints
// figures only.
//
//   node bench/reader-tools-bench.mjs [runs]      (default 2 runs each)
//
// Needs a built bin/folvento-serve (FOLVENTO_BUILD_DIR, default
// /work/main/build), Debian's chromium, tesseract-ocr and tesseract-ocr-spa.
import { execFile } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { promisify } from "node:util";
import { characterErrorRate, flat } from "./lib/character-error.mjs";
import { pageRecognition, readerOcrTool } from "./lib/reader-ocr-tool.mjs";
import { SHIPPED_MODEL } from "./lib/shipped-model.mjs";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { OCR_LINES, picturePdf, writeOcrPicture } from "../tests/fixtures/make-reader-tools-fixtures.mjs";

const run = promisify(execFile);
const runs = Number(process.argv[2] ?? 2);
const LINES = Array.from({ length: 30 }, (unused, index) => OCR_LINES[index % OCR_LINES.length]);

const reference = flat(LINES.join("\n"));
const errorRate = (text) => characterErrorRate(text, reference);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function line(label, times, text) {
  const seconds = times.map((ms) => (ms / 1000).toFixed(2)).join(", ");
  const cer = (errorRate(text) * 100).toFixed(2);
  console.log(`${label.padEnd(52)} median ${(median(times) / 1000).toFixed(2)} s  (runs: ${seconds})  CER ${cer} %`);
}

async function nativeRuns(picture, { tessdataDir, threads } = {}) {
  const args = [picture, "stdout", "-l", "spa", "--oem", "1"];
  if (tessdataDir) args.push("--tessdata-dir", tessdataDir);
  const env = { ...process.env };
  if (threads) env.OMP_THREAD_LIMIT = String(threads);
  const times = [];
  let text = "";
  for (let index = 0; index < runs; index += 1) {
    const started = performance.now();
    ({ stdout: text } = await run("tesseract", args, { env, maxBuffer: 1 << 24 }));
    times.push(performance.now() - started);
  }
  return { times, text };
}

// Tesseract.js in the served reader page, through the tools' own recognition
// module, on the picture drawn into a canvas at its full size.
async function browserRuns(page, picture) {
  const data = (await readFile(picture)).toString("base64");
  const times = [];
  let text = "";
  for (let index = 0; index < runs; index += 1) {
    const result = await pageRecognition(page, data);
    times.push(result.ms);
    text = result.text;
  }
  return { times, text };
}

// The reader's tool, pressed as a user would, timed until its status says done.
async function toolRuns(browser, server, pdfFile) {
  const times = [];
  let text = "";
  for (let index = 0; index < runs; index += 1) {
    let ms;
    ({ ms, text } = await readerOcrTool(browser, server, pdfFile));
    times.push(ms);
  }
  return { times, text };
}

const folder = await mkdtemp(path.join(tmpdir(), "folvento-ocr-bench-"));
let browser;
let server;
try {
  const picture = path.join(folder, "pagina-a4-300dpi.png");
  await writeOcrPicture(picture, LINES);
  const pdfFile = path.join(folder, "pagina-a4-300dpi.pdf");
  await writeFile(pdfFile, await picturePdf(picture));
  const shippedDir = path.join(folder, "tessdata");
  await mkdir(shippedDir);
  await writeFile(path.join(shippedDir, "spa.traineddata"), await readFile(SHIPPED_MODEL));

  const { stdout: version } = await run("tesseract", ["--version"]);
  const engineVersion = JSON.parse(await readFile(new URL("../node_modules/tesseract.js/package.json", import.meta.url), "utf8")).version;
  console.log(`Picture: 2480 × 3508 pixels, ${LINES.length} lines, ${reference.length} characters of reference text`);
  console.log(`Native: ${version.split("\n")[0]}; Chromium: Tesseract.js ${engineVersion}, LSTM core chosen by the page (SIMD where supported)`);

  server = await startServer();
  browser = await launchBrowser();
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url);

  const inBrowser = await browserRuns(page, picture);
  line("Chromium, Tesseract.js, shipped model, 300 dpi", inBrowser.times, inBrowser.text);
  await context.close();

  const tool = await toolRuns(browser, server, pdfFile);
  line("Chromium, reader tool (page drawn at 1900 px)", tool.times, tool.text);

  const shipped = await nativeRuns(picture, { tessdataDir: shippedDir, threads: 1 });
  line("native tesseract, shipped model, 1 thread", shipped.times, shipped.text);
  const shippedThreads = await nativeRuns(picture, { tessdataDir: shippedDir });
  line("native tesseract, shipped model, default threads", shippedThreads.times, shippedThreads.text);
} finally {
  await browser?.close();
  await server?.stop();
  await rm(folder, { recursive: true, force: true });
}
