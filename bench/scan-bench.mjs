// The scanner's pixel work on a 12-megapixel photo reduced as the page does
// it (sheet image at most 1850 px, detection copy at most 230 px, result
// capped at 1650 px): detect, warp and enhance in Node and in Chromium; and,
// in Chromium, adding fifteen 12-megapixel JPEG photos through the page's
// own file input (decode, reduce, detect), from the choice to the status line;
// and how close detection comes on 15 phone-like photos lit from one spot,
// their dimmest sheet corner at 40 % of the light.
// Targets: warp + enhance of one sheet ≤ 80 ms in Chromium, 15 photos ≤ 6 s.
// Run: node bench/scan-bench.mjs  (needs bin/folvento-serve of
// FOLVENTO_BUILD_DIR, default /work/main/build)
import { performance } from "node:perf_hooks";

import { detect, enhance, warp } from "../web/tools/escaner/geometry.js";
import { phonePhoto } from "../tests/fixtures/scan/phone-photo.mjs";
import { cornersAt, sheetPhoto } from "../tests/fixtures/scan/sheet-photo.mjs";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { startServer } from "../tests/lib/serve.mjs";

const RUNS = 7;
const PHOTO = [4000, 3000]; // 12 megapixels
const SHEET = [1850, 1388]; // its longer side reduced to 1850
const SMALL = [230, 173]; // and to 230 for detection
const CORNERS = [[0.22, 0.1], [0.8, 0.13], [0.86, 0.92], [0.14, 0.88]];

function median(times) {
  return [...times].sort((a, b) => a - b)[times.length >> 1];
}
const format = (ms) => `${ms.toFixed(1)} ms`;

function timeRuns(work) {
  const times = [];
  for (let run = 0; run < RUNS; run++) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return median(times);
}

// Medians of each step; enhance gets a fresh copy each run so that it never
// sees its own output. Runs in Node and, injected, in the page.
// Straightening uses the whole photo, whose result the cap limits: the
// largest result a sheet can have.
function measure({ detect, enhance, warp }, sheet, small) {
  if (!detect(small, ...SMALL)) throw new Error("no sheet found in the benchmark photo");
  const points = [[0, 0], [1, 0], [1, 1], [0, 1]];
  let straight = warp(sheet, ...SHEET, points);
  const figures = {
    detect: timeRuns(() => detect(small, ...SMALL)),
    warp: timeRuns(() => (straight = warp(sheet, ...SHEET, points))),
  };
  for (const mode of ["auto", "bw"]) {
    const copies = Array.from({ length: RUNS }, () => straight.data.slice());
    let next = 0;
    figures[`enhance ${mode}`] = timeRuns(() => enhance(copies[next++], straight.width, straight.height, mode));
  }
  figures.size = `${straight.width} × ${straight.height}`;
  return figures;
}

function report(where, figures) {
  console.log(`${where}:`);
  console.log(`  detect (${SMALL.join(" × ")}):        ${format(figures.detect)}`);
  console.log(`  warp, whole photo (${SHEET.join(" × ")} → ${figures.size}): ${format(figures.warp)}`);
  console.log(`  enhance "auto":              ${format(figures["enhance auto"])}`);
  console.log(`  enhance "bw":                ${format(figures["enhance bw"])}`);
  console.log(`  warp + enhance "auto":       ${format(figures.warp + figures["enhance auto"])}  (target ≤ 80 ms in Chromium)`);
}

console.log(`Scanner pixel work, median of ${RUNS} runs; photo ${PHOTO.join(" × ")} as the page reduces it`);
const sheet = sheetPhoto(...SHEET, cornersAt(CORNERS, ...SHEET), { text: true, falloff: 0.25 });
const small = sheetPhoto(...SMALL, cornersAt(CORNERS, ...SMALL), { text: true, falloff: 0.25 });
report("Node", measure({ detect, enhance, warp }, sheet, small));

// Corner error as a share of the sheet's shorter side, on the detection copy.
const PHONE_SHEETS = [
  [[0.2, 0.1], [0.8, 0.12], [0.85, 0.9], [0.15, 0.88]],
  [[0.25, 0.12], [0.75, 0.08], [0.92, 0.94], [0.08, 0.9]],
  [[0.3, 0.05], [0.85, 0.25], [0.7, 0.95], [0.15, 0.75]],
  [[0.12, 0.15], [0.9, 0.1], [0.88, 0.88], [0.1, 0.92]],
  [[0.22, 0.2], [0.7, 0.18], [0.78, 0.85], [0.18, 0.8]],
];
const LAMPS = [[[0.1, 0.1], [70, 60, 50]], [[0.9, 0.2], [40, 36, 32]], [[0.5, 0.9], [95, 90, 80]]];
const errors = [];
for (const fractions of PHONE_SHEETS) {
  for (const [index, [lamp, table]] of LAMPS.entries()) {
    const { data, corners } = phonePhoto(...SMALL, fractions, { lamp, table, seed: index + 1 });
    const found = detect(data, ...SMALL);
    const side = Math.min(...corners.map(([x, y], i) => Math.hypot(corners[(i + 1) % 4][0] - x, corners[(i + 1) % 4][1] - y)));
    errors.push(found ? Math.max(...found.map(([x, y], i) => Math.hypot(x * (SMALL[0] - 1) - corners[i][0], y * (SMALL[1] - 1) - corners[i][1]) / side)) : Infinity);
  }
}
errors.sort((a, b) => a - b);
const percent = (value) => `${(value * 100).toFixed(2)} %`;
console.log(`  15 phone photos, dim corner at 40 %: worst corner ${percent(errors.at(-1))}, median ${percent(errors[7])} of the sheet's side  (target ≤ 2 %)`);

