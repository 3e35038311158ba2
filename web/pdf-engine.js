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

// `source` is PDF.js's own source object ({ data } or { url, … }); the shared
// options are added to it.
function openDocument(source) {
  return engine.getDocument({ ...source, ...ENGINE_OPTIONS });
}

// Starts the one worker that every later opening of this page shares. Its
// 1.4 MB script then loads and compiles while the page is still starting,
// rather than after the first opening asks for it, and is not fetched again
// for each opening. Workers go with their page.
function shareOneWorker() {
  if (engine.GlobalWorkerOptions.workerPort) return;
  engine.GlobalWorkerOptions.workerPort = new Worker(engine.GlobalWorkerOptions.workerSrc, { type: "module" });
}

const { PasswordResponses } = engine;

export { ENGINE_OPTIONS, PasswordResponses, openDocument, shareOneWorker };
