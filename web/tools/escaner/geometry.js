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
const MAX_GROW_RATIO = 0.5;  // a table lighter than this share of the paper is not grown over
const MIN_GROW_CUT = 0.5;    // a grown pixel keeps at least this share of the paper beside it
const REFERENCE_DECAY = 0.97; // how fast the paper level followed may fall, per pixel
const MAX_FRAME_GROWTH = 0.1; // growth onto more of the photo's frame than this: a leak
const EDGE_REACH = 6;        // pixels searched on either side of a found edge
const EDGE_STEP = 0.5;
const EDGE_SPAN = 0.1;       // edge ends left out of the fit, as a share of the edge
const EDGE_SAMPLES_MIN = 8;
const EDGE_SAMPLES_MAX = 40;
const EDGE_POINTS_MIN = 5;
const EDGE_FIT_SLACK = 1;    // pixels off the line kept in the fit
const MIN_EDGE_STEP = 12;    // paper and table levels across an edge, at least this far apart
const MIN_EDGE_RATIO = 1.25; // and this many times as bright
const MAX_REFINEMENT = 8;    // pixels a corner may move from the extreme paper pixel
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

// The pixels taken as paper before the sheet is grown into its dim parts:
// those at least as bright as the threshold halfway between the paper and
// background levels, or null when the two levels are too close to part them.
function paperCore(luma, w, h) {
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
  const mask = new Uint8Array(w * h);
  for (let i = 0; i < mask.length; i++) mask[i] = luma[i] >= threshold ? 1 : 0;
  return { mask, ratio: background / Math.max(1, paper) };
}

// Each pixel's brightest neighbour within REACH pixels (a square around it).
function nearestBrightest(luma, w, h) {
  const across = new Float32Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0, i = y * w; x < w; x++, i++) {
      let best = 0;
      for (let k = Math.max(0, x - REACH); k <= Math.min(w - 1, x + REACH); k++) best = Math.max(best, luma[y * w + k]);
      across[i] = best;
    }
  }
  const both = new Float32Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0, i = y * w; x < w; x++, i++) {
      let best = 0;
      for (let k = Math.max(0, y - REACH); k <= Math.min(h - 1, y + REACH); k++) best = Math.max(best, across[k * w + x]);
      both[i] = best;
    }
  }
  return both;
}

// Light falls off across a phone photo, and one threshold for the whole of it
// leaves a dim corner of the sheet out. Light changes slowly from pixel to
// pixel while the sheet's edge drops at once by the paper-to-table ratio
// (the same under any light), so the sheet is grown from its bright core
// into neighbours no more than a ratio darker than the paper beside them.
// Returns the grown mask, or the core's own when growing ran out onto the
// photo's frame: a table too light to tell from dim paper.
function grownPaper(luma, w, h, core, ratio) {
  if (ratio > MAX_GROW_RATIO) return core;
  const cut = Math.max(MIN_GROW_CUT, Math.sqrt(ratio));
  const mask = core.slice();
  // The paper level each neighbour is compared against: for the core the
  // brightest pixel near it, since its own edge pixels are half table; for
  // a grown pixel its own or the level it came from, falling only slowly so
  // that a soft edge is not walked down step by step.
  const reference = nearestBrightest(luma, w, h);
  const queue = new Int32Array(w * h);
  let tail = 0;
  for (let i = 0; i < mask.length; i++) if (mask[i]) queue[tail++] = i;
  const last = w * h - 1;
  for (let head = 0; head < tail; head++) {
    const i = queue[head];
    const x = i % w;
    const floor = reference[i] * cut;
    const carried = reference[i] * REFERENCE_DECAY;
    const join = (n) => {
      if (mask[n] || luma[n] < floor) return;
      mask[n] = 1;
      reference[n] = luma[n] > carried ? luma[n] : carried;
      queue[tail++] = n;
    };
    if (x > 0) join(i - 1);
    if (x < w - 1) join(i + 1);
    if (i >= w) join(i - w);
    if (i + w <= last) join(i + w);
  }
  let added = 0;
  let frame = 0;
  for (let y = 0, i = 0; y < h; y++) {
    const inFrameRow = y < FRAME || y >= h - FRAME;
    for (let x = 0; x < w; x++, i++) {
      if (!(inFrameRow || x < FRAME || x >= w - FRAME)) continue;
      frame++;
      if (mask[i] && !core[i]) added++;
    }
  }
  return added > MAX_FRAME_GROWTH * frame ? core : mask;
}

