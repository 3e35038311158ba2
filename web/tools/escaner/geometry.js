// Geometry and pixel work of the scanner on corner lists and RGBA arrays
// (canvas image-data layout): find the sheet's corners, move and turn them,
// straighten the sheet, even out its lighting. No document access, so the
// same code runs in the page and in Node.
//
// Corners are four [x, y] pairs in normalised image coordinates, in the
// order top-left, top-right, bottom-right, bottom-left.

const MIN_TURN = 0.008;      // twice the area of each corner triangle, as a share of the image
const PAPER_SHARE = 0.3;     // the brightest share of pixels taken as paper
const BORDER_RANK = 0.55;    // rank of the background level in the sorted frame
const MIN_CONTRAST = 24;     // paper and background levels closer than this: no sheet
const THRESHOLD_LOW = 105;
const THRESHOLD_HIGH = 238;
const MIN_PAPER_SHARE = 0.18;
const FRAME = 3;             // border frame width sampled for the background
const REACH = 2;             // a paper pixel needs paper this far away on four sides
const TILES = 24;
const PAPER_WHITE = 246;
const DARKEST_PAPER = 100;
const GAIN_HIGH = 1.8;
const BW_CUT = 183;
const CONTRAST = 1.13;
const MIDDLE = 127;

function full() {
  return [
    [0, 0],
    [1, 0],
    [1, 1],
    [0, 1],
  ];
}

// The corners of the picture turned a quarter clockwise: the old bottom-left
// becomes the top-left.
function turned(points) {
  const [topLeft, topRight, bottomRight, bottomLeft] = points;
  return [bottomLeft, topLeft, topRight, bottomRight].map(([x, y]) => [1 - y, x]);
}

// The index of the corner nearest to `spot` (both normalised) as measured on
// a picture of `size` pixels, or -1 when none is within `reach` pixels. Of
// corners equally near, the first.
function cornerNear(points, [x, y], [width, height], reach) {
  let nearest = -1;
  let nearestDistance = Infinity;
  points.forEach(([cornerX, cornerY], index) => {
    const distance = Math.hypot((cornerX - x) * width, (cornerY - y) * height);
    if (distance < nearestDistance) {
      nearest = index;
      nearestDistance = distance;
    }
  });
  return nearestDistance > reach ? -1 : nearest;
}

// The corners with the one at `index` moved to `spot`, or null when that
// outline would not be valid. The list given is left as it is.
function withCorner(points, index, spot) {
  const moved = points.map((point, i) => (i === index ? [...spot] : [...point]));
  return valid(moved) ? moved : null;
}

// Every three consecutive corners must turn clockwise (y down) by more than
// the minimum, which refuses crossed, folded and nearly flat outlines.
function valid(points) {
  if (!Array.isArray(points) || points.length !== 4) return false;
  for (let i = 0; i < 4; i++) {
    const [px, py] = points[i];
    const [qx, qy] = points[(i + 1) % 4];
    const [rx, ry] = points[(i + 2) % 4];
    // Written as a negated test so that NaN fails too.
    if (!((qx - px) * (ry - qy) - (qy - py) * (rx - qx) > MIN_TURN)) return false;
  }
  return true;
}

function lumaOf(data, w, h) {
  const luma = new Float64Array(w * h);
  for (let i = 0, p = 0; i < luma.length; i++, p += 4) {
    luma[i] = 0.299 * data[p] + 0.587 * data[p + 1] + 0.114 * data[p + 2];
  }
  return luma;
}

// Input: the image reduced to at most a few hundred pixels a side.
function detect(data, w, h) {
  const luma = lumaOf(data, w, h);
  const histogram = new Uint32Array(256);
  const border = [];
  for (let y = 0, i = 0; y < h; y++) {
    const inFrameRow = y < FRAME || y >= h - FRAME;
    for (let x = 0; x < w; x++, i++) {
      const level = Math.floor(luma[i] + 0.5);
      histogram[level]++;
      if (inFrameRow || x < FRAME || x >= w - FRAME) border.push(level);
    }
  }

  let paper = 0;
  for (let level = 255, sum = 0; level >= 1; level--) {
    sum += histogram[level];
    if (sum > PAPER_SHARE * w * h) {
      paper = level;
      break;
    }
  }
  border.sort((a, b) => a - b);
  const background = border[Math.floor(BORDER_RANK * border.length)];
  if (paper - background < MIN_CONTRAST) return null;
  const threshold = Math.min(THRESHOLD_HIGH, Math.max(THRESHOLD_LOW, (paper + background) / 2));

  let count = 0;
  let topLeft = Infinity;
  let topRight = -Infinity;
  let bottomRight = -Infinity;
  let bottomLeft = Infinity;
  const found = [null, null, null, null];
  const up = REACH * w;
  for (let y = REACH; y <= h - 1 - REACH; y++) {
    for (let x = REACH, i = y * w + REACH; x <= w - 1 - REACH; x++, i++) {
      if (
        luma[i] < threshold ||
        luma[i - REACH] < threshold ||
        luma[i + REACH] < threshold ||
        luma[i - up] < threshold ||
        luma[i + up] < threshold
      ) {
        continue;
      }
      count++;
      const sum = x + y;
      const difference = x - y;
      if (sum < topLeft) {
        topLeft = sum;
        found[0] = [x, y];
      }
      if (difference > topRight) {
        topRight = difference;
        found[1] = [x, y];
      }
      if (sum > bottomRight) {
        bottomRight = sum;
        found[2] = [x, y];
      }
      if (difference < bottomLeft) {
        bottomLeft = difference;
        found[3] = [x, y];
      }
    }
  }
  if (!(count > MIN_PAPER_SHARE * w * h) || found.includes(null)) return null;
  const corners = found.map(([x, y]) => [x / (w - 1), y / (h - 1)]);
  return valid(corners) ? corners : null;
}

