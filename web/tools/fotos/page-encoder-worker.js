// Encodes the page pictures it is sent as JPG or PNG files, with the CRC-32
// the archive needs, so that the page can draw the next page meanwhile. It
// says first whether this engine can encode in a worker at all. The bytes
// go back, not the engine's blob: the page gathers them into larger blobs.

import { crc32 } from "./zip-writer.js";

function canEncode() {
  try {
    return typeof OffscreenCanvas.prototype.convertToBlob === "function" && new OffscreenCanvas(1, 1).getContext("2d") !== null;
  } catch {
    return false;
  }
}

const able = canEncode();
// One canvas for every picture, resized to each; emptied after each one so
// that an idle worker holds no pixels.
const canvas = able ? new OffscreenCanvas(1, 1) : null;

async function encode({ bitmap, type, quality }) {
  try {
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    canvas.getContext("2d", { alpha: false }).drawImage(bitmap, 0, 0);
  } finally {
    bitmap.close();
  }
  try {
    const bytes = new Uint8Array(await (await canvas.convertToBlob({ type, quality })).arrayBuffer());
    return { bytes, crc: crc32(bytes) };
  } finally {
    canvas.width = 1;
    canvas.height = 1;
  }
}

self.addEventListener("message", async ({ data }) => {
  try {
    const { bytes, crc } = await encode(data);
    self.postMessage({ id: data.id, bytes, crc }, [bytes.buffer]);
  } catch {
    self.postMessage({ id: data.id, failed: true });
  }
});
self.postMessage({ able });
