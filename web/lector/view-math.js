// Sizes and numbers of the page view, kept free of the DOM so Node can test them.

const MIN_SCALE = 0.1;
const MAX_FIT_SCALE = 2;
const MAX_ZOOM = 5;
const MAX_DENSITY = 2;
const MAX_CANVAS_SIDE = 4096;
// Room the fitted page leaves inside the sheet's padding.
const FIT_MARGIN = 42;

function clamp(value, low, high) {
  return Math.min(Math.max(value, low), high);
}

// Scale at which a page of naturalWidth points fills a sheet whose inner width
// (content plus padding) is innerWidth CSS pixels.
function fitScale(innerWidth, naturalWidth) {
  return clamp((innerWidth - FIT_MARGIN) / naturalWidth, MIN_SCALE, MAX_FIT_SCALE);
}

function clampZoom(scale) {
  return clamp(scale, MIN_SCALE, MAX_ZOOM);
}

// Device pixels per CSS pixel for a page shown at visibleWidth × visibleHeight
// CSS pixels: sharp on dense screens, but never past 2 nor a 4096 px side.
function pixelDensity(devicePixelRatio, visibleWidth, visibleHeight) {
  const ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
  return Math.min(ratio, MAX_DENSITY, MAX_CANVAS_SIDE / Math.max(visibleWidth, visibleHeight));
}

// Whole canvas pixels for a raster viewport. The tiny tolerance keeps a product
// such as 4000 × (4096 ÷ 4000) that lands a hair under 4096 from losing a pixel.
function rasterSize(width, height) {
  const whole = (length) => Math.max(1, Math.floor(length + 1e-6));
  return { width: whole(width), height: whole(height) };
}

function clampPage(number, pageCount) {
  return clamp(number, 1, pageCount);
}

// The page asked for in the page field: its value rounded, or the current page
// when that gives 0 or no number at all.
function pageFromField(value, currentPage) {
  const asked = Math.round(Number(value));
  if (!Number.isFinite(asked) || asked === 0) return currentPage;
  return asked;
}

// The page a field's text names when the document has page labels: a label
// (as written, else regardless of case) before a number.
function pageFromLabel(value, currentPage, labels) {
  const text = String(value).trim();
  if (labels && text !== "") {
    const exact = labels.indexOf(text);
    if (exact >= 0) return exact + 1;
    const lower = text.toLocaleLowerCase("es");
    const loose = labels.findIndex((label) => label.toLocaleLowerCase("es") === lower);
    if (loose >= 0) return loose + 1;
  }
  return pageFromField(text, currentPage);
}

// What the toolbar shows beside the page number: the page's label where it
// says something the number does not.
function labelBeside(labels, pageNumber) {
  const label = labels?.[pageNumber - 1];
  return label && label !== String(pageNumber) ? label : "";
}

export { clampPage, clampZoom, fitScale, labelBeside, pageFromField, pageFromLabel, pixelDensity, rasterSize };
