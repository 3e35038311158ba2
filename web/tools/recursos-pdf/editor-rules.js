// The DOM-free rules of the page organiser and the PDF compressor: output
// names, sizes as text, quality presets, raster and thumbnail scales, page
// turns, the list edits and the compressor's size report.

import { withoutHiddenMarks } from "../../comun/file-names.js";

const TEXT = {
  withinLimit: " · Dentro del límite.",
  overLimit: " · Supera el límite seleccionado.",
  textLost: " · Texto no seleccionable",
  notSmaller: (source) => `El PDF original (${source}) ya pesa menos.`,
  advice: {
    lowerPreset: " Prueba una calidad inferior si necesitas reducirlo.",
    keepText: " Prueba «Conservar texto».",
  },
};

// Resolution in pixels per inch and JPEG quality of each compression preset.
const PRESETS = Object.freeze({
  clara: Object.freeze({ resolution: 150, quality: 0.82 }),
  media: Object.freeze({ resolution: 120, quality: 0.68 }),
  intensa: Object.freeze({ resolution: 96, quality: 0.52 }),
});
const DEFAULT_PRESET = "media";
const LOWEST_PRESET = "intensa";
const POINTS_PER_INCH = 72;
const MAX_IMAGE_SIDE = 3000;
const THUMBNAIL_SIDE = 104;

// The source's name without one final ".pdf" (any case), a hyphen, the
// suffix and ".pdf": Contrato.PDF → Contrato-ordenado.pdf.
function outputName(sourceName, suffix) {
  return `${withoutHiddenMarks(sourceName).replace(/\.pdf$/i, "")}-${suffix}.pdf`;
}

// Decimal megabytes with two decimals from 1 000 000 bytes, else whole
// kilobytes rounded up.
function formatSize(bytes) {
  if (bytes >= 1000000) return `${(bytes / 1000000).toFixed(2)} MB`;
  return `${Math.ceil(bytes / 1000)} KB`;
}

// The preset named by a select's value; an unknown value is the default.
function presetOf(value) {
  return PRESETS[value] ?? PRESETS[DEFAULT_PRESET];
}

// Byte limit chosen in the limit select; null for "Sin límite" or anything
// that is not a positive whole number.
function limitOf(value) {
  if (!/^\d+$/.test(value ?? "")) return null;
  const limit = Number(value);
  return limit > 0 ? limit : null;
}

// Scale at which a page shown width × height points becomes the preset's
// resolution, its longer side never above 3000 pixels.
function rasterScale(width, height, resolution) {
  return Math.min(resolution / POINTS_PER_INCH, MAX_IMAGE_SIDE / Math.max(width, height));
}

// Scale that makes a thumbnail's longer side 104 pixels.
function thumbnailScale(width, height) {
  return THUMBNAIL_SIDE / Math.max(width, height);
}

// A rotation in degrees brought into 0 to 359: −90 → 270.
function normalAngle(degrees) {
  const rest = degrees % 360;
  return rest < 0 ? rest + 360 : rest;
}

// The output rotation after one more clockwise quarter turn.
function turned(angle) {
  return (angle + 90) % 360;
}

// The CSS turn of a thumbnail drawn with the source rotation already applied.
function addedTurn({ angle, startAngle }) {
  return (angle - startAngle + 360) % 360;
}

// The four page buttons of output position `position` (from 1) in a list of
// `count`: which of them cannot act.
function buttonsDisabled(position, count) {
  return { earlier: position === 1, later: position === count, turn: false, remove: count === 1 };
}

// The list with the entry at `from` (from 0) moved by `offset` places;
// the same list when the move would leave it.
function moved(list, from, offset) {
  const to = from + offset;
  if (from < 0 || from >= list.length || to < 0 || to >= list.length) return list;
  const copy = list.slice();
  const [entry] = copy.splice(from, 1);
  copy.splice(to, 0, entry);
  return copy;
}

// The list without the entry at `at` (from 0); the only entry stays.
function removed(list, at) {
  if (list.length <= 1 || at < 0 || at >= list.length) return list;
  return list.filter((_, index) => index !== at);
}

// What might help when a copy does not come out smaller: "keepText" for a
// document with text turned into pictures, else a lower preset unless the
// preset is already the lowest or, keeping text, there are no images to
// reduce; null when nothing would.
function adviceFor({ method, preset, hasText, images = 0 }) {
  if (method === "imagenes" && hasText) return "keepText";
  if (preset === LOWEST_PRESET || (method === "texto" && images === 0)) return null;
  return "lowerPreset";
}

// The compressor's report on a copy of `resultSize` bytes made from a source
// of `sourceSize` bytes, with an optional limit in bytes: whether the copy is
// offered, and the status text. `advice` (see adviceFor) goes with a copy
// that is not smaller; `textLost` marks a copy whose text became pictures.
function sizeReport(sourceSize, resultSize, limit, { advice = "lowerPreset", textLost = false } = {}) {
  if (resultSize >= sourceSize) {
    return { offered: false, text: TEXT.notSmaller(formatSize(sourceSize)) + (TEXT.advice[advice] ?? "") };
  }
  let text = `${formatSize(sourceSize)} → ${formatSize(resultSize)}`;
  if (limit !== null) text += resultSize <= limit ? TEXT.withinLimit : TEXT.overLimit;
  if (textLost) text += TEXT.textLost;
  return { offered: true, text };
}

export {
  PRESETS,
  addedTurn,
  adviceFor,
  buttonsDisabled,
  formatSize,
  limitOf,
  moved,
  normalAngle,
  outputName,
  presetOf,
  rasterScale,
  removed,
  sizeReport,
  thumbnailScale,
  turned,
};
