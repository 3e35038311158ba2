// Stateless analysis behind the table export mode: ruling lines in pixels,
// page text into cells, tidying the grid and typing values for the workbook.
// Positions are fractions of the page as displayed (rotation applied), from
// its top-left corner. No DOM access, so Node runs it unchanged.

const DARK_CHANNEL_LIMIT = 155;
const DARK_LINE_PERCENT = 66;
// Thousandths of the image, compared in integers so that a limit is exact.
const BORDER_MARGIN_MILLI = 15;
const MIN_LINE_GAP_MILLI = 18;

const DEFAULT_ITEM_SIZE = 10;
const REFERENCE_RISE = 0.35;
const LINE_TOLERANCE_POINTS = 2;
const LINE_TOLERANCE_SHARE = 0.26;
const SPACE_GAP_POINTS = 0.65;
const SPACE_GAP_SHARE = 0.14;

// A double keeps 15 significant decimal digits exactly, and so does the
// workbook's reader; a longer amount would be saved as a different number.
const MAX_AMOUNT_DIGITS = 15;

const EURO_AMOUNT = /^([-\u2212]?)([0-9]+)(?:[.,]([0-9]{1,2}))?\s*€$/u;
const PLAIN_INTEGER = /^(?:0|[1-9][0-9]{0,13})$/;
const WEB_ADDRESS_START = /^https?:\/\//i;

function checkImage(pixels, width, height) {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 0 || height < 0) {
    throw new RangeError("Tamaño de imagen no válido.");
  }
  if (!pixels || pixels.length < width * height * 4) {
    throw new RangeError("Los píxeles no cubren la imagen.");
  }
}

// One pass over the pixels; counts[i] is the number of dark pixels on scan
// line i (a pixel column when vertical, a pixel row otherwise).
function darkCounts(pixels, width, height, vertical) {
  const counts = new Uint32Array(vertical ? width : height);
  const end = width * height * 4;
  if (vertical) {
    for (let index = 0, column = 0; index < end; index += 4) {
      if (pixels[index] < DARK_CHANNEL_LIMIT
        && pixels[index + 1] < DARK_CHANNEL_LIMIT
        && pixels[index + 2] < DARK_CHANNEL_LIMIT) counts[column]++;
      if (++column === width) column = 0;
    }
    return counts;
  }
  for (let row = 0, index = 0; row < height; row++) {
    let dark = 0;
    for (const rowEnd = index + width * 4; index < rowEnd; index += 4) {
      if (pixels[index] < DARK_CHANNEL_LIMIT
        && pixels[index + 1] < DARK_CHANNEL_LIMIT
        && pixels[index + 2] < DARK_CHANNEL_LIMIT) dark++;
    }
    counts[row] = dark;
  }
  return counts;
}

function gridLines(pixels, width, height, vertical) {
  checkImage(pixels, width, height);
  const counts = darkCounts(pixels, width, height, vertical);
  const count = counts.length;
  const length = vertical ? height : width;
  // "At least 66 %" in integers, so that exactly 66 % always counts.
  const isDark = (i) => length > 0 && counts[i] * 100 >= DARK_LINE_PERCENT * length;

  // A run from f to e lies at (f + e) / (2 × count); sums keep it exact.
  const denominator = 2 * count;
  const accepted = [];
  let lastSum = 0;
  let runStart = -1;
  // One step past the end stands for a light line, closing a run at the edge.
  for (let i = 0; i <= count; i++) {
    const dark = i < count && isDark(i);
    if (dark) {
      if (runStart < 0) runStart = i;
      continue;
    }
    if (runStart < 0) continue;
    const sum = runStart + (i - 1);
    runStart = -1;
    // Drops the frame along the border and the second rule of a double rule.
    if (sum * 1000 > BORDER_MARGIN_MILLI * denominator
      && sum * 1000 < (1000 - BORDER_MARGIN_MILLI) * denominator
      && (sum - lastSum) * 1000 > MIN_LINE_GAP_MILLI * denominator) {
      accepted.push(sum / denominator);
      lastSum = sum;
    }
  }
  return accepted;
}

// Index of the interval of cuts holding v (lower entry included, upper
// excluded), or -1 outside the cuts.
function intervalOf(cuts, v) {
  if (!(v >= cuts[0]) || !(v < cuts[cuts.length - 1])) return -1;
  let low = 0;
  let high = cuts.length - 1;
  while (high - low > 1) {
    const middle = (low + high) >> 1;
    if (cuts[middle] <= v) low = middle;
    else high = middle;
  }
  return low;
}

