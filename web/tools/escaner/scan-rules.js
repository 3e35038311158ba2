// The scanner's rules that need no page: which photos are taken, what the
// counts and page labels say, how a corner moves by keyboard and how it is
// announced, what the PDF is called and where each sheet sits on its A4
// page. Runs in Node as it does in the page.

import { refusalText } from "../../comun/photo-check.js";

const TEXT = {
  added: " fotos añadidas · ",
  crops: " recortes automáticos.",
  corners: ["Esquina superior izquierda", "Esquina superior derecha", "Esquina inferior derecha", "Esquina inferior izquierda"],
  cornerPlace: (across, down) => `${across} % desde la izquierda, ${down} % desde arriba`,
  page: "Página ",
  of: " de ",
  preparingPage: "Preparando página ",
  defaultName: "Documento escaneado",
};

const MAX_SHEETS = 15;
const MAX_PHOTO_BYTES = 30 * 1024 * 1024;
const A4_LONG = 841.89;
const A4_SHORT = 595.28;
const PAGE_MARGIN = 10;
// A corner's step per arrow key, and with Shift, as shares of the photo.
const CORNER_STEP = 0.005;
const CORNER_LEAP = 0.05;
const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
const PERCENT = new Intl.NumberFormat("es", { maximumFractionDigits: 1 });

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

// Why a photo of `size` bytes may not join a list of `count` sheets
// ("overLimit", "tooLarge"), or null when it may.
function refusalBefore(count, size) {
  if (count >= MAX_SHEETS) return "overLimit";
  if (size > MAX_PHOTO_BYTES) return "tooLarge";
  return null;
}

// The counts, then each photo left out by name with its reason.
function addedText(added, crops, refusals = []) {
  const counts = `${added}${TEXT.added}${crops}${TEXT.crops}`;
  return refusals.length > 0 ? `${counts} ${refusalText(refusals)}` : counts;
}

// How far an arrow key moves a corner, [dx, dy] in shares of the photo; null
// for other keys.
function cornerStep(key, leap) {
  const direction = ARROWS[key];
  if (!direction) return null;
  const step = leap ? CORNER_LEAP : CORNER_STEP;
  return direction.map((sign) => sign * step);
}

// A corner's accessible name (by its index) and its place as said aloud.
const cornerName = (index) => TEXT.corners[index];
const cornerPlace = ([x, y]) => TEXT.cornerPlace(PERCENT.format(x * 100), PERCENT.format(y * 100));

// Labels count from one; `index` counts from zero.
const pageLabel = (index) => `${TEXT.page}${index + 1}`;
const pageHeading = (index, count) => `${pageLabel(index)}${TEXT.of}${count}`;
const preparingText = (index, count) => `${TEXT.preparingPage}${index + 1}${TEXT.of}${count}…`;

// What the user typed, without a typed ".pdf" and with the characters no
// file system takes replaced, or the default name when nothing is left.
function fileName(text) {
  const base = text
    .trim()
    .replace(/\.pdf$/i, "")
    .replace(/[\\/:*?"<>|]/g, "-");
  return `${base || TEXT.defaultName}.pdf`;
}

// Wider than tall: landscape A4; otherwise (squares too) portrait. The image
// fills the page up to a margin, enlarged or reduced, centred.
function placement(imageWidth, imageHeight) {
  const [pageWidth, pageHeight] = imageWidth > imageHeight ? [A4_LONG, A4_SHORT] : [A4_SHORT, A4_LONG];
  const scale = Math.min((pageWidth - 2 * PAGE_MARGIN) / imageWidth, (pageHeight - 2 * PAGE_MARGIN) / imageHeight);
  const width = imageWidth * scale;
  const height = imageHeight * scale;
  return { page: [pageWidth, pageHeight], x: (pageWidth - width) / 2, y: (pageHeight - height) / 2, width, height };
}

// Which sheet is current after the current one at `index` was removed from
// a list that now holds `count`: the one that took its place, or the last.
function afterRemoval(index, count) {
  return clamp(index, 0, Math.max(0, count - 1));
}

export {
  MAX_PHOTO_BYTES,
  MAX_SHEETS,
  addedText,
  afterRemoval,
  clamp,
  cornerName,
  cornerPlace,
  cornerStep,
  fileName,
  pageHeading,
  pageLabel,
  placement,
  preparingText,
  refusalBefore,
};
