// The picture handed to the OCR engine: the canvas's luminance at its own
// size, as a binary greymap (PGM). The engine reads a greymap as it is; a
// canvas it would encode as PNG in the page and decode again in its worker,
// only to turn it grey itself.

// The engine's own weights for turning colour grey (red 0.3, green 0.5,
// blue 0.2), in 256ths, so the recognition sees the pixels it saw before.
const RED = 77;
const GREEN = 128;
const BLUE = 51;

// `rgba`: width × height pixels of four bytes, as ImageData holds them.
export function greymap(rgba, width, height) {
  const header = new TextEncoder().encode(`P5\n${width} ${height}\n255\n`);
  const bytes = new Uint8Array(header.length + width * height);
  bytes.set(header);
  for (let from = 0, to = header.length; to < bytes.length; from += 4, to += 1) {
    bytes[to] = (rgba[from] * RED + rgba[from + 1] * GREEN + rgba[from + 2] * BLUE + 128) >> 8;
  }
  return bytes;
}

// A drawn 2D canvas as the engine's picture.
export function enginePicture(canvas) {
  const { width, height } = canvas;
  return greymap(canvas.getContext("2d").getImageData(0, 0, width, height).data, width, height);
}
