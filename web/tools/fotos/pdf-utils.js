// The page's DOM-free rules: which pages a typed list names, the names of
// output files, how a picture fits into a box, and how a photo is laid out
// on an A4 page.

const TEXT = {
  badPages: (count) => `Indica páginas válidas del 1 al ${count}.`,
};

// One piece of a page list: a number, or two joined by a hyphen with optional
// white space around it. Digits are ASCII only.
const PIECE = /^([0-9]+)(?:\s*-\s*([0-9]+))?$/;
const EXTENSION = /\.(?:pdf|jpe?g|png|zip)$/i;
// Characters that a file name cannot hold on at least one desktop system.
const UNSAFE_IN_NAME = /[<>:"/\\|?*\u0000-\u001F]/g;
const TRAILING_DOTS_AND_SPACES = /[. ]+$/;
// A4 portrait in points, and the box within its 20-point margins.
const A4 = Object.freeze({ width: 595.28, height: 841.89 });
const PLACEMENT = Object.freeze({ width: 555.28, height: 801.89 });
// The longer side, in pixels, of each photo as the PDF holds it.
const PHOTO_LONG_SIDE = 2200;
// The longer side of a photo's thumbnail in the list: twice its 70 CSS
// pixels, sharp on a dense screen.
const THUMBNAIL_LONG_SIDE = 140;
// JPEG quality of every image the page encodes; PNG ignores it.
const JPEG_QUALITY = 0.92;

// Page numbers (from 1, ascending, each once) named by `text` in a document
// of `count` pages: "1, 3-5"; an empty text names them all. Throws an error
// naming the valid range when any piece is not a page or range of pages.
function selectedPages(text, count) {
  const written = String(text ?? "");
  if (written.trim() === "") return Array.from({ length: count }, (_, index) => index + 1);
  const chosen = new Uint8Array(count + 1);
  for (const piece of written.split(",")) {
    const match = PIECE.exec(piece.trim());
    const first = match ? Number(match[1]) : NaN;
    const last = match ? Number(match[2] ?? match[1]) : NaN;
    if (!(first >= 1 && last >= first && last <= count)) throw new Error(TEXT.badPages(count));
    chosen.fill(1, first, last + 1);
  }
  const pages = [];
  for (let number = 1; number <= count; number += 1) if (chosen[number]) pages.push(number);
  return pages;
}

// The name an output file starts with: `text` without one known extension,
// with the characters a file system refuses replaced, or `fallback` when
// nothing is left.
function fileBase(text, fallback) {
  const base = String(text ?? "")
    .trim()
    .replace(EXTENSION, "")
    .replace(UNSAFE_IN_NAME, "_")
    .replace(TRAILING_DOTS_AND_SPACES, "");
  return base === "" ? fallback : base;
}

// Width and height of a `width` × `height` picture scaled, up or down, to the
// largest size that fits `maxWidth` × `maxHeight`; unrounded.
function fit(width, height, maxWidth, maxHeight) {
  const scale = Math.min(maxWidth / width, maxHeight / height);
  return { width: width * scale, height: height * scale };
}

// Page image file name: page numbers below 10 get a leading zero, so that
// the names of a short document sort in page order.
function imageFileName(base, number, format) {
  return `${base}_pagina_${String(number).padStart(2, "0")}.${format}`;
}

// A `width` × `height` photo drawn with its longer side at 2200 pixels, in
// whole pixels and at least one each way (`drawn`), and the canvas that holds
// it turned clockwise by `angle`, a multiple of 90 degrees (`canvas`).
function photoCanvas(width, height, angle) {
  const sized = fit(width, height, PHOTO_LONG_SIDE, PHOTO_LONG_SIDE);
  const drawn = { width: Math.max(1, Math.round(sized.width)), height: Math.max(1, Math.round(sized.height)) };
  const across = angle === 90 || angle === 270;
  return { drawn, canvas: across ? { width: drawn.height, height: drawn.width } : { ...drawn } };
}

// A thumbnail of a `width` × `height` photo, in whole pixels.
function thumbnailSize(width, height) {
  const sized = fit(width, height, THUMBNAIL_LONG_SIDE, THUMBNAIL_LONG_SIDE);
  return { width: Math.max(1, Math.round(sized.width)), height: Math.max(1, Math.round(sized.height)) };
}

// Where an image of `width` × `height` goes on an A4 page, in points from its
// lower-left corner: as large as fits within the margins, centred.
function placeOnA4(width, height) {
  const placed = fit(width, height, PLACEMENT.width, PLACEMENT.height);
  return {
    x: (A4.width - placed.width) / 2,
    y: (A4.height - placed.height) / 2,
    width: placed.width,
    height: placed.height,
  };
}

export { A4, JPEG_QUALITY, fileBase, fit, imageFileName, photoCanvas, placeOnA4, selectedPages, thumbnailSize };
