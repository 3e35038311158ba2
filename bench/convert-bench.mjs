// Times rowsOf on dense synthetic pages and the whole-document Word and Excel
// exports of 60 synthetic pages. Prints figures only.
//
//   node bench/convert-bench.mjs

import { createRequire } from "node:module";
import { performance } from "node:perf_hooks";

import { rowsOf, officeFile } from "../web/convert.js";

const JSZip = createRequire(import.meta.url)("jszip");

const PAGE_WIDTH = 595;
const PAGE_HEIGHT = 842;
const viewport = { convertToViewportPoint: (x, y) => [x, PAGE_HEIGHT - y] };

// Deterministic pseudo-random numbers, so every run times the same pages.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

// A page of `lines` lines with `runsPerLine` runs each: words, split words,
// single spaces and wide gaps, baselines jittered by a fraction of a point,
// items shuffled the way some producers emit them.
function densePage(lines, runsPerLine, seed) {
  const random = generator(seed);
  const items = [];
  const lineHeight = (PAGE_HEIGHT - 40) / lines;
  const size = Math.max(4, lineHeight * 0.8);
  for (let line = 0; line < lines; line += 1) {
    const baseline = PAGE_HEIGHT - 20 - line * lineHeight;
    let x = 20;
    for (let run = 0; run < runsPerLine && x < PAGE_WIDTH - 20; run += 1) {
      const roll = random();
      const str = roll < 0.1 ? " " : `w${line}-${run}${roll < 0.5 ? " " : ""}`;
      const width = str.length * size * 0.5;
      const y = baseline + (random() - 0.5) * 0.4;
      items.push({ str, transform: [size, 0, 0, size, x, y], width, height: size });
      x += width + (roll > 0.9 ? size * 2 : random() * size * 0.2);
    }
  }
  for (let i = items.length - 1; i > 0; i -= 1) {
    const j = Math.floor(random() * (i + 1));
    [items[i], items[j]] = [items[j], items[i]];
  }
  return { items };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function time(repeats, work) {
  const durations = [];
  let result;
  for (let i = 0; i < repeats; i += 1) {
    const start = performance.now();
    result = await work();
    durations.push(performance.now() - start);
  }
  return { ms: median(durations), result };
}

function milliseconds(ms) {
  return `${ms.toFixed(2)} ms`;
}

async function main() {
  console.log("rowsOf on one dense page (median of 9 runs)");
  for (const [lines, runsPerLine] of [[80, 40], [120, 60], [200, 100]]) {
    const content = densePage(lines, runsPerLine, lines);
    rowsOf(content, viewport); // warm-up
    const { ms, result } = await time(9, () => rowsOf(content, viewport));
    const cells = result.reduce((sum, row) => sum + row.length, 0);
    console.log(`  ${String(content.items.length).padStart(6)} items -> ${result.length} rows, ${cells} cells: ${milliseconds(ms)}`);
  }

  const pages = Array.from({ length: 60 }, (_, i) => rowsOf(densePage(60, 30, 1000 + i), viewport));
  const items = pages.reduce((sum, rows) => sum + rows.reduce((n, row) => n + row.length, 0), 0);
  console.log(`\nofficeFile on 60 synthetic pages (${items} cells; median of 5 runs)`);
  for (const format of ["docx", "xlsx"]) {
    await officeFile(format, pages, JSZip); // warm-up
    const { ms, result } = await time(5, () => officeFile(format, pages, JSZip));
    console.log(`  ${format}: ${milliseconds(ms)}, ${(result.size / 1024).toFixed(0)} KiB`);
  }
}

await main();
