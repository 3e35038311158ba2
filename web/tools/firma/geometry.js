// Where elements sit: view units of the displayed page (origin top-left, y
// down, the page's rotation and user unit applied), the rules that keep an
// element inside its page, and the conversion into the page's PDF user space.
// No DOM: text widths come in through a `measure(text, size)` function.

const TEXT = {
  tooBig: "El elemento es demasiado grande para esta página.",
  tooLong: "El texto es demasiado largo para esta página. Divídelo en partes.",
  tooClose: "Separa un poco más las dos esquinas.",
  noSignature: "Dibuja tu firma antes de colocarla.",
};

// The signature pad's bitmap in pad pixels, whatever the screen's density.
const PAD_WIDTH = 640;
const PAD_HEIGHT = 220;
const CROP_MARGIN = 6;
const MIN_INK_DIAGONAL = 12;
const SIGNATURE_MAX_HEIGHT = 80;
const MIN_HIGHLIGHT_SIDE = 3;
// Room kept right of a text so the PDF's slightly wider Helvetica still fits.
const TEXT_RIGHT_ROOM = 3;
const DESCENT = 0.3;
const CURSOR_STEP = 10;
const CURSOR_FINE_STEP = 1;

// A step the page refuses, its message the Spanish text to show; any other
// error is a fault, never shown as it is.
class Refusal extends Error {
  name = "Refusal";
}

const clamp = (value, low, high) => Math.min(Math.max(value, low), high);

// A record with `highlight` is a highlight, else one with `image` a signature,
// else text (a date is text too).
function markKind(mark) {
  if (mark.highlight) return "highlight";
  if (mark.image) return "signature";
  return "text";
}

// The element's box: text runs from its baseline `ascent` up and 0.3 × size
// down; the other kinds have their own box and no ascent.
function dimensions(mark, measure) {
  if (markKind(mark) !== "text") return { width: mark.width, height: mark.height, ascent: 0 };
  return { width: measure(mark.text, mark.size), height: (1 + DESCENT) * mark.size, ascent: mark.size };
}

// A new record of `mark` moved as little as needed to lie inside a W × H page.
function constrain(mark, W, H, measure) {
  const { width, height, ascent } = dimensions(mark, measure);
  if (width > W || height > H) throw new Refusal(TEXT.tooBig);
  return { ...mark, x: clamp(mark.x, 0, W - width), y: clamp(mark.y, ascent, H - height + ascent) };
}

// Baseline start of a new text of `textWidth` at the chosen point.
function textPlacement(point, textWidth, size, W, H) {
  if (textWidth > W) throw new Refusal(TEXT.tooLong);
  return {
    x: Math.min(point.x, Math.max(0, W - textWidth - TEXT_RIGHT_ROOM)),
    y: Math.max(size, Math.min(point.y, H - DESCENT * size)),
  };
}

// The box of a signature cropped to `cropWidth` × `cropHeight` pad pixels,
// at most `maxWidth` wide and 80 high, its top-left corner at the point and
// pushed inside the page; a small drawing is enlarged.
function signaturePlacement(point, cropWidth, cropHeight, maxWidth, W, H) {
  const scale = Math.min(maxWidth / cropWidth, SIGNATURE_MAX_HEIGHT / cropHeight);
  const width = cropWidth * scale;
  const height = cropHeight * scale;
  return { x: Math.min(point.x, Math.max(0, W - width)), y: Math.min(point.y, Math.max(0, H - height)), width, height };
}

// The highlight spanned by two opposite corners.
function highlightBetween(corner, point) {
  const width = Math.abs(point.x - corner.x);
  const height = Math.abs(point.y - corner.y);
  if (width < MIN_HIGHLIGHT_SIDE || height < MIN_HIGHLIGHT_SIDE) throw new Refusal(TEXT.tooClose);
  return { x: Math.min(corner.x, point.x), y: Math.min(corner.y, point.y), width, height, highlight: true };
}

// Ink box grown by a point of the drawing.
function growInk(ink, point) {
  if (!ink) return { left: point.x, top: point.y, right: point.x, bottom: point.y };
  return {
    left: Math.min(ink.left, point.x),
    top: Math.min(ink.top, point.y),
    right: Math.max(ink.right, point.x),
    bottom: Math.max(ink.bottom, point.y),
  };
}

// The part of the pad to copy for a placed signature, in pad pixels: the ink
// with a margin, inside the pad. A dot or a scratch is not a signature.
function signatureCrop(ink) {
  if (!ink || Math.hypot(ink.right - ink.left, ink.bottom - ink.top) < MIN_INK_DIAGONAL) {
    throw new Refusal(TEXT.noSignature);
  }
  const left = Math.max(0, Math.floor(ink.left) - CROP_MARGIN);
  const top = Math.max(0, Math.floor(ink.top) - CROP_MARGIN);
  return {
    left,
    top,
    width: Math.min(PAD_WIDTH, Math.ceil(ink.right) + CROP_MARGIN) - left,
    height: Math.min(PAD_HEIGHT, Math.ceil(ink.bottom) + CROP_MARGIN) - top,
  };
}

// A pointer position over an element whose displayed box is `box` (client
// coordinates), as a point of a `width` × `height` space inside that box.
function pointInBox(clientX, clientY, box, width, height) {
  return {
    x: clamp(((clientX - box.left) * width) / box.width, 0, width),
    y: clamp(((clientY - box.top) * height) / box.height, 0, height),
  };
}

const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

// The keyboard cursor after an arrow key; the first key starts it at the
// page's centre and moves it from there.
function movedCursor(cursor, key, fine, W, H) {
  const start = cursor ?? { x: W / 2, y: H / 2 };
  const [dx, dy] = ARROWS[key] ?? [0, 0];
  const step = fine ? CURSOR_FINE_STEP : CURSOR_STEP;
  return { x: clamp(start.x + dx * step, 0, W), y: clamp(start.y + dy * step, 0, H) };
}

// A point in view units as a point of the page's user space, with the angle
// (degrees, counter-clockwise) of the displayed x axis there and the user-space
// length of one view unit. The view maps user space by a quarter turn, a flip
// of y, the user-unit factor and the visible box's offset; its inverse gives
// all four.
function pdfPlacement(viewport, x, y) {
  const [ax, ay] = viewport.convertToPdfPoint(x, y);
  const [bx, by] = viewport.convertToPdfPoint(x + 1, y);
  const dx = bx - ax;
  const dy = by - ay;
  return { x: ax, y: ay, angle: (Math.atan2(dy, dx) * 180) / Math.PI, unit: Math.hypot(dx, dy) };
}

export {
  ARROWS,
  PAD_HEIGHT,
  PAD_WIDTH,
  Refusal,
  TEXT,
  constrain,
  dimensions,
  growInk,
  highlightBetween,
  markKind,
  movedCursor,
  pdfPlacement,
  pointInBox,
  signatureCrop,
  signaturePlacement,
  textPlacement,
};
