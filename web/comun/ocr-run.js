// One OCR recognition in Spanish: a worker of its own, time limits on its
// start and on the recognition, and the worker always terminated afterwards.
// The engine (window.Tesseract in the page) is passed in, so Node tests can
// drive every branch with a stand-in.

import { enginePicture } from "./ocr-picture.js";

const START_LIMIT_MS = 25000;
const RECOGNITION_LIMIT_MS = 60000;
const LANGUAGE = "spa";
// The LSTM recogniser only; the shipped core and model carry nothing else.
const LSTM_ONLY = 1;
// The text alone: each further form (word tree, hOCR, TSV) is another walk
// over the whole page's results in the worker.
const TEXT_ONLY = { text: true, blocks: false, hocr: false, tsv: false };

const TEXT = {
  preparing: "Preparando OCR en español…",
  loadingLanguage: "Cargando idioma español…",
  recognizing: "Reconociendo texto · ",
  percent: " %",
  engineFailed: "El motor OCR no pudo leer esta página. Puedes volver a intentarlo.",
  startTooLong: "El OCR tardó demasiado en iniciarse. Los demás controles ya están disponibles.",
  recognitionTooLong: "El OCR tardó demasiado en reconocer la página.",
};

// The smallest module that uses a SIMD instruction (i8x16.splat): valid only
// where the engine has WebAssembly SIMD.
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

function hasWasmSimd() {
  try {
    return WebAssembly.validate(SIMD_PROBE);
  } catch {
    return false;
  }
}

// The SIMD build of the same engine reads the same model about three times as
// fast; the plain one stays for engines without SIMD. Each loader fetches its
// module (.wasm) from its own folder.
function coreFile(simd) {
  return simd ? "vendor/ocr/tesseract-core-simd-lstm.js" : "vendor/ocr/tesseract-core-lstm.js";
}

// Same origin, under the run token: addressed from the served tree's root,
// one folder above this module.
const TREE_ROOT = new URL("../", import.meta.url);
const ENGINE_FILES = {
  workerPath: new URL("vendor/ocr/worker.min.js", TREE_ROOT).href,
  corePath: new URL(coreFile(hasWasmSimd()), TREE_ROOT).href,
  // The engine appends "/spa.traineddata" itself.
  langPath: new URL("vendor/ocr", TREE_ROOT).href,
};

// Settles like `step`, or fails with `message` after `limitMs`, or with
// `engineFailed`, or with the signal's reason once it aborts; the timer goes
// as soon as any of them settles.
async function within(step, limitMs, message, engineFailed, signal) {
  let timer;
  const expiry = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(message)), limitMs);
  });
  try {
    return await untilAborted(Promise.race([step, expiry, engineFailed]), signal);
  } finally {
    clearTimeout(timer);
  }
}

// Settles like `step`, or rejects with the signal's reason as soon as it
// aborts. The abort listener goes once the step settles: a listener left on
// a long-lived signal would keep every awaited result reachable until the
// abort, through the reactions of its promise.
function untilAborted(step, signal) {
  if (!signal) return Promise.resolve(step);
  return new Promise((resolve, reject) => {
    const stop = () => reject(signal.reason);
    if (signal.aborted) stop();
    else signal.addEventListener("abort", stop, { once: true });
    // Also takes a late failure of a step that lost to the abort.
    Promise.resolve(step)
      .then(resolve, reject)
      .finally(() => signal.removeEventListener("abort", stop));
  });
}

// The engine's options for one worker of the shipped core and model.
function workerOptions(logger, errorHandler) {
  return { ...ENGINE_FILES, workerBlobURL: false, gzip: false, cacheMethod: "none", logger, errorHandler };
}

function terminateQuietly(worker) {
  // The recognition is over either way; a worker that fails to stop is gone with the page.
  Promise.resolve()
    .then(() => worker.terminate())
    .catch(() => {});
}

function engineFailure() {
  return new Error(TEXT.engineFailed);
}

// Recognises the text of `picture` (a canvas) and gives it trimmed, possibly
// empty. `report` receives the progress texts while the recognition lasts;
// an abort of `signal` ends it at once with the signal's reason.
async function recognizePicture(engine, picture, { report = () => {}, signal } = {}) {
  let ended = false;
  let failEngine;
  const engineFailed = new Promise((resolve, reject) => {
    failEngine = reject;
  });
  // It may fail while nothing is waiting on it, after the end.
  engineFailed.catch(() => {});

  const logger = (message) => {
    if (ended) return;
    if (message?.status === "recognizing text") {
      report(`${TEXT.recognizing}${Math.round(Number(message.progress) * 100)}${TEXT.percent}`);
    } else if (message?.status === "loading language traineddata") {
      report(TEXT.loadingLanguage);
    }
  };
  // A failed model load leaves the creation unsettled; the handler still ends the run.
  const options = workerOptions(logger, () => failEngine(engineFailure()));

  signal?.throwIfAborted();
  report(TEXT.preparing);
  let creation;
  let worker = null;
  try {
    creation = Promise.resolve()
      .then(() => engine.createWorker(LANGUAGE, LSTM_ONLY, options))
      .catch(() => {
        throw engineFailure();
      });
    worker = await within(creation, START_LIMIT_MS, TEXT.startTooLong, engineFailed, signal);
    const started = worker;
    const recognition = Promise.resolve()
      .then(() => started.recognize(enginePicture(picture), {}, TEXT_ONLY))
      .catch(() => {
        throw engineFailure();
      });
    const result = await within(recognition, RECOGNITION_LIMIT_MS, TEXT.recognitionTooLong, engineFailed, signal);
    return String(result?.data?.text ?? "").trim();
  } finally {
    ended = true;
    if (worker) terminateQuietly(worker);
    // A worker still starting is ended once it exists; a failed start leaves nothing.
    else creation?.then(terminateQuietly, () => {});
  }
}

export {
  LANGUAGE,
  LSTM_ONLY,
  RECOGNITION_LIMIT_MS,
  START_LIMIT_MS,
  coreFile,
  engineFailure,
  hasWasmSimd,
  recognizePicture,
  terminateQuietly,
  untilAborted,
  within,
  workerOptions,
};
