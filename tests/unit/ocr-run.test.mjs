// One OCR recognition (web/comun/ocr-run.js) against a stand-in engine whose steps
// the tests settle by hand: the options, the progress texts, both time
// limits, engine failures at any stage, and the worker's end in every case.
import assert from "node:assert/strict";
import { getEventListeners } from "node:events";
import { afterEach, beforeEach, describe, mock, test } from "node:test";
import {
  RECOGNITION_LIMIT_MS,
  START_LIMIT_MS,
  coreFile,
  hasWasmSimd,
  recognizePicture,
  untilAborted,
} from "../../web/comun/ocr-run.js";

const ENGINE_FAILED = "El motor OCR no pudo leer esta página. Puedes volver a intentarlo.";
const START_TOO_LONG = "El OCR tardó demasiado en iniciarse. Los demás controles ya están disponibles.";
const RECOGNITION_TOO_LONG = "El OCR tardó demasiado en reconocer la página.";

// setImmediate is not mocked: this lets every pending promise step run.
const settle = () => new Promise((resolve) => setImmediate(resolve));

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

// An engine whose worker creation and recognition wait until the test
// settles them; `log` sends a progress report as the engine would.
function standInEngine() {
  const creation = deferred();
  const recognition = deferred();
  const state = { created: [], options: null, terminated: 0, pictures: [] };
  const worker = {
    recognize(picture, options, output) {
      state.pictures.push({ picture, output });
      return recognition.promise;
    },
    terminate() {
      state.terminated += 1;
      return Promise.resolve();
    },
  };
  const engine = {
    createWorker(language, mode, options) {
      state.created.push([language, mode]);
      state.options = options;
      return creation.promise;
    },
  };
  return {
    engine,
    state,
    startWorker: () => creation.resolve(worker),
    failStart: (reason) => creation.reject(reason),
    finish: (text) => recognition.resolve({ data: { text } }),
    failRecognition: (reason) => recognition.reject(reason),
    log: (message) => state.options.logger(message),
    engineError: (reason) => state.options.errorHandler(reason),
  };
}

// A drawn canvas of two pixels, red and white, as far as the module reads one.
const CANVAS = {
  width: 2,
  height: 1,
  getContext: () => ({ getImageData: () => ({ data: new Uint8ClampedArray([255, 0, 0, 255, 255, 255, 255, 255]) }) }),
};

// Starts a recognition; its outcome is kept so tests can look at it later.
function start(standIn, signal) {
  const reports = [];
  const outcome = { settled: false };
  const run = recognizePicture(standIn.engine, CANVAS, { report: (text) => reports.push(text), signal }).then(
    (text) => Object.assign(outcome, { settled: true, text }),
    (error) => Object.assign(outcome, { settled: true, error }),
  );
  return { reports, outcome, run };
}

beforeEach(() => mock.timers.enable({ apis: ["setTimeout"] }));
afterEach(() => mock.timers.reset());

describe("the engine core", () => {
  test("falls back to the plain core where SIMD modules do not validate or WebAssembly fails", (t) => {
    assert.equal(coreFile(false), "vendor/ocr/tesseract-core-lstm.js");
    assert.equal(coreFile(true), "vendor/ocr/tesseract-core-simd-lstm.js");
    t.mock.method(WebAssembly, "validate", () => false);
    assert.equal(hasWasmSimd(), false);
    WebAssembly.validate.mock.mockImplementation(() => {
      throw new TypeError("no WebAssembly");
    });
    assert.equal(hasWasmSimd(), false);
  });
});