function placedItem(item, viewport) {
  if (!item || typeof item.str !== "string" || item.str === "" || !item.transform) return null;
  const [x, y] = viewport.convertToViewportPoint(item.transform[4], item.transform[5]);
  const size = Math.abs(item.height) || DEFAULT_ITEM_SIZE;
  const width = Math.abs(item.width) || 0;
  return {
    text: item.str,
    x,
    y,
    width,
    size,
    pointX: (x + Math.min(width / 2, size / 2)) / viewport.width,
    pointY: (y - REFERENCE_RISE * size) / viewport.height,
  };
}

function groupLines(parts) {
  const sorted = [...parts].sort((a, b) => a.y - b.y || a.x - b.x);
  const lines = [];
  for (const part of sorted) {
    const line = lines[lines.length - 1];
    const tolerance = Math.max(LINE_TOLERANCE_POINTS, LINE_TOLERANCE_SHARE * part.size);
    if (line && Math.abs(part.y - line[0].y) <= tolerance) line.push(part);
    else lines.push([part]);
  }
  return lines;
}

function lineText(line) {
  const sorted = [...line].sort((a, b) => a.x - b.x);
  let text = "";
  let right = -Infinity;
  for (const part of sorted) {
    const gap = part.x - right;
    if (text !== "" && !/\s$/u.test(text) && !/^\s/u.test(part.text)
      && gap > Math.max(SPACE_GAP_POINTS, SPACE_GAP_SHARE * part.size)) {
      text += " ";
    }
    text += part.text;
    right = Math.max(right, part.x + part.width);
  }
  return text.trim();
}

function cellText(parts) {
  return groupLines(parts).map(lineText).filter((line) => line !== "").join("\n");
}

function cellsFrom(items, viewport, xCuts, yCuts) {
  const columns = Math.max(0, xCuts.length - 1);
  const rows = Math.max(0, yCuts.length - 1);
  const grid = Array.from({ length: rows }, () => Array.from({ length: columns }, () => []));

  for (const item of items) {
    const placed = placedItem(item, viewport);
    if (!placed) continue;
    const column = intervalOf(xCuts, placed.pointX);
    const row = intervalOf(yCuts, placed.pointY);
    if (column < 0 || row < 0) continue;
    grid[row][column].push(placed);
  }
  return grid.map((row) => row.map(cellText));
}

function absoluteUrl(text) {
  try {
    return new URL(text);
  } catch {
    return null; // not an address: the caller keeps the cell as it was
  }
}

// A web address that the page wrapped over several lines of one cell.
function joinedWebAddress(cell) {
  if (!WEB_ADDRESS_START.test(cell) || !cell.includes("\n")) return cell;
  const joined = cell.split(/\r?\n/).map((piece) => piece.trim()).join("");
  if (/\s/u.test(joined)) return cell;
  const url = absoluteUrl(joined);
  return url && url.hostname.includes(".") ? joined : cell;
}

function cleanTable(rows) {
  const trimmed = rows
    .map((row) => Array.from(row, (cell) => joinedWebAddress(String(cell ?? "").trim())))
    .filter((row) => row.some((cell) => cell !== ""));
  if (trimmed.length === 0) return [];

  // The widest row, so that no text of a ragged grid is lost.
  const width = Math.max(...trimmed.map((row) => row.length));
  const kept = [];
  for (let column = 0; column < width; column++) {
    if (trimmed.some((row) => (row[column] ?? "") !== "")) kept.push(column);
  }
  return trimmed.map((row) => kept.map((column) => row[column] ?? ""));
}

function significantDigits(whole, fraction) {
  return whole.replace(/^0+/, "").length + fraction.length;
}

function excelValue(text) {
  const value = text.trim();
  const amount = EURO_AMOUNT.exec(value);
  if (amount) {
    const [, sign, whole, fraction = ""] = amount;
    if (significantDigits(whole, fraction) > MAX_AMOUNT_DIGITS) return text;
    const number = Number(`${whole}.${fraction || "0"}`);
    // No negative zero: "-0,00 €" is plain zero in the workbook.
    return sign && number !== 0 ? -number : number;
  }
  if (PLAIN_INTEGER.test(value)) return Number(value);
  return text;
}

export { gridLines, cellsFrom, cleanTable, excelValue };
