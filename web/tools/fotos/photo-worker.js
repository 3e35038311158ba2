// A worker that makes chosen photos small off the page's main thread: each
// decoded once (its orientation tag applied) and drawn at its page size, kept
// as that JPEG and a thumbnail; and a kept photo drawn again turned. Anything
// it cannot do it answers { retry: true }, and the page does it itself, so
// the reasons for refusing a file stay the page's own.

import { imageKind, isWhole } from "../../comun/photo-check.js";
import { JPEG_QUALITY } from "./pdf-utils.js";
import { drawPhoto, smallCopy } from "./photo-drawing.js";

// 4 × 2 pixels tagged to stand upright after a quarter turn: an engine that
// honours the tag decodes it 2 × 4.
const TAGGED_JPEG =
  "/9j/4AAQSkZJRgABAQAAAQABAAD/4QAiRXhpZgAATU0AKgAAAAgAAQESAAMAAAABAAYAAAAAAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQE" +
  "BQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUEBQkFBQkUDQsNFBQUFBQUFBQUFBQUFBQUFBQU" +
  "FBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBT/wAARCAACAAQDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAACP/EABQQAQAA" +
  "AAAAAAAAAAAAAAAAAAD/xAAVAQEBAAAAAAAAAAAAAAAAAAAHCf/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/ADoDFU3/2Q==";

// Reused from job to job; each job sets their sizes, which clears them.
const canvas = new OffscreenCanvas(1, 1);
const thumbnail = new OffscreenCanvas(1, 1);

const encode = (drawing) => drawing.convertToBlob({ type: "image/jpeg", quality: JPEG_QUALITY });

// The pixels go as soon as a job ends, not at some later collection.
function release() {
  canvas.width = canvas.height = thumbnail.width = thumbnail.height = 1;
}

async function decoded(blob) {
  try {
    const bitmap = await createImageBitmap(blob);
    if (bitmap.width > 0 && bitmap.height > 0) return bitmap;
    bitmap.close();
  } catch {
    // the page's own decoder says why
  }
  return null;
}

// Whether this engine can do the jobs here as the page would.
async function probe() {
  const bytes = Uint8Array.from(atob(TAGGED_JPEG), (c) => c.charCodeAt(0));
  const bitmap = await decoded(new Blob([bytes], { type: "image/jpeg" }));
  const upright = bitmap?.width === 2 && bitmap?.height === 4;
  bitmap?.close();
  // An OffscreenCanvas encodes only once it has a context.
  canvas.getContext("2d");
  const encoded = await encode(canvas);
  return { ready: upright && encoded.type === "image/jpeg" };
}

async function prepare(file) {
  let bytes = new Uint8Array(await file.arrayBuffer());
  const whole = isWhole(bytes, imageKind(bytes));
  bytes = null;
  if (!whole) return { reason: "damaged" };
  const bitmap = await decoded(file);
  if (!bitmap) return { retry: true };
  try {
    return { photo: await smallCopy(bitmap, bitmap.width, bitmap.height, { canvas, thumbnail, encode }) };
  } finally {
    bitmap.close();
  }
}

async function turn(jpeg, angle) {
  const bitmap = await decoded(jpeg);
  if (!bitmap) return { retry: true };
  try {
    return { jpeg: await encode(drawPhoto(canvas, bitmap, bitmap.width, bitmap.height, angle)) };
  } finally {
    bitmap.close();
  }
}

const JOBS = {
  probe: () => probe(),
  prepare: ({ file }) => prepare(file),
  turn: ({ jpeg, angle }) => turn(jpeg, angle),
};

self.addEventListener("message", async ({ data }) => {
  let answer;
  try {
    answer = await JOBS[data.job](data);
  } catch {
    answer = { retry: true };
  } finally {
    release();
  }
  self.postMessage({ id: data.id, ...answer });
});
