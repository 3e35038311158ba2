// The PDF.js worker of a page's first opening, started before the engine
// itself has loaded. This module imports nothing, so the worker's 1.4 MB
// script is fetched and compiled while the rest of the page still loads.

const WORKER_URL = new URL("../vendor/pdf-worker.min.js", import.meta.url);

let early = null;

function startEarlyWorker() {
  if (early) return;
  const worker = new Worker(WORKER_URL, { type: "module" });
  const started = { worker, failed: false };
  // Settles when the script has run (the worker's first message, its "ready")
  // or has failed to load.
  started.loaded = new Promise((resolve, reject) => {
    worker.addEventListener("message", () => resolve(), { once: true });
    worker.addEventListener(
      "error",
      () => {
        started.failed = true;
        reject(new Error("The PDF.js worker did not load."));
      },
      { once: true },
    );
  });
  started.loaded.catch(() => {});
  early = started;
}

// The started worker as { worker, loaded }, once; null when none was started
// or its script has already failed. Later openings start their own.
function takeEarlyWorker() {
  const started = early;
  early = null;
  if (started?.failed) {
    started.worker.terminate();
    return null;
  }
  return started;
}

export { WORKER_URL, startEarlyWorker, takeEarlyWorker };
