// The PDF side's DOM-free rules for the size of each page image: the
// resolutions on offer and the scale each gives a page, kept within what a
// canvas, and the memory of a long export, can hold.

// The longer side of a page image at screen size, in pixels.
const SCREEN_LONG_SIDE = 2000;
const POINTS_PER_INCH = 72;
// A page image holds about this many pixels at most (100 MB of canvas, A2 at
// 250 ppp): a poster at 300 ppp would pass the engines' canvas limits, and a
// few copies of it in flight would pass any sensible memory budget.
const MAX_PAGE_PIXELS = 25_000_000;
// No side longer than this, whatever the area: the smallest limit among the engines.
const MAX_PAGE_SIDE = 16384;

// The <select> values: "screen" (the longer side at SCREEN_LONG_SIDE) or pixels per inch.
const RESOLUTIONS = Object.freeze({ screen: null, 150: 150, 300: 300 });

// Scale at which a page of `width` × `height` points (its view at scale 1,
// turned as shown) is drawn for `resolution`, a key of RESOLUTIONS (any
// other reads as "screen"); `reduced` when the limits brought it below the
// resolution asked for.
function exportScale(width, height, resolution) {
  const perInch = RESOLUTIONS[resolution] ?? null;
  const asked = perInch === null ? SCREEN_LONG_SIDE / Math.max(width, height) : perInch / POINTS_PER_INCH;
  const limit = Math.min(MAX_PAGE_SIDE / Math.max(width, height), Math.sqrt(MAX_PAGE_PIXELS / (width * height)));
  return asked > limit ? { scale: limit, reduced: true } : { scale: asked, reduced: false };
}

export { MAX_PAGE_PIXELS, RESOLUTIONS, SCREEN_LONG_SIDE, exportScale };
