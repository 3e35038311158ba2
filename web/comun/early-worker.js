// The PDF.js worker of a page's first opening, started by the page's first
// script (lector/early-start.js) before the engine itself has loaded.

const WORKER_URL = new URL("../vendor/pdf-worker.min.js", import.meta.url);

// The started worker as { worker, loaded }, once; null when none was started
// or its script has already failed. Later openings start their own.
function takeEarlyWorker() {
  const holder = globalThis.folventoEarlyStart;
  const started = holder?.worker ?? null;
  if (holder) holder.worker = null;
  if (started?.failed) {
    started.worker.terminate();
    return null;
  }
  return started;
}

export { WORKER_URL, takeEarlyWorker };
