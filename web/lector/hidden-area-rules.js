// The DOM-free rules of the hidden-area copies: the marks of one document,
// their pixels on a page image, and the copy rebuilt from page images only.

import { baseName } from "./reader-rules.js";

// Smallest side of an area, as a fraction of the page (0.4 %).
const MIN_AREA_SIDE = 0.004;
const COPY_PAGE_LIMIT = 30;
// Pixel limit handed to the off-screen page rendering for a rebuilt page.
const COPY_PIXEL_LIMIT = 1700;
const COPY_JPEG_QUALITY = 0.91;
const CORNER_MARK_PIXELS = 8;
const COPY_SUFFIX = "-datos-ocultos.pdf";
// Products such as (0.1 + 0.2) × 1000 land a hair past a whole pixel; an edge
// that close counts as lying on it, so an area covers the same pixels at
// every size.
const EDGE_TOLERANCE = 1e-6;

const TEXT = {
  oppositeCorner: "Toca la esquina contraria.",
  tooClose: "Separa las dos esquinas.",
  marked: "Zona marcada.",
  markingOn: "Toca dos esquinas sobre el documento.",
  undone: "Última zona retirada.",
  noAreas: "Marca al menos una zona.",
  tooManyPages: "Para ocultar datos en más de 30 páginas, divide primero el PDF.",
  copyReady: "Copia preparada. Revisa que estén cubiertas todas las zonas.",
};

const clampFraction = (value) => Math.min(1, Math.max(0, value));

// Marks of one document: `masks` (page number → areas in marking order, no
// entry for a page without areas), the pending `corner` and `marking`.
function createMarks() {
  const masks = new Map();
  let corner = null;
  let marking = false;

  return {
    get masks() {
      return masks;
    },
    get corner() {
      return corner;
    },
    get marking() {
      return marking;
    },
    reset() {
      masks.clear();
      corner = null;
      marking = false;
    },
    // Returns whether marking is on now; every switch drops the pending corner.
    toggle() {
      marking = !marking;
      corner = null;
      return marking;
    },
    // A tap at page fractions (x, y) of page `page`. Returns "ignored" (marking
    // off or no usable position), "corner" (it became the pending corner),
    // "tooClose" (the corner stays) or "marked" (an area was appended).
    tap(page, x, y) {
      if (!marking || !Number.isFinite(x) || !Number.isFinite(y)) return "ignored";
      const point = { page, x: clampFraction(x), y: clampFraction(y) };
      if (corner === null || corner.page !== page) {
        corner = point;
        return "corner";
      }
      const w = Math.abs(point.x - corner.x);
      const h = Math.abs(point.y - corner.y);
      if (w < MIN_AREA_SIDE || h < MIN_AREA_SIDE) return "tooClose";
      const area = { x: Math.min(point.x, corner.x), y: Math.min(point.y, corner.y), w, h };
      if (!masks.has(page)) masks.set(page, []);
      masks.get(page).push(area);
      corner = null;
      return "marked";
    },
    // Removes the last area of `page`; false when the page had none.
    undo(page) {
      const areas = masks.get(page);
      if (!areas) return false;
      areas.pop();
      if (areas.length === 0) masks.delete(page);
      return true;
    },
    areasOn(page) {
      return masks.get(page) ?? [];
    },
  };
}

// Status text after a tap, by its outcome; null leaves the line as it is.
function tapStatus(outcome) {
  return { corner: TEXT.oppositeCorner, tooClose: TEXT.tooClose, marked: TEXT.marked }[outcome] ?? null;
}

// Pointer events come in whole CSS pixels, so a tap never lands beyond the
// last pixel: one this close to an edge counts as on it, or a page could
// never be covered up to its right and bottom edges.
const EDGE_SNAP_PIXELS = 2;

function snappedFraction(offset, length) {
  if (offset < EDGE_SNAP_PIXELS) return 0;
  if (offset > length - EDGE_SNAP_PIXELS) return 1;
  return offset / length;
}