// The four extreme paper pixels (top-left: smallest x + y, top-right:
// largest x − y, bottom-right: largest x + y, bottom-left: smallest x − y),
// where a paper pixel is one of the mask whose four neighbours two places
// away are too; null when too little paper is left.
function extremeCorners(mask, w, h) {
  let count = 0;
  let topLeft = Infinity;
  let topRight = -Infinity;
  let bottomRight = -Infinity;
  let bottomLeft = Infinity;
  const found = [null, null, null, null];
  const up = REACH * w;
  for (let y = REACH; y <= h - 1 - REACH; y++) {
    for (let x = REACH, i = y * w + REACH; x <= w - 1 - REACH; x++, i++) {
      if (!mask[i] || !mask[i - REACH] || !mask[i + REACH] || !mask[i - up] || !mask[i + up]) continue;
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
  return found;
}

function lumaAt(luma, w, h, x, y) {
  const cx = Math.min(w - 1, Math.max(0, x));
  const cy = Math.min(h - 1, Math.max(0, y));
  const x0 = Math.min(w - 2, Math.floor(cx));
  const y0 = Math.min(h - 2, Math.floor(cy));
  const s = cx - x0;
  const t = cy - y0;
  const i = y0 * w + x0;
  return (luma[i] * (1 - s) + luma[i + 1] * s) * (1 - t) + (luma[i + w] * (1 - s) + luma[i + w + 1] * s) * t;
}

// Where the edge from `a` to `b` (clockwise, so the paper is on its right)
// really runs: points across it where the light falls halfway from the paper
// beside it to the table beside it, each judged by its own local levels.
function edgePoints(luma, w, h, a, b) {
  const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
  const along = [(b[0] - a[0]) / length, (b[1] - a[1]) / length];
  const outward = [along[1], -along[0]];
  const samples = Math.max(EDGE_SAMPLES_MIN, Math.min(EDGE_SAMPLES_MAX, Math.round(length / 3)));
  const steps = (2 * EDGE_REACH) / EDGE_STEP;
  const profile = new Float64Array(steps + 1);
  const points = [];
  for (let s = 0; s < samples; s++) {
    const t = EDGE_SPAN + ((1 - 2 * EDGE_SPAN) * s) / (samples - 1);
    const px = a[0] + (b[0] - a[0]) * t;
    const py = a[1] + (b[1] - a[1]) * t;
    for (let k = 0; k <= steps; k++) {
      const offset = -EDGE_REACH + k * EDGE_STEP;
      profile[k] = lumaAt(luma, w, h, px + outward[0] * offset, py + outward[1] * offset);
    }
    // Inside the brightest of the inner quarter (ink may lie near the edge),
    // outside the darkest of the outer quarter.
    const quarter = Math.floor(steps / 4);
    let inside = 0;
    let outside = Infinity;
    for (let k = 0; k <= quarter; k++) inside = Math.max(inside, profile[k]);
    for (let k = steps - quarter; k <= steps; k++) outside = Math.min(outside, profile[k]);
    if (!(inside - outside >= MIN_EDGE_STEP && inside >= outside * MIN_EDGE_RATIO)) continue;
    const middle = (inside + outside) / 2;
    // The last crossing from paper to table, so that ink inside is passed over.
    let crossing = -1;
    for (let k = steps; k > 0; k--) {
      if (profile[k - 1] >= middle && profile[k] < middle) {
        crossing = k - 1 + (profile[k - 1] - middle) / (profile[k - 1] - profile[k]);
        break;
      }
    }
    if (crossing < 0) continue;
    const offset = -EDGE_REACH + crossing * EDGE_STEP;
    points.push([px + outward[0] * offset, py + outward[1] * offset]);
  }
  return points;
}

// The straight line through `points` (the direction of least spread),
// fitted again without the points far off it until none is; null with too
// few points left.
function fitLine(points) {
  let kept = points;
  while (kept.length >= EDGE_POINTS_MIN) {
    let mx = 0;
    let my = 0;
    for (const [x, y] of kept) {
      mx += x / kept.length;
      my += y / kept.length;
    }
    let xx = 0;
    let xy = 0;
    let yy = 0;
    for (const [x, y] of kept) {
      xx += (x - mx) ** 2;
      xy += (x - mx) * (y - my);
      yy += (y - my) ** 2;
    }
    const angle = Math.atan2(2 * xy, xx - yy) / 2;
    const normal = [-Math.sin(angle), Math.cos(angle)];
    const distance = ([x, y]) => Math.abs((x - mx) * normal[0] + (y - my) * normal[1]);
    const spread = Math.sqrt(kept.reduce((sum, point) => sum + distance(point) ** 2, 0) / kept.length);
    const next = kept.filter((point) => distance(point) <= Math.max(EDGE_FIT_SLACK, 2 * spread));
    if (next.length === kept.length) return { point: [mx, my], normal };
    kept = next;
  }
  return null;
}

function meet(first, second) {
  const [a, b] = first.normal;
  const [c, d] = second.normal;
  const det = a * d - b * c;
  if (Math.abs(det) < 1e-6) return null;
  const e = a * first.point[0] + b * first.point[1];
  const f = c * second.point[0] + d * second.point[1];
  return [(e * d - b * f) / det, (a * f - e * c) / det];
}

// The extreme paper pixels sit a few pixels inside the sheet (the paper test
// looks two pixels each way) and on a coarse grid. The corners are taken
// instead where the lines fitted to the four edges meet; a corner that
// would move far from the pixel found keeps that pixel.
function refinedCorners(luma, w, h, found) {
  const lines = found.map((a, i) => fitLine(edgePoints(luma, w, h, a, found[(i + 1) % 4])));
  return found.map((coarse, i) => {
    const before = lines[(i + 3) % 4];
    const after = lines[i];
    const corner = before && after ? meet(before, after) : null;
    if (!corner || Math.hypot(corner[0] - coarse[0], corner[1] - coarse[1]) > MAX_REFINEMENT) return coarse;
    return [Math.min(w - 1, Math.max(0, corner[0])), Math.min(h - 1, Math.max(0, corner[1]))];
  });
}

// Input: the image reduced to at most a few hundred pixels a side.
function detect(data, w, h) {
  const luma = lumaOf(data, w, h);
  const core = paperCore(luma, w, h);
  if (!core) return null;
  const found = extremeCorners(grownPaper(luma, w, h, core.mask, core.ratio), w, h);
  if (!found) return null;
  const refined = refinedCorners(luma, w, h, found).map(([x, y]) => [x / (w - 1), y / (h - 1)]);
  if (valid(refined)) return refined;
  const coarse = found.map(([x, y]) => [x / (w - 1), y / (h - 1)]);
  return valid(coarse) ? coarse : null;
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