// Pixels as one 32-bit word each where the layout allows it (little-endian,
// aligned), so that a copy is one read and one write.
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const OPAQUE = 0xff000000;

function wordsOf(bytes, pixels) {
  if (!LITTLE_ENDIAN || bytes.byteOffset % 4 !== 0 || bytes.length < pixels * 4) return null;
  return new Uint32Array(bytes.buffer, bytes.byteOffset, pixels);
}

// Projective map of the unit square onto the corners, sampled nearest
// neighbour into a rectangle as large as the longer opposite edges (capped).
function warp(input, w, h, points, cap = 1650) {
  const [ax, ay, bx, by, cx, cy, dx, dy] = points.flatMap(([x, y]) => [x * (w - 1), y * (h - 1)]);
  const width0 = Math.max(Math.hypot(bx - ax, by - ay), Math.hypot(cx - dx, cy - dy));
  const height0 = Math.max(Math.hypot(dx - ax, dy - ay), Math.hypot(cx - bx, cy - by));
  const factor = Math.min(1, cap / Math.max(width0, height0));
  const width = Math.max(2, Math.round(width0 * factor));
  const height = Math.max(2, Math.round(height0 * factor));

  const sx = ax - bx + cx - dx;
  const sy = ay - by + cy - dy;
  const m = bx - cx;
  const n = dx - cx;
  const p = by - cy;
  const q = dy - cy;
  const det = m * q - p * n;
  // A parallelogram (or a degenerate outline) has no perspective part: the
  // affine map through A, B and D.
  let g = 0;
  let j = 0;
  if (Math.abs(det) >= 1e-8) {
    g = (sx * q - sy * n) / det;
    j = (m * sy - p * sx) / det;
  }
  const columnU = bx - ax + g * bx;
  const columnV = dx - ax + j * dx;
  const rowU = by - ay + g * by;
  const rowV = dy - ay + j * dy;

  const output = new Uint8ClampedArray(width * height * 4);
  const sourceWords = wordsOf(input, w * h);
  const outputWords = sourceWords && new Uint32Array(output.buffer);
  const lastColumn = w - 1;
  const lastRow = h - 1;
  // The same u for every row, and with no perspective part k is 1: both
  // leave the sums as they are, only fewer divisions are made.
  const across = new Float64Array(width);
  for (let x = 0; x < width; x++) across[x] = x / (width - 1);
  const affine = g === 0 && j === 0;
  for (let y = 0, o = 0; y < height; y++) {
    const v = y / (height - 1);
    const columnAtV = columnV * v;
    const rowAtV = rowV * v;
    const kAtV = j * v;
    for (let x = 0; x < width; x++, o++) {
      const u = across[x];
      let column;
      let row;
      if (affine) {
        column = Math.floor(columnU * u + columnAtV + ax + 0.5);
        row = Math.floor(rowU * u + rowAtV + ay + 0.5);
      } else {
        const k = 1 + g * u + kAtV;
        column = Math.floor((columnU * u + columnAtV + ax) / k + 0.5);
        row = Math.floor((rowU * u + rowAtV + ay) / k + 0.5);
      }
      // Also catches NaN from a degenerate outline (k = 0): it becomes 0.
      if (!(column > 0)) column = 0;
      else if (column > lastColumn) column = lastColumn;
      if (!(row > 0)) row = 0;
      else if (row > lastRow) row = lastRow;
      const source = row * w + column;
      if (outputWords) {
        outputWords[o] = sourceWords[source] | OPAQUE;
      } else {
        output[o * 4] = input[source * 4];
        output[o * 4 + 1] = input[source * 4 + 1];
        output[o * 4 + 2] = input[source * 4 + 2];
        output[o * 4 + 3] = 255;
      }
    }
  }
  return { data: output, width, height };
}