const browser = await launchBrowser();
const server = await startServer();
try {
  const page = await browser.newPage();
  // The photo of the Node figures, drawn by the browser at full size, with
  // lines of text and grain so that its JPEG weighs and decodes like a camera's.
  await page.addInitScript(() => {
    window.__drawPhoto = ([width, height], corners) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext("2d", { willReadFrequently: true });
      context.fillStyle = "#342e28";
      context.fillRect(0, 0, width, height);
      context.fillStyle = "#ece9e2";
      context.beginPath();
      corners.forEach(([x, y]) => context.lineTo(x * width, y * height));
      context.fill();
      context.fillStyle = "#1e1e22";
      for (let y = 0.2 * height; y < 0.8 * height; y += height / 60) context.fillRect(0.3 * width, y, 0.4 * width, height / 300);
      // Sensor grain of ±12 levels per channel, from a fixed seed.
      const pixels = context.getImageData(0, 0, width, height);
      let seed = 1;
      for (let i = 0; i < pixels.data.length; i++) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        if ((i & 3) !== 3) pixels.data[i] += (seed % 25) - 12;
      }
      context.putImageData(pixels, 0, 0);
      return canvas;
    };
  });
  // The same timing code as in Node, with its constants; injected scripts
  // are not bound by the page's policy.
  await page.addInitScript({
    content: `const RUNS = ${RUNS}, SHEET = ${JSON.stringify(SHEET)}, SMALL = ${JSON.stringify(SMALL)};
      ${median}
      ${timeRuns}
      ${measure}
      window.__measure = measure;`,
  });
  await page.goto(`${server.url}tools/escaner/`);
  const inPage = await page.evaluate(
    async ({ SHEET, SMALL, CORNERS, RUNS, PHOTO }) => {
      const geometry = await import("./geometry.js");
      const photo = window.__drawPhoto(PHOTO, CORNERS);
      const reduced = (width, height) => {
        const canvas = new OffscreenCanvas(width, height);
        const context = canvas.getContext("2d", { willReadFrequently: true });
        context.drawImage(photo, 0, 0, width, height);
        return context.getImageData(0, 0, width, height).data;
      };
      const sheet = reduced(...SHEET);
      const small = reduced(...SMALL);
      return window.__measure(geometry, sheet, small);
    },
    { SHEET, SMALL, CORNERS, RUNS, PHOTO },
  );
  report("Chromium", inPage);

  // Fifteen photos through the page's file input, as one choice.
  const addTimes = [];
  for (let run = 0; run < 3; run++) {
    await page.reload();
    const seconds = await page.evaluate(async ({ PHOTO, CORNERS }) => {
      const jpeg = await window.__drawPhoto(PHOTO, CORNERS).convertToBlob({ type: "image/jpeg", quality: 0.9 });
      const choice = new DataTransfer();
      for (let i = 0; i < 15; i++) choice.items.add(new File([jpeg], `foto-${i}.jpg`, { type: "image/jpeg" }));
      const input = document.getElementById("photos");
      const status = document.getElementById("status");
      input.files = choice.files;
      const start = performance.now();
      const done = new Promise((resolve) => {
        new MutationObserver(() => {
          if (status.textContent.includes("añadidas")) resolve();
        }).observe(status, { childList: true, characterData: true, subtree: true });
      });
      input.dispatchEvent(new Event("change"));
      await done;
      return { ms: performance.now() - start, status: status.textContent, bytes: jpeg.size };
    }, { PHOTO, CORNERS });
    addTimes.push(seconds.ms);
    if (run === 0) console.log(`  adding 15 photos: "${seconds.status}" (each JPEG ${(seconds.bytes / 1e6).toFixed(1)} MB)`);
  }
  console.log(`  adding 15 photos of ${PHOTO.join(" × ")}: ${addTimes.map((ms) => `${(ms / 1000).toFixed(2)} s`).join(", ")}; median ${(median(addTimes) / 1000).toFixed(2)} s  (target ≤ 6 s)`);
} finally {
  await browser.close();
  await server.stop();
}
