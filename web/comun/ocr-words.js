// Words and where they lie, recognised on many pictures with a few warm
// workers at once (one per two cores, at most four): searchable copies of
// scans and image-only PDFs.

import {
  LANGUAGE,
  LSTM_ONLY,
  RECOGNITION_LIMIT_MS,
  START_LIMIT_MS,
  engineFailure,
  terminateQuietly,
  untilAborted,
  within,
  workerOptions,
} from "./ocr-run.js";
import { enginePicture } from "./ocr-picture.js";

const TEXT = {
  startTooLong: "El OCR tardó demasiado en iniciarse.",
  recognitionTooLong: "El OCR tardó demasiado en reconocer una página.",
};
const MAX_WORKERS = 4;
// The word tree alone; the page's text, hOCR and TSV would each be another
// walk over its results.
const WORDS_ONLY = { text: false, blocks: true, hocr: false, tsv: false };

export function parallelWorkers(cores = globalThis.navigator?.hardwareConcurrency ?? 2) {
  return Math.max(1, Math.min(MAX_WORKERS, Math.floor(cores / 2)));
}

// The stretch of a line's baseline under a word's box. The engine gives a
// baseline to lines only; a slanted scan's line sinks or rises along its words.
function baselineUnder(baseline, bbox) {
  if (!baseline || !bbox) return undefined;
  const run = baseline.x1 - baseline.x0;
  const heightAt = (x) => (run > 0 ? baseline.y0 + ((baseline.y1 - baseline.y0) * (x - baseline.x0)) / run : baseline.y0);
  return { x0: bbox.x0, y0: heightAt(bbox.x0), x1: bbox.x1, y1: heightAt(bbox.x1) };
}

// The words of a recognition, from its block tree: [{ text, bbox, baseline }]
// in picture pixels.
export function wordsOf(result) {
  return (result?.data?.blocks ?? []).flatMap((block) =>
    (block.paragraphs ?? []).flatMap((paragraph) =>
      (paragraph.lines ?? []).flatMap((line) =>
        (line.words ?? []).map(({ text, bbox }) => ({ text, bbox, baseline: baselineUnder(line.baseline, bbox) })),
      ),
    ),
  );
}

// Recognises `count` pictures: `picture(index)` gives a canvas (drawn when
// asked, so only a few exist at once), `done(index, words, canvas)` takes its
// words before the canvas is let go. At most `parallel` at once; the abort
// of `signal` ends it all.
export async function recognizeWords(engine, count, { picture, done, parallel = parallelWorkers(), signal: outer }) {
  // One lane's failure ends the others too.
  const stop = new AbortController();
  const forward = () => stop.abort(outer.reason);
  if (outer?.aborted) forward();
  else outer?.addEventListener("abort", forward, { once: true });
  const { signal } = stop;
  let ended = false;
  let next = 0;
  let failEngine;
  const engineFailed = new Promise((resolve, reject) => (failEngine = reject));
  engineFailed.catch(() => {});
  const workers = [];
  const release = (canvas) => {
    canvas.width = 0;
    canvas.height = 0;
  };
  const claim = () => {
    if (next >= count || signal.aborted) return null;
    const index = next;
    next += 1;
    const canvas = untilAborted(picture(index), signal);
    canvas.catch(() => {});
    return { index, canvas };
  };

  const lane = async () => {
    const creation = Promise.resolve()
      .then(() => engine.createWorker(LANGUAGE, LSTM_ONLY, workerOptions(() => {}, () => failEngine(engineFailure()))))
      .catch(() => {
        throw engineFailure();
      });
    creation.then((worker) => (ended ? terminateQuietly(worker) : workers.push(worker)), () => {});
    // Each lane draws its first picture while the engine starts, and its
    // next one while the engine reads the one before.
    let claimed = claim();
    try {
      const worker = await within(creation, START_LIMIT_MS, TEXT.startTooLong, engineFailed, signal);
      while (claimed) {
        const { index } = claimed;
        const canvas = await claimed.canvas;
        claimed = claim();
        try {
          const recognition = Promise.resolve()
            .then(() => worker.recognize(enginePicture(canvas), {}, WORDS_ONLY))
            .catch(() => {
              throw engineFailure();
            });
          const result = await within(recognition, RECOGNITION_LIMIT_MS, TEXT.recognitionTooLong, engineFailed, signal);
          await done(index, wordsOf(result), canvas);
        } finally {
          release(canvas);
        }
      }
    } finally {
      // A picture drawn ahead for a lane that stopped.
      claimed?.canvas.then(release, () => {});
    }
  };

  const lanes = Array.from({ length: Math.min(parallel, count) }, () =>
    lane().catch((failure) => {
      stop.abort(failure);
      throw failure;
    }),
  );
  try {
    await Promise.all(lanes);
  } finally {
    ended = true;
    outer?.removeEventListener("abort", forward);
    // Every lane has stopped before its worker goes.
    await Promise.allSettled(lanes);
    for (const worker of workers) terminateQuietly(worker);
  }
}