// Page fractions of a pointer at (clientX, clientY) over an element whose
// displayed box is `box` (left, top, width, height, CSS pixels); null
// without a box.
function fractionIn(box, clientX, clientY) {
  if (!(box.width > 0 && box.height > 0)) return null;
  return {
    x: snappedFraction(clientX - box.left, box.width),
    y: snappedFraction(clientY - box.top, box.height),
  };
}

// Whole-pixel rectangle covering `area` on an image of width × height pixels:
// edges rounded outwards, so pixels only partly inside are covered too.
function areaPixels(area, width, height) {
  const left = Math.max(0, Math.floor(area.x * width + EDGE_TOLERANCE));
  const top = Math.max(0, Math.floor(area.y * height + EDGE_TOLERANCE));
  const right = Math.min(width, Math.ceil((area.x + area.w) * width - EDGE_TOLERANCE));
  const bottom = Math.min(height, Math.ceil((area.y + area.h) * height - EDGE_TOLERANCE));
  return { x: left, y: top, w: Math.max(0, right - left), h: Math.max(0, bottom - top) };
}

// The 8 × 8 pixel square centred on a pending corner.
function cornerSquare(corner, width, height) {
  const half = CORNER_MARK_PIXELS / 2;
  return {
    x: Math.round(corner.x * width) - half,
    y: Math.round(corner.y * height) - half,
    w: CORNER_MARK_PIXELS,
    h: CORNER_MARK_PIXELS,
  };
}

function hiddenCopyName(name) {
  return `${baseName(name)}${COPY_SUFFIX}`;
}

// The refusal that stops a copy before any page is drawn, or null.
function copyRefusal(masks, pageCount) {
  if (masks.size === 0) return TEXT.noAreas;
  if (pageCount > COPY_PAGE_LIMIT) return TEXT.tooManyPages;
  return null;
}

function progressText(number, count) {
  return `Reconstruyendo página ${number} de ${count}…`;
}

// pdf-lib gives every page empty /Annots, /Font and /ExtGState entries. Without
// them a copy names nothing but its pages and images, so a plain search of its
// objects for annotations or fonts finds none.
function dropEmptyEntries(PDFName, pageNode) {
  pageNode.delete(PDFName.of("Annots"));
  const resources = pageNode.Resources();
  resources.delete(PDFName.of("Font"));
  resources.delete(PDFName.of("ExtGState"));
}

// Rebuilds a document of `pageCount` pages from page images only. pageImage(n)
// resolves with { jpeg (data URL or bytes), width, height (points, as shown) }
// and is asked for one page at a time, so one image is held besides the PDF.
// Resolves with the PDF's bytes; rejects with the signal's reason as soon as
// the document is replaced, so nothing of it reaches the next one.
async function rebuildFromImages({ PDFLib, pageCount, pageImage, say, signal }) {
  // Without this pdf-lib writes its own producer, creator and dates. The copy
  // keeps no document information at all: no dictionary, no XMP, no /ID.
  const pdf = await PDFLib.PDFDocument.create({ updateMetadata: false });
  for (let number = 1; number <= pageCount; number += 1) {
    signal.throwIfAborted();
    say(progressText(number, pageCount));
    const { jpeg, width, height } = await pageImage(number);
    signal.throwIfAborted();
    const image = await pdf.embedJpg(jpeg);
    const page = pdf.addPage([width, height]);
    page.drawImage(image, { x: 0, y: 0, width, height });
    dropEmptyEntries(PDFLib.PDFName, page.node);
  }
  const bytes = await pdf.save();
  signal.throwIfAborted();
  return bytes;
}

export {
  COPY_JPEG_QUALITY,
  COPY_PIXEL_LIMIT,
  TEXT,
  areaPixels,
  copyRefusal,
  cornerSquare,
  createMarks,
  fractionIn,
  hiddenCopyName,
  rebuildFromImages,
  tapStatus,
};
