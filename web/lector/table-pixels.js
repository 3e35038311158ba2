// The pixels that the table mode hands to the line detection, kept free of
// the DOM so Node can test them.
//
// A thin rule drawn at an arbitrary position is smoothed over two pixel
// columns; a mid-grey rule then leaves no pixel dark enough, although the
// user sees a dark line. The table area is therefore drawn `factor` times
// finer, where the rule covers whole pixels, and each block of factor ×
// factor fine pixels becomes its darkest pixel: the picture keeps its size
// and positions, and a rule keeps its colour.

// Fine pixels drawn at most for one detection (about 48 MB of RGBA).
const FINE_PIXEL_LIMIT = 12_000_000;
const MAX_FACTOR = 4;

// The finest whole factor for a crop of width × height pixels.
function fineFactor(width, height) {
  const area = Math.max(1, width) * Math.max(1, height);
  return Math.max(1, Math.min(MAX_FACTOR, Math.floor(Math.sqrt(FINE_PIXEL_LIMIT / area))));
}

// RGBA pixels of (width ÷ factor) × (height ÷ factor), each the fine pixel
// of its block whose largest channel is the smallest; alpha is opaque.
function darkestPooled(fine, width, height, factor) {
  const outWidth = Math.floor(width / factor);
  const outHeight = Math.floor(height / factor);
  const out = new Uint8ClampedArray(outWidth * outHeight * 4);
  for (let row = 0; row < outHeight; row++) {
    for (let column = 0; column < outWidth; column++) {
      let best = -1;
      let bestLevel = 256;
      for (let y = row * factor, yEnd = y + factor; y < yEnd; y++) {
        for (let i = (y * width + column * factor) * 4, iEnd = i + factor * 4; i < iEnd; i += 4) {
          const level = Math.max(fine[i], fine[i + 1], fine[i + 2]);
          if (level < bestLevel) {
            bestLevel = level;
            best = i;
          }
        }
      }
      const o = (row * outWidth + column) * 4;
      out[o] = fine[best];
      out[o + 1] = fine[best + 1];
      out[o + 2] = fine[best + 2];
      out[o + 3] = 255;
    }
  }
  return out;
}

export { darkestPooled, fineFactor };