// Brightest luma of every second pixel per tile: the paper under the local light.
function tileMaxima(data, w, h) {
  const tiles = new Float32Array(TILES * TILES);
  const tileColumn = new Int32Array(w);
  for (let x = 0; x < w; x += 2) tileColumn[x] = Math.floor((x * TILES) / w);
  for (let y = 0; y < h; y += 2) {
    const rowBase = Math.floor((y * TILES) / h) * TILES;
    for (let x = 0, p = y * w * 4; x < w; x += 2, p += 8) {
      const luma = 0.299 * data[p] + 0.587 * data[p + 1] + 0.114 * data[p + 2];
      const tile = rowBase + tileColumn[x];
      if (luma > tiles[tile]) tiles[tile] = luma;
    }
  }
  return tiles;
}

// Bilinear position between tile centres along one axis, for each pixel.
function blendAxis(size) {
  const low = new Int32Array(size);
  const high = new Int32Array(size);
  const weight = new Float64Array(size);
  for (let i = 0; i < size; i++) {
    const position = Math.min(TILES - 1, Math.max(0, (i * TILES) / size - 0.5));
    low[i] = Math.floor(position);
    high[i] = Math.min(low[i] + 1, TILES - 1);
    weight[i] = position - low[i];
  }
  return { low, high, weight };
}

function roundHalfEven(value) {
  const rounded = Math.round(value);
  return rounded - value === 0.5 && rounded % 2 !== 0 ? rounded - 1 : rounded;
}

function toByte(value) {
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  return roundHalfEven(value);
}

// The background of one tile row pair blended across, for every column:
// the two inner terms of the bilinear blend.
function blendRow(tiles, tileRow, across, out) {
  const base = tileRow * TILES;
  for (let x = 0; x < out.length; x++) {
    const s = across.weight[x];
    out[x] = tiles[base + across.low[x]] * (1 - s) + tiles[base + across.high[x]] * s;
  }
}

// In place. "color" keeps the picture; "bw" thresholds the lighting-corrected
// luma; anything else ("auto") brightens the paper and raises the contrast.
function enhance(data, w, h, mode) {
  if (mode === "color") return;
  const tiles = tileMaxima(data, w, h);
  const across = blendAxis(w);
  const down = blendAxis(h);
  const upper = new Float64Array(w);
  const lower = new Float64Array(w);
  const gains = new Float64Array(w);
  const apply = mode === "bw" ? toBlackAndWhite : data instanceof Uint8ClampedArray ? raiseContrast : raiseContrastRounded;
  let upperRow = -1;
  let lowerRow = -1;
  for (let y = 0; y < h; y++) {
    if (down.low[y] !== upperRow) blendRow(tiles, (upperRow = down.low[y]), across, upper);
    if (down.high[y] !== lowerRow) blendRow(tiles, (lowerRow = down.high[y]), across, lower);
    const t = down.weight[y];
    const rest = 1 - t;
    for (let x = 0; x < w; x++) {
      const background = upper[x] * rest + lower[x] * t;
      const gain = PAPER_WHITE / (background > DARKEST_PAPER ? background : DARKEST_PAPER);
      gains[x] = gain < 1 ? 1 : gain > GAIN_HIGH ? GAIN_HIGH : gain;
    }
    apply(data, y * w * 4, gains);
  }
}

// One row each, from byte `start`, with each pixel's gain.
function toBlackAndWhite(data, start, gains) {
  for (let x = 0, p = start; x < gains.length; x++, p += 4) {
    const level = (0.299 * data[p] + 0.587 * data[p + 1] + 0.114 * data[p + 2]) * gains[x] < BW_CUT ? 0 : 255;
    data[p] = level;
    data[p + 1] = level;
    data[p + 2] = level;
  }
}

// Storing into a clamped array clamps and rounds halves to even by itself.
function raiseContrast(data, start, gains) {
  for (let x = 0, p = start; x < gains.length; x++, p += 4) {
    const gain = gains[x];
    data[p] = (data[p] * gain - MIDDLE) * CONTRAST + MIDDLE;
    data[p + 1] = (data[p + 1] * gain - MIDDLE) * CONTRAST + MIDDLE;
    data[p + 2] = (data[p + 2] * gain - MIDDLE) * CONTRAST + MIDDLE;
  }
}

// The same for any other byte array.
function raiseContrastRounded(data, start, gains) {
  for (let x = 0, p = start; x < gains.length; x++, p += 4) {
    const gain = gains[x];
    data[p] = toByte((data[p] * gain - MIDDLE) * CONTRAST + MIDDLE);
    data[p + 1] = toByte((data[p + 1] * gain - MIDDLE) * CONTRAST + MIDDLE);
    data[p + 2] = toByte((data[p + 2] * gain - MIDDLE) * CONTRAST + MIDDLE);
  }
}

export { cornerNear, detect, enhance, full, turned, valid, warp, withCorner };