describe("a recognition that works", () => {
  test("asks for Spanish, LSTM only, the shipped files and no browser storage", async () => {
    const standIn = standInEngine();
    const { run } = start(standIn);
    await settle();
    assert.deepEqual(standIn.state.created, [["spa", 1]]);
    const { workerPath, corePath, langPath, workerBlobURL, gzip, cacheMethod, logger, errorHandler } = standIn.state.options;
    assert.match(workerPath, /^file:.*\/web\/vendor\/ocr\/worker\.min\.js$/);
    // Node's engine has WebAssembly SIMD, so the SIMD build of the core is chosen.
    assert.equal(hasWasmSimd(), true);
    assert.match(corePath, /\/web\/vendor\/ocr\/tesseract-core-simd-lstm\.js$/);
    assert.match(langPath, /\/web\/vendor\/ocr$/, "the language folder has no trailing slash");
    assert.deepEqual([workerBlobURL, gzip, cacheMethod], [false, false, "none"]);
    assert.equal(typeof logger, "function");
    assert.equal(typeof errorHandler, "function");
    standIn.startWorker();
    await settle();
    standIn.finish("");
    await run;
  });

  test("reports its progress, gives the trimmed text and ends its worker", async () => {
    const standIn = standInEngine();
    const { reports, outcome } = start(standIn);
    await settle();
    standIn.log({ status: "loading tesseract core", progress: 1 });
    standIn.log({ status: "loading language traineddata", progress: 0.5 });
    standIn.startWorker();
    await settle();
    // The canvas's grey, never the canvas for the engine to re-encode; the text alone.
    const [{ picture, output }] = standIn.state.pictures;
    assert.deepEqual([...picture], [...new TextEncoder().encode("P5\n2 1\n255\n"), 77, 255]);
    assert.deepEqual(output, { text: true, blocks: false, hocr: false, tsv: false });
    standIn.log({ status: "recognizing text", progress: 0.426 });
    standIn.log({ status: "recognizing text", progress: 1 });
    standIn.finish("\n  Señor Núñez\n¿Qué tal?  \n");
    await settle();
    assert.deepEqual(outcome, { settled: true, text: "Señor Núñez\n¿Qué tal?" });
    assert.equal(standIn.state.terminated, 1);
    // A late report no longer reaches the status line.
    standIn.log({ status: "recognizing text", progress: 0.5 });
    assert.deepEqual(reports, [
      "Preparando OCR en español…",
      "Cargando idioma español…",
      "Reconociendo texto · 43 %",
      "Reconociendo texto · 100 %",
    ]);
  });
});

describe("time limits", () => {
  test("a start that never ends fails after 25 s; the worker is ended once it exists", async () => {
    const standIn = standInEngine();
    const { outcome } = start(standIn);
    await settle();
    mock.timers.tick(START_LIMIT_MS - 1);
    await settle();
    assert.equal(outcome.settled, false, "still waiting just before the limit");
    mock.timers.tick(1);
    await settle();
    assert.equal(outcome.error?.message, START_TOO_LONG);
    assert.equal(standIn.state.terminated, 0);
    standIn.startWorker();
    await settle();
    assert.equal(standIn.state.terminated, 1);
  });

  test("a start that fails after the limit is ignored", async () => {
    const standIn = standInEngine();
    const { outcome } = start(standIn);
    await settle();
    mock.timers.tick(START_LIMIT_MS);
    await settle();
    standIn.failStart("Network error while fetching spa.traineddata");
    await settle();
    assert.equal(outcome.error?.message, START_TOO_LONG);
    assert.equal(standIn.state.terminated, 0);
  });

  test("a recognition that never ends fails after 60 s and its worker is ended", async () => {
    const standIn = standInEngine();
    const { outcome } = start(standIn);
    await settle();
    mock.timers.tick(START_LIMIT_MS - 1000);
    standIn.startWorker();
    await settle();
    // The start's timer is gone: its limit passing now changes nothing.
    mock.timers.tick(RECOGNITION_LIMIT_MS - 1);
    await settle();
    assert.equal(outcome.settled, false);
    mock.timers.tick(1);
    await settle();
    assert.equal(outcome.error?.message, RECOGNITION_TOO_LONG);
    assert.equal(standIn.state.terminated, 1);
  });
});

