// Photos made small as they are added, so the page never holds an original:
// each decoded once, straight to its page size, and kept as that JPEG with
// a thumbnail. The work runs in a few workers at once (one per two cores, at
// most four); an engine whose workers cannot draw or encode, or that ignores
// a photo's orientation tag there, does it on the page, one photo at a time.

import { parallelWorkers } from "../../comun/ocr-words.js";
import { readPhoto } from "../../comun/photo-reading.js";
import { drawPhoto, smallCopy } from "./photo-drawing.js";
import { canvasBlob, releaseCanvas } from "./side-helpers.js";

const WORKER_ADDRESS = new URL("./photo-worker.js", import.meta.url);

const encodeJpeg = (canvas) => canvasBlob(canvas, "image/jpeg");

// The page's own way, for what the workers cannot do: its decoder gives the
// reasons for refusing a file (photo-reading.js).
const ON_PAGE = {
  async prepare({ file }) {
    const read = await readPhoto(file);
    if (read.reason) return read;
    const canvas = document.createElement("canvas");
    const thumbnail = document.createElement("canvas");
    try {
      const { naturalWidth: width, naturalHeight: height } = read.image;
      return { photo: await smallCopy(read.image, width, height, { canvas, thumbnail, encode: encodeJpeg }) };
    } finally {
      URL.revokeObjectURL(read.url);
      releaseCanvas(canvas);
      releaseCanvas(thumbnail);
    }
  },
  async turn({ jpeg, angle }) {
    return { jpeg: await encodeJpeg(await drawnOnPage(jpeg, angle, document.createElement("canvas"))) };
  },
};

// A kept JPEG drawn on `canvas`, turned clockwise by `angle`.
async function drawnOnPage(jpeg, angle, canvas) {
  const bitmap = await createImageBitmap(jpeg);
  try {
    return drawPhoto(canvas, bitmap, bitmap.width, bitmap.height, angle);
  } finally {
    bitmap.close();
  }
}

// One worker's jobs, answered in turn by id; a worker that fails fails its
// jobs under way.
function workerLane(worker) {
  const waiting = new Map();
  let next = 0;
  worker.addEventListener("message", ({ data }) => {
    waiting.get(data.id)?.resolve(data);
    waiting.delete(data.id);
  });
  worker.addEventListener("error", (event) => {
    event.preventDefault();
    for (const { reject } of waiting.values()) reject(new Error("worker"));
    waiting.clear();
  });
  return (job) =>
    new Promise((resolve, reject) => {
      const id = next++;
      waiting.set(id, { resolve, reject });
      worker.postMessage({ ...job, id });
    });
}

// Jobs shared among `lanes` (each a function of a job giving a promise),
// each lane doing one at a time, in the order they were asked.
function jobQueue(lanes) {
  const queued = [];
  const idle = [...lanes];
  const pump = () => {
    while (idle.length > 0 && queued.length > 0) {
      const lane = idle.pop();
      const { job, resolve, reject } = queued.shift();
      lane(job)
        .then(resolve, reject)
        .finally(() => {
          idle.push(lane);
          pump();
        });
    }
  };
  return (job) =>
    new Promise((resolve, reject) => {
      queued.push({ job, resolve, reject });
      pump();
    });
}

// Started workers that answered the probe ready, or null (none could start,
// or one could not do the work as the page would).
async function readyWorkers(count) {
  const workers = [];
  try {
    for (let i = 0; i < count; i++) workers.push(new Worker(WORKER_ADDRESS, { type: "module" }));
    const lanes = workers.map(workerLane);
    const answers = await Promise.all(lanes.map((lane) => lane({ job: "probe" }).catch(() => ({}))));
    if (answers.every((answer) => answer.ready)) return { workers, lanes };
  } catch {
    // no module workers here
  }
  workers.forEach((worker) => worker.terminate());
  return null;
}

// Gives { prepare(file), turned(jpeg, angle), close() }. `prepare` resolves
// { photo: { jpeg, thumbnail, width, height } } or { reason } (the refusals
// photo-check.js words); `turned` the kept JPEG drawn turned, as a new JPEG.
// `close` ends the workers; their memory goes with them.
async function startPhotoWork() {
  const started = await readyWorkers(parallelWorkers());
  const onPage = jobQueue([(job) => ON_PAGE[job.job](job)]);
  const inWorkers = started ? jobQueue(started.lanes) : null;
  const run = async (job) => {
    const answer = await inWorkers?.(job).catch(() => null);
    return answer && !answer.retry ? answer : onPage(job);
  };
  return {
    prepare: (file) => run({ job: "prepare", file }),
    turned: async (jpeg, angle) => (await run({ job: "turn", jpeg, angle })).jpeg,
    close: () => started?.workers.forEach((worker) => worker.terminate()),
  };
}

export { drawnOnPage, startPhotoWork };
