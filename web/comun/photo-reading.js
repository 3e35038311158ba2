// A chosen file made a photo the page can work on, or the reason it cannot:
// read whole, decoded, and drawn into a canvas whose pixels the page may read
// back (an SVG drawing with HTML inside taints the canvas, and every later
// read or export of it would fail). Both photo pages use it.

import { imageKind, isWhole, undecodedReason } from "./photo-check.js";

const isSvg = (file) => file.type === "image/svg+xml" || /\.svgz?$/i.test(file.name ?? "");

function readableWhenDrawn(image) {
  const canvas = document.createElement("canvas");
  canvas.width = 1;
  canvas.height = 1;
  const context = canvas.getContext("2d");
  try {
    context.drawImage(image, 0, 0, 1, 1);
    context.getImageData(0, 0, 1, 1);
    return true;
  } catch {
    return false;
  }
}

// Resolves { image, url } (an object URL the caller revokes when done with
// the image) or { reason }: "damaged", "notImage", "unsupported", "vector"
// or "unreadable", the reasons photo-check.js words.
async function readPhoto(file) {
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    return { reason: "unreadable" };
  }
  const kind = imageKind(bytes);
  if (!isWhole(bytes, kind)) return { reason: "damaged" };
  bytes = null;
  const url = URL.createObjectURL(file);
  const image = new Image();
  image.src = url;
  let reason = null;
  try {
    await image.decode();
    // An image without a size of its own could not be laid out on a page.
    if (!(image.naturalWidth > 0 && image.naturalHeight > 0)) reason = isSvg(file) ? "vector" : "damaged";
    else if (!readableWhenDrawn(image)) reason = isSvg(file) ? "vector" : "unreadable";
  } catch {
    reason = undecodedReason(kind);
  }
  if (reason === null) return { image, url };
  URL.revokeObjectURL(url);
  return { reason };
}

export { readPhoto };
