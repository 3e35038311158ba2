// PDF.js for every page of the tree, at any depth: the worker's address and
// the opening options are resolved against this module's own URL, so the
// reader and each tool page open documents the same way.

import { WORKER_URL, takeEarlyWorker } from "./early-worker.js";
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

const { PasswordResponses } = engine;

export { ENGINE_OPTIONS, PasswordResponses, openDocument };
