// The project beside the programs a user would otherwise use, on the same
// inputs, interleaved over several rounds; prints medians and the ratio
// project / anchor. Figures only, nothing is asserted.
//
//   bash bench/side-by-side.sh [--rounds N] [--only server,start,memory,ocr,photos,images]
//
// Needs a build (FOLVENTO_BUILD_DIR, default build/ of this tree) and a
// display for the window rows (the .sh wrapper installs the anchors and
// provides both).
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";

import { serverRows } from "./side-by-side/server.mjs";

const options = { rounds: 5, only: "server,start,memory,ocr,photos,images", seconds: 3 };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const rounds = Number(options.rounds);
const parts = new Set(String(options.only).split(","));
process.env.FOLVENTO_BUILD_DIR ??= new URL("../build", import.meta.url).pathname;
const buildDir = process.env.FOLVENTO_BUILD_DIR;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function format(value, unit) {
  if (unit === "req/s") return `${Math.round(value).toLocaleString("en")} req/s`;
  if (unit === "ms") return `${Math.round(value).toLocaleString("en")} ms`;
  if (unit === "s") return `${value.toFixed(2)} s`;
  if (unit === "MiB") return `${value.toFixed(0)} MiB`;
  return String(value);
}

const range = (values, unit) => `${format(Math.min(...values), unit)} – ${format(Math.max(...values), unit)}`;

// Rows without an anchor (nothing comparable to run) print their own figures only.
function printTable(rows) {
  console.log(`\n| What | Folvento median (min – max) | Anchor median (min – max) | Ratio project / anchor |`);
  console.log("|---|---|---|---|");
  for (const row of rows) {
    const ours = median(row.ours);
    const extra = row.note ? ` ${row.note}` : "";
    const oursCell = `${format(ours, row.unit)} (${range(row.ours, row.unit)})`;
    if (!row.anchor?.length) {
      console.log(`| ${row.what} | ${oursCell} | — | —${extra} |`);
      continue;
    }
    const anchor = median(row.anchor);
    const anchorCell = `${format(anchor, row.unit)} (${range(row.anchor, row.unit)}, ${row.anchorName})`;
    console.log(`| ${row.what} | ${oursCell} | ${anchorCell} | ${(ours / anchor).toFixed(2)}×${extra} |`);
  }
  console.log(`\n${rounds} interleaved rounds each; req/s: higher is better, times and memory: lower is better.`);
  console.log(machineLoad());
}

// Figures move with whatever else runs: say how busy the machine was.
function machineLoad() {
  const [one, five] = loadavg();
  const available = /MemAvailable:\s+(\d+)/.exec(readFileSync("/proc/meminfo", "utf8"))?.[1];
  return `Machine: ${cpus().length} cores, load average ${one.toFixed(2)} (1 min) ${five.toFixed(2)} (5 min), ${Math.round(Number(available) / 1024).toLocaleString("en")} MiB available.`;
}

const folder = mkdtempSync(join(tmpdir(), "folvento-side-by-side-"));
const rows = [];
try {
  if (parts.has("server")) {
    const found = await serverRows(folder, {
      rounds,
      seconds: Number(options.seconds),
      servedTree: join(buildDir, "host/assets/generated/served"),
    });
    rows.push(...found.map((row) => ({ ...row, anchorName: "nginx" })));
    printTable(rows);
  }
  if (parts.has("start") || parts.has("memory")) {
    const { windowRows } = await import("./side-by-side/window.mjs");
    const found = await windowRows(folder, { rounds, start: parts.has("start"), memory: parts.has("memory") });
    rows.push(...found);
    printTable(rows);
  }
  if (parts.has("ocr")) {
    const { ocrRows } = await import("./side-by-side/ocr.mjs");
    rows.push(...(await ocrRows(folder, { rounds })));
    printTable(rows);
  }
  if (parts.has("photos")) {
    const { photosRows } = await import("./side-by-side/photos.mjs");
    rows.push(...(await photosRows(folder, { rounds })));
    printTable(rows);
  }
  if (parts.has("images")) {
    const { imagesRows } = await import("./side-by-side/images.mjs");
    rows.push(...(await imagesRows(folder, { rounds })));
  }
  printTable(rows);
} finally {
  rmSync(folder, { recursive: true, force: true });
}
