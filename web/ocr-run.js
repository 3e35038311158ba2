// One OCR recognition in Spanish: a worker of its own, time limits on its
// start and on the recognition, and the worker always terminated afterwards.
// The engine (window.Tesseract in the page) is passed in, so Node tests can
// drive every branch with a stand-in.

const START_LIMIT_MS = 25000;
const RECOGNITION_LIMIT_MS = 60000;
const LANGUAGE = "spa";
// The LSTM recogniser only; the shipped core and model carry nothing else.
const LSTM_ONLY = 1;

const TEXT = {
  preparing: "Preparando OCR en español…",
  loadingLanguage: "Cargando idioma español…",
  recognizing: "Reconociendo texto · ",
  percent: " %",
  engineFailed: "El motor OCR no pudo leer esta página. Puedes volver a intentarlo.",
  startTooLong: "El OCR tardó demasiado en iniciarse. Los demás controles ya están disponibles.",
  recognitionTooLong: "El OCR tardó demasiado en reconocer la página.",
};

// Same origin, under the run token: addressed from this module's own URL.
const ENGINE_FILES = {
  workerPath: new URL("vendor/ocr/worker.min.js", import.meta.url).href,
  corePath: new URL("vendor/ocr/tesseract-core-lstm.wasm.js", import.meta.url).href,
  // The engine appends "/spa.traineddata" itself.
  langPath: new URL("vendor/ocr", import.meta.url).href,
};

// Settles like `step`, or fails with `message` after `limitMs`, or with the
// first of `stops` to fail; the timer goes as soon as any of them settles.
async function within(step, limitMs, message, stops) {
  // A step that loses the race may still fail later; no one is left to tell.
  step.catch(() => {});
  let timer;
  const expiry = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(message)), limitMs);
  });
  try {
    return await Promise.race([step, expiry, ...stops]);
  } finally {
    clearTimeout(timer);
  }
}

// Rejects with the signal's reason once it aborts (never, without a signal).
function whenAborted(signal) {
  if (!signal) return new Promise(() => {});
  return new Promise((resolve, reject) => {
    if (signal.aborted) reject(signal.reason);
    else signal.addEventListener("abort", () => reject(signal.reason), { once: true });
  });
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
  const aborted = whenAborted(signal);
  // Both may fail while nothing is waiting on them, after the end.
  engineFailed.catch(() => {});
  aborted.catch(() => {});
  const stops = [engineFailed, aborted];

  const logger = (message) => {
    if (ended) return;
    if (message?.status === "recognizing text") {
      report(`${TEXT.recognizing}${Math.round(Number(message.progress) * 100)}${TEXT.percent}`);
    } else if (message?.status === "loading language traineddata") {
      report(TEXT.loadingLanguage);
    }
  };
  const options = {
    ...ENGINE_FILES,
    workerBlobURL: false,
    gzip: false,
    cacheMethod: "none",
    logger,
    // A failed model load leaves the creation unsettled; this still ends the run.
    errorHandler: () => failEngine(engineFailure()),
  };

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
    worker = await within(creation, START_LIMIT_MS, TEXT.startTooLong, stops);
    const started = worker;
    const recognition = Promise.resolve()
      .then(() => started.recognize(picture))
      .catch(() => {
        throw engineFailure();
      });
    const result = await within(recognition, RECOGNITION_LIMIT_MS, TEXT.recognitionTooLong, stops);
    return String(result?.data?.text ?? "").trim();
  } finally {
    ended = true;
    if (worker) terminateQuietly(worker);
    // A worker still starting is ended once it exists; a failed start leaves nothing.
    else creation?.then(terminateQuietly, () => {});
  }
}

export { ENGINE_FILES, RECOGNITION_LIMIT_MS, START_LIMIT_MS, recognizePicture, whenAborted };
