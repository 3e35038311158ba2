// PDF.js for every page of the tree, at any depth: the worker's address and
// the opening options are resolved against this module's own URL, so the
// reader and each tool page open documents the same way.

import { WORKER_URL, takeEarlyWorker } from "./early-worker.js";
import { canvasSide } from "./transfer-rules.js";
import * as engine from "../vendor/pdf-engine.min.js";

engine.GlobalWorkerOptions.workerSrc = WORKER_URL.href;

// The pages run under a policy without script evaluation.
const ENGINE_OPTIONS = Object.freeze({
  isEvalSupported: false,
  useSystemFonts: true,
  cMapPacked: true,
  cMapUrl: new URL("../vendor/cmaps/", import.meta.url).href,
  standardFontDataUrl: new URL("../vendor/standard_fonts/", import.meta.url).href,
});

// `source` is PDF.js's own source object ({ data } or { url, … }); the shared
// options are added to it. The first opening after `startEarlyWorker` takes
// that worker; every other opening starts its own, as PDF.js does.
function openDocument(source) {
  const early = takeEarlyWorker();
  if (!early) return engine.getDocument({ ...source, ...ENGINE_OPTIONS });
  const port = early.worker;
  const worker = new engine.PDFWorker({ port });
  const task = engine.getDocument({ ...source, ...ENGINE_OPTIONS, worker });
  // PDF.js takes a worker handed in as ready and would wait on it for ever:
  // a script that fails to load fails the opening instead.
  const loading = task.promise;
  const opened = early.loaded.then(
    () => loading,
    (failure) => {
      task.destroy();
      throw failure;
    },
  );
  Object.defineProperty(task, "promise", { value: opened });
  // Neither the worker nor its port is the task's own: both go when the task does.
  const destroyTask = task.destroy.bind(task);
  task.destroy = () =>
    destroyTask().finally(() => {
      worker.destroy();
      port.terminate();
    });
  return task;
}

// The drawing under way into each canvas, so that a newer one cancels it.
const drawings = new WeakMap();
const OPAQUE = Object.freeze({ alpha: false });

// Scale at which the longer side of a page of width × height points becomes
// `longSide` pixels, never above `maxScale`.
function scaleForLongSide(width, height, longSide, maxScale = Infinity) {
  return Math.min(maxScale, longSide / Math.max(width, height));
}

// Cancels the drawing under way into `canvas`, if any; settles once it has
// stopped.
function cancelDrawing(canvas) {
  const current = drawings.get(canvas);
  if (!current) return Promise.resolve();
  current.task.cancel();
  return current.stopped;
}

// Draws `page` into `canvas` on a white ground, the one way every page of the
// tree draws a PDF page. The viewport is the page's at `scale` (by default
// with the longer side at `longSide` pixels, never above `maxScale`), with the
// page's own rotation unless `rotation` is given, shifted by `offsetX` and
// `offsetY`; the canvas takes its size, rounded up to whole pixels, unless
// `width` and `height` say otherwise. `context` holds the canvas context's
// attributes. A newer drawing into the same canvas cancels this one, and so
// does `signal`: then it resolves null; else with the viewport drawn, or it
// rejects with the engine's failure.
async function drawPage(page, canvas, options = {}) {
  const { longSide, maxScale = Infinity, rotation = page.rotate, offsetX = 0, offsetY = 0, signal } = options;
  const natural = page.getViewport({ scale: 1, rotation });
  const scale =
    longSide === undefined
      ? Math.min(options.scale ?? 1, maxScale)
      : scaleForLongSide(natural.width, natural.height, longSide, maxScale);
  const viewport = page.getViewport({ scale, rotation, offsetX, offsetY });
  drawings.get(canvas)?.task.cancel();
  if (signal?.aborted) return null;
  canvas.width = options.width ?? canvasSide(viewport.width);
  canvas.height = options.height ?? canvasSide(viewport.height);
  const canvasContext = canvas.getContext("2d", options.context ?? OPAQUE);
  const task = page.render({ canvasContext, viewport, background: "#fff" });
  const drawn = task.promise.then(
    () => viewport,
    (failure) => {
      if (failure?.name === "RenderingCancelledException") return null;
      throw failure;
    },
  );
  const entry = { task, stopped: drawn.then(() => {}, () => {}) };
  drawings.set(canvas, entry);
  const stop = () => task.cancel();
  signal?.addEventListener("abort", stop, { once: true });
  try {
    return await drawn;
  } finally {
    signal?.removeEventListener("abort", stop);
    if (drawings.get(canvas) === entry) drawings.delete(canvas);
  }
}

const { PasswordResponses } = engine;

export { isProtectionFailure, openingFailureKind } from "./opening-failures.js";
export { ENGINE_OPTIONS, PasswordResponses, cancelDrawing, drawPage, openDocument, scaleForLongSide };
export { TextLayer } from "../vendor/pdf-engine.min.js";
