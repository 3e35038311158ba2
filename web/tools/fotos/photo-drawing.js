// How a photo is drawn for its page, the same in the page and in its
// workers: `canvas` is a canvas element or an OffscreenCanvas.

import { photoCanvas, thumbnailSize } from "./pdf-utils.js";

// Draws `source` (`width` × `height`) with its longer side at the PDF's
// size, turned clockwise by `angle`, on white (a transparent photo's
// background prints white).
function drawPhoto(canvas, source, width, height, angle) {
  const { drawn, canvas: size } = photoCanvas(width, height, angle);
  // Setting the size also clears the canvas and its drawing state.
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  context.fillStyle = "#fff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.imageSmoothingQuality = "high";
  context.translate(canvas.width / 2, canvas.height / 2);
  context.rotate((angle * Math.PI) / 180);
  context.drawImage(source, -drawn.width / 2, -drawn.height / 2, drawn.width, drawn.height);
  return canvas;
}

// The photo at its page size (`canvas`) and its thumbnail (`thumbnail`), each
// encoded by `encode(canvas)` as a JPEG blob.
async function smallCopy(source, width, height, { canvas, thumbnail, encode }) {
  drawPhoto(canvas, source, width, height, 0);
  const size = thumbnailSize(canvas.width, canvas.height);
  thumbnail.width = size.width;
  thumbnail.height = size.height;
  const context = thumbnail.getContext("2d");
  context.imageSmoothingQuality = "high";
  context.drawImage(canvas, 0, 0, size.width, size.height);
  const [jpeg, small] = await Promise.all([encode(canvas), encode(thumbnail)]);
  return { jpeg, thumbnail: small, width: canvas.width, height: canvas.height };
}

export { drawPhoto, smallCopy };