describe("engine failures", () => {
  const cases = [
    {
      why: "the error handler during a model load that never settles",
      act: async (standIn) => standIn.engineError("Error: failed to load spa.traineddata"),
      terminatedAfter: async (standIn) => {
        standIn.startWorker();
        await settle();
      },
    },
    { why: "a rejected creation", act: async (standIn) => standIn.failStart("Error: worker script not found") },
    {
      why: "a rejected recognition",
      act: async (standIn) => {
        standIn.startWorker();
        await settle();
        standIn.failRecognition("RuntimeError: memory access out of bounds");
      },
    },
    {
      why: "the error handler while recognising",
      act: async (standIn) => {
        standIn.startWorker();
        await settle();
        standIn.engineError("RuntimeError: unreachable");
      },
    },
  ];
  for (const { why, act, terminatedAfter } of cases) {
    test(`${why} fails with the engine's fixed message`, async () => {
      const standIn = standInEngine();
      const { outcome } = start(standIn);
      await settle();
      await act(standIn);
      await settle();
      assert.equal(outcome.error?.message, ENGINE_FAILED);
      if (terminatedAfter) await terminatedAfter(standIn);
      const startedWorker = why !== "a rejected creation";
      assert.equal(standIn.state.terminated, startedWorker ? 1 : 0);
    });
  }

  test("an engine that is not there fails the same way", async () => {
    const result = recognizePicture(undefined, CANVAS);
    await assert.rejects(result, { message: ENGINE_FAILED });
  });
});

describe("abort", () => {
  test("ends the recognition at once with the signal's reason and ends the worker", async () => {
    const standIn = standInEngine();
    const control = new AbortController();
    const { reports, outcome } = start(standIn, control.signal);
    await settle();
    standIn.startWorker();
    await settle();
    const reason = new Error("otro documento");
    control.abort(reason);
    await settle();
    assert.equal(outcome.error, reason);
    assert.equal(standIn.state.terminated, 1);
    standIn.log({ status: "recognizing text", progress: 0.9 });
    assert.deepEqual(reports, ["Preparando OCR en español…"]);
  });

  test("an aborted signal starts no worker", async () => {
    const standIn = standInEngine();
    const control = new AbortController();
    control.abort(new Error("ya no"));
    await assert.rejects(recognizePicture(standIn.engine, CANVAS, { signal: control.signal }), { message: "ya no" });
    assert.deepEqual(standIn.state.created, []);
  });
});

// The reader tools wait on every step of a job through this, with the
// signal of the open document, which lives as long as that document.
describe("waiting on a step until an abort", () => {
  const abortListeners = (signal) => getEventListeners(signal, "abort").length;

  test("settles like its step and leaves no listener behind, on success and on failure", async () => {
    const control = new AbortController();
    assert.equal(await untilAborted(Promise.resolve("filas"), control.signal), "filas");
    await assert.rejects(untilAborted(Promise.reject(new Error("página rota")), control.signal), { message: "página rota" });
    await settle();
    assert.equal(abortListeners(control.signal), 0);
  });

  test("an abort ends the wait at once; the step's late failure is taken and the listener goes", async () => {
    const control = new AbortController();
    const step = deferred();
    const waiting = untilAborted(step.promise, control.signal);
    const reason = new Error("otro documento");
    control.abort(reason);
    await assert.rejects(waiting, (error) => error === reason);
    step.reject(new Error("tarde"));
    await settle();
    assert.equal(abortListeners(control.signal), 0);
    await assert.rejects(untilAborted(new Promise(() => {}), control.signal), (error) => error === reason);
  });

  test("a whole recognition leaves no listener on a signal that outlives it", async () => {
    const control = new AbortController();
    const standIn = standInEngine();
    const { outcome } = start(standIn, control.signal);
    await settle();
    standIn.startWorker();
    await settle();
    standIn.finish("Hola");
    await settle();
    assert.equal(outcome.text, "Hola");
    assert.equal(abortListeners(control.signal), 0);
  });
});
