// Time of gridLines on a 2000 × 1500 crop of a ruled table, the size of a
// large marked area. Run: node bench/table-grid-bench.mjs
import { performance } from "node:perf_hooks";

import { gridLines } from "../web/table-grid.js";

const WIDTH = 2000;
const HEIGHT = 1500;
const RUNS = 21;
const WARM_UP_RUNS = 5;

function fill(pixels, x0, y0, x1, y1, shade) {
  for (let y = y0; y < y1; y++) {
    for (let i = (y * WIDTH + x0) * 4, end = (y * WIDTH + x1) * 4; i < end; i += 4) {
      pixels[i] = shade;
      pixels[i + 1] = shade;
      pixels[i + 2] = shade;
    }
  }
}

// Frame, 7 columns, 25 rows of 2-pixel rules, and glyph-sized blocks as text.
function ruledTable() {
  const pixels = new Uint8ClampedArray(WIDTH * HEIGHT * 4).fill(255);
  for (let x = 0; x <= WIDTH - 2; x += (WIDTH - 2) / 7) fill(pixels, Math.round(x), 0, Math.round(x) + 2, HEIGHT, 30);
  for (let y = 0; y <= HEIGHT - 2; y += (HEIGHT - 2) / 25) fill(pixels, 0, Math.round(y), WIDTH, Math.round(y) + 2, 30);
  for (let y = 20; y < HEIGHT - 20; y += 60) {
    for (let x = 20; x < WIDTH - 20; x += 14) {
      if ((x + y) % 5 !== 0) fill(pixels, x, y, x + 9, y + 16, 60);
    }
  }
  return pixels;
}

function medianMilliseconds(run) {
  for (let i = 0; i < WARM_UP_RUNS; i++) run();
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[RUNS >> 1];
}

const pixels = ruledTable();
const columns = gridLines(pixels, WIDTH, HEIGHT, true).length;
const rows = gridLines(pixels, WIDTH, HEIGHT, false).length;
const vertical = medianMilliseconds(() => gridLines(pixels, WIDTH, HEIGHT, true));
const horizontal = medianMilliseconds(() => gridLines(pixels, WIDTH, HEIGHT, false));

console.log(`gridLines on ${WIDTH} × ${HEIGHT} RGBA, median of ${RUNS} runs`);
console.log(`  vertical:   ${vertical.toFixed(2)} ms (${columns} lines)`);
console.log(`  horizontal: ${horizontal.toFixed(2)} ms (${rows} lines)`);
console.log(`  both:       ${(vertical + horizontal).toFixed(2)} ms`);
