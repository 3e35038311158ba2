// Encodes drawn pages into image files, each with its CRC-32, in a worker
// where the engine can encode there (OffscreenCanvas), so that the next page
// is drawn while this one is encoded; elsewhere on the page's own thread.

import { crc32 } from "./zip-writer.js";
import { JPEG_QUALITY } from "./pdf-utils.js";
import { canvasBlob } from "./side-helpers.js";

const TEXT = {
  noImage: "No se pudo crear la imagen.",
};

const WORKER_URL = new URL("./page-encoder-worker.js", import.meta.url);

const stopped = () => new DOMException("The encoder was closed.", "AbortError");

// The worker, once it has said it can encode; null when it cannot, or did not load.
function startWorker() {
  return new Promise((resolve) => {
    let worker;
    try {
      worker = new Worker(WORKER_URL, { type: "module" });
    } catch {
      resolve(null);
      return;
    }
    const answer = (able) => {
      worker.onmessage = null;
      worker.onerror = null;
      if (!able) worker.terminate();
      resolve(able ? worker : null);
    };
    worker.onmessage = ({ data }) => answer(data.able === true);
    worker.onerror = (event) => {
      event.preventDefault();
      answer(false);
    };
  });
}

// A worker's heap lets go of the engine's blobs of its encodings only at
// its own collections, which may come late: in Chromium those pile up
// against the budget the archive's blobs need (a 2,415-page export failed
// without this). A worker that has encoded this many goes when it has
// answered, and a fresh one takes its turn.
const PICTURES_PER_WORKER = 20;

// Pictures go to the workers in turn; each answers for its own.
function workerEncoder(workers, type) {
  const waiting = new Map();
  // Pictures sent to each worker and not yet answered; and those to go once idle.
  const unanswered = new Map();
  const retiring = new Set();
  let next = 0;
  let closed = false;
  const retire = (worker) => {
    if (unanswered.get(worker) > 0) {
      retiring.add(worker);
      return;
    }
    worker.terminate();
    unanswered.delete(worker);
    retiring.delete(worker);
  };
  const settle = (worker, { data }) => {
    const request = waiting.get(data.id);
    waiting.delete(data.id);
    if (data.failed) request?.reject(new Error(TEXT.noImage));
    else request?.resolve({ bytes: data.bytes, crc: data.crc });
    unanswered.set(worker, unanswered.get(worker) - 1);
    if (retiring.has(worker)) retire(worker);
  };
  // A worker that dies takes its pictures with it: nothing may wait for them.
  const lost = (event) => {
    event.preventDefault();
    for (const request of waiting.values()) request.reject(new Error(TEXT.noImage));
    waiting.clear();
  };
  const enlist = (worker) => {
    unanswered.set(worker, 0);
    worker.addEventListener("message", (event) => settle(worker, event));
    worker.addEventListener("error", lost);
    return { worker, sent: 0 };
  };
  const slots = workers.map(enlist);

  async function slotFor(id) {
    const slot = slots[id % slots.length];
    if (slot.sent < PICTURES_PER_WORKER) return slot;
    const fresh = await startWorker();
    if (closed) fresh?.terminate();
    if (closed || !fresh) return slot;
    retire(slot.worker);
    return Object.assign(slot, enlist(fresh));
  }

  return {
    parallel: slots.length,
    async encode(canvas) {
      const bitmap = await createImageBitmap(canvas);
      const id = next++;
      const slot = await slotFor(id);
      if (closed) {
        bitmap.close();
        throw stopped();
      }
      const encoded = new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
      slot.sent += 1;
      unanswered.set(slot.worker, unanswered.get(slot.worker) + 1);
      slot.worker.postMessage({ id, bitmap, type, quality: JPEG_QUALITY }, [bitmap]);
      return { encoded };
    },
    close() {
      closed = true;
      for (const worker of unanswered.keys()) worker.terminate();
      unanswered.clear();
      retiring.clear();
      for (const request of waiting.values()) request.reject(stopped());
      waiting.clear();
    },
  };
}

function pageEncoder(type) {
  let closed = false;
  return {
    parallel: 1,
    // The encoding takes its copy of the canvas at once (toBlob's own rule).
    async encode(canvas) {
      const encoded = canvasBlob(canvas, type).then(async (blob) => {
        if (closed) throw stopped();
        const bytes = new Uint8Array(await blob.arrayBuffer());
        return { bytes, crc: crc32(bytes) };
      });
      return { encoded };
    },
    close() {
      closed = true;
    },
  };
}

// Encoding a page takes about twice as long as drawing it: two or three
// workers keep up with one drawing thread. Each holds at most one picture.
function workerCount() {
  return Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 1));
}

async function startWorkers() {
  if (typeof createImageBitmap !== "function") return null;
  const workers = await Promise.all(Array.from({ length: workerCount() }, startWorker));
  if (workers.every(Boolean)) return workers;
  for (const worker of workers) worker?.terminate();
  return null;
}

// An encoder of `type` ("image/jpeg", "image/png"): `encode(canvas)`
// resolves once the canvas may be drawn again, with `{ encoded }`, a promise
// of `{ bytes, crc }` (the file, a Uint8Array); `parallel` encodings run at once, so more than that in
// flight only wait and hold their pixels; `close()` stops it, and what is
// still encoding rejects.
async function startEncoder(type) {
  const workers = await startWorkers();
  const encoder = workers ? workerEncoder(workers, type) : pageEncoder(type);
  return {
    parallel: encoder.parallel,
    async encode(canvas) {
      const { encoded } = await encoder.encode(canvas);
      // A job stopped meanwhile never waits for it: its rejection is no fault.
      encoded.catch(() => {});
      return { encoded };
    },
    close: encoder.close,
  };
}

export { startEncoder };
