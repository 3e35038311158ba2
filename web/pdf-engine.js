// PDF.js for every page of the tree, at any depth: the worker's address and
// the opening options are resolved against this module's own URL, so the
// reader and each tool page open documents the same way.

import * as engine from "./vendor/pdf-engine.min.js";

engine.GlobalWorkerOptions.workerSrc = new URL("vendor/pdf-worker.min.js", import.meta.url).href;

// The pages run under a policy without script evaluation.
const ENGINE_OPTIONS = Object.freeze({
  isEvalSupported: false,
  useSystemFonts: true,
  cMapPacked: true,
  cMapUrl: new URL("vendor/cmaps/", import.meta.url).href,
  standardFontDataUrl: new URL("vendor/standard_fonts/", import.meta.url).href,
});

// A worker started before the first opening asks for one: its 1.4 MB script
// then loads and compiles while the page is still starting.
let earlyWorker = null;

function startWorkerEarly() {
  earlyWorker ??= new engine.PDFWorker();
}

// `source` is PDF.js's own source object ({ data } or { url, … }); the shared
// options are added to it. The first opening after `startWorkerEarly` takes
// that worker; every other opening starts its own, as PDF.js does.
function openDocument(source) {
  const worker = earlyWorker;
  earlyWorker = null;
  const task = engine.getDocument({ ...source, ...ENGINE_OPTIONS, ...(worker && { worker }) });
  if (worker) {
    // A worker handed in is not the task's own: it goes when the task does.
    const destroyTask = task.destroy.bind(task);
    task.destroy = () => destroyTask().finally(() => worker.destroy());
  }
  return task;
}

const { PasswordResponses } = engine;

export { ENGINE_OPTIONS, PasswordResponses, openDocument, startWorkerEarly };
