// The page organiser on long documents: generated PDFs of 2,415 and 10,000
// numbered pages ("Hoja N", as the tests' fixtures), each opened on a fresh
// page of its own (so a renderer process of its own). Prints:
//   - time to a usable list (the file chosen → its first page button there
//     and the opening job over) and to the first screen of thumbnails;
//   - each press, from its input event to the next frame after the change:
//     page buttons, clicks that choose, the range field, the selection's
//     buttons, "Mover a la posición", a drag, undo by button and Ctrl+Z, and a
//     press at the list's end;
//   - the longest main-thread task (PerformanceObserver "longtask", 50 ms and
//     over) during the opening, the presses and a scroll through the list;
//   - the renderer's peak and final memory (VmHWM, VmRSS), the cards in the
//     document and the thumbnails drawn.
// Figures only, never pass/fail.
//
//   node bench/organiser-scale-bench.mjs [pages…]     (default 2415 10000)
//
// Needs a built bin/folvento-serve (FOLVENTO_BUILD_DIR, default
// /work/main/build) and Debian's chromium.
import { rm, writeFile } from "node:fs/promises";
import { mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { numberedPdf } from "../tests/fixtures/make-editor-fixtures.mjs";
import { launchBrowser } from "../tests/lib/browser.mjs";
import { startServer } from "../tests/lib/serve.mjs";
import { rendererPids, statusKb } from "./lib/renderers.mjs";

const SIZES = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [2415, 10000];
const VIEWPORT = { width: 1280, height: 800 };
const TIMEOUT = 300000;



// In the page before its scripts: long tasks with their start, the phases
// the bench is in, and press timing: an armed press is timed from its input
// event (of the type, and key, it was armed with) to the frame after it (a task queued
// behind the next paint).
function instrument() {
  window.__tasks = [];
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) window.__tasks.push([task.startTime, task.duration]);
  }).observe({ type: "longtask", buffered: true });
  window.__phases = [];
  window.__phase = (name) => window.__phases.push([name, performance.now()]);
  window.__presses = [];
  // Thumbnails drawn, counted by their canvas taking a size.
  window.__drawings = 0;
  new MutationObserver((records) => {
    for (const { target } of records) if (target instanceof HTMLCanvasElement && target.width > 0) window.__drawings += 1;
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["width"] });
  let armed = null;
  window.__arm = (label, type, key) => (armed = { label, type, key });
  const afterFrame = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(null);
      }),
    );
  for (const type of ["click", "keydown", "pointerup"]) {
    addEventListener(
      type,
      (event) => {
        if (armed?.type !== type || (armed.key && event.key !== armed.key)) return;
        const { label } = armed;
        armed = null;
        const start = event.timeStamp;
        afterFrame().then(() => window.__presses.push([label, performance.now() - start]));
      },
      true,
    );
  }
}

const ms = (value) => `${Math.round(value)} ms`;
const seconds = (value) => `${(value / 1000).toFixed(2)} s`;
const mb = (kb) => `${Math.round(kb / 1024)} MB`;

async function measure(browser, server, file, count) {
  const before = new Set(await rendererPids());
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    await page.addInitScript(instrument);
    await page.goto(`${server.url}tools/ordenar-pdf/`);
    await page.waitForFunction(() => window.PDFLib !== undefined);
    const renderers = (await rendererPids()).filter((pid) => !before.has(pid));
    const baselineKb = Math.max(...(await Promise.all(renderers.map((pid) => statusKb(pid, "VmRSS")))));

    await page.evaluate(() => window.__phase("opening"));
    const chosen = performance.now();
    await page.setInputFiles("#file", file);
    await page.waitForFunction(
      () => document.querySelector('[aria-label="Retrasar página 1"]') !== null && !document.getElementById("file").disabled,
      null,
      { polling: "raf", timeout: TIMEOUT },
    );
    const usable = performance.now() - chosen;
    const rssKb = async () => Math.max(...(await Promise.all(renderers.map((pid) => statusKb(pid, "VmRSS")))));
    const memory = { opened: await rssKb() };
    await page.waitForFunction((n) => document.getElementById("status").textContent === `${n} páginas en el PDF de salida.`, count, {
      polling: "raf",
      timeout: TIMEOUT,
    });
    const firstScreen = performance.now() - chosen;
    memory.firstScreen = await rssKb();

    await page.evaluate(() => window.__phase("presses"));
    let presses = 0;
    const timed = async (label, act, type = "click", key = null) => {
      await page.evaluate(([text, kind, name]) => window.__arm(text, kind, name), [label, type, key]);
      await act();
      presses += 1;
      await page.waitForFunction((n) => window.__presses.length === n, presses, { timeout: TIMEOUT });
    };
    // Presses go through the real input path (mouse and keyboard) at an
    // element's centre found by one plain query: the harness's own role
    // queries would weigh on the page's memory and time.
    const centre = (selector) =>
      page.evaluate((css) => {
        const box = document.querySelector(css).getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      }, selector);
    const clickAt = async (selector, modifiers = []) => {
      const { x, y } = await centre(selector);
      for (const key of modifiers) await page.keyboard.down(key);
      await page.mouse.click(x, y);
      for (const key of modifiers) await page.keyboard.up(key);
    };
    const button = (name) => ({ click: () => clickAt(`[aria-label="${name}"]`) });
    const control = (id) => ({ click: () => clickAt(`#${id}`) });
    // A card's thumbnail, where a click chooses the page.
    const card = (at) => ({ click: ({ modifiers } = {}) => clickAt(`#pages > li:nth-child(${at + 1}) .thumbnail`, modifiers) });
    await timed("↓ Retrasar página 1", () => button("Retrasar página 1").click());
    await timed("↻ Girar página 2", () => button("Girar página 2").click());
    await timed("✕ Borrar página 3", () => button("Borrar página 3").click());
    await timed("Ctrl+Z", () => page.keyboard.press("Control+z"), "keydown", "z");
    await timed("click: choose page 5", () => card(4).click());
    await timed("Shift+click: pages 5 to 8", () => card(7).click({ modifiers: ["Shift"] }));
    await page.fill("#page-range", `1-${Math.floor(count / 2)}`);
    await timed(`Seleccionar 1-${Math.floor(count / 2)}`, () => control("choose-pages button").click());
    await timed("Girar selección", () => control("turn-selection").click());
    await page.fill("#move-position", String(count - Math.floor(count / 2) + 1));
    await timed("Mover (to the end)", () => control("move-selection").click());
    await timed("Deshacer", () => control("undo").click());
    await timed("Borrar selección", () => control("remove-selection").click());
    await timed("Deshacer", () => control("undo").click());
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.waitForTimeout(200);
    const from = await centre("#pages > li:nth-child(2) .thumbnail");
    const to = await centre("#pages > li:nth-child(7) .thumbnail");
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x + 80, to.y, { steps: 8 });
    await timed("drag page 2 after page 7", () => page.mouse.up(), "pointerup");
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.waitForTimeout(500);
    const remaining = await page.evaluate(() => document.querySelector("#pages > li:last-child").getAttribute("aria-posinset"));
    await timed(`↑ Adelantar página ${remaining} (list's end)`, () => button(`Adelantar página ${remaining}`).click());

    memory.presses = await rssKb();
    await page.evaluate(() => window.__phase("scrolling"));
    // A sweep through the whole list by wheel, then jumps back and forth.
    const height = await page.evaluate(() => document.documentElement.scrollHeight);
    await page.evaluate(() => window.scrollTo(0, 0));
    const steps = 40;
    for (let i = 0; i < steps; i += 1) {
      await page.mouse.wheel(0, height / steps);
      await page.waitForTimeout(30);
    }
    for (const share of [0.5, 0.1, 0.9, 0.3, 0]) {
      await page.evaluate((y) => window.scrollTo(0, y), height * share);
      await page.waitForTimeout(100);
    }
    await page.waitForTimeout(1000);
    await page.evaluate(() => window.__phase("end"));

    const result = await page.evaluate(() => ({
      presses: window.__presses,
      tasks: window.__tasks,
      phases: window.__phases,
      cards: document.querySelectorAll("#pages > li").length,
      drawn: [...document.querySelectorAll("#pages canvas")].filter((canvas) => canvas.width > 0).length,
      status: document.getElementById("status").textContent,
      drawings: window.__drawings,
    }));
    memory.scrolled = await rssKb();
    // What stays once the garbage is collected.
    const cdp = await context.newCDPSession(page);
    await cdp.send("HeapProfiler.collectGarbage");
    await page.waitForTimeout(500);
    memory.collected = await rssKb();
    const peakKb = Math.max(...(await Promise.all(renderers.map((pid) => statusKb(pid, "VmHWM")))));
    const nowKb = Math.max(...(await Promise.all(renderers.map((pid) => statusKb(pid, "VmRSS")))));
    return { usable, firstScreen, baselineKb, peakKb, nowKb, memory, ...result };
  } finally {
    await context.close();
  }
}

function longestIn(tasks, phases, name) {
  const at = phases.findIndex(([phase]) => phase === name);
  const [start, end] = [phases[at][1], phases[at + 1]?.[1] ?? Infinity];
  return Math.max(0, ...tasks.filter(([time]) => time >= start && time < end).map(([, duration]) => duration));
}

const work = await mkdtemp(path.join(tmpdir(), "folvento-organiser-scale-bench-"));
const browser = await launchBrowser();
const server = await startServer();
try {
  console.log(`Page organiser on long documents (Chromium, viewport ${VIEWPORT.width} × ${VIEWPORT.height})`);
  for (const count of SIZES) {
    const file = path.join(work, `hojas-${count}.pdf`);
    await writeFile(file, await numberedPdf(count));
    const r = await measure(browser, server, file, count);
    console.log(`\n${count} pages`);
    console.log(`  usable list after:          ${seconds(r.usable)}`);
    console.log(`  first screen of thumbnails: ${seconds(r.firstScreen)}`);
    console.log(`  presses (input event → next frame):`);
    for (const [label, time] of r.presses) console.log(`    ${label.padEnd(36)} ${ms(time).padStart(7)}`);
    console.log(`    ${"longest".padEnd(36)} ${ms(Math.max(...r.presses.map(([, time]) => time))).padStart(7)}`);
    console.log(`  longest main-thread task:   opening ${ms(longestIn(r.tasks, r.phases, "opening"))}, presses ${ms(longestIn(r.tasks, r.phases, "presses"))}, scrolling ${ms(longestIn(r.tasks, r.phases, "scrolling"))} (${r.tasks.length} tasks of 50 ms or more in all)`);
    console.log(`  renderer memory:            peak ${mb(r.peakKb)}, at the end ${mb(r.nowKb)} (${mb(r.baselineKb)} before the file)`);
    console.log(`                              after opening ${mb(r.memory.opened)}, first screen ${mb(r.memory.firstScreen)}, presses ${mb(r.memory.presses)}, scrolling ${mb(r.memory.scrolled)}, after a forced garbage collection ${mb(r.memory.collected)}`);
    console.log(`  in the document at the end: ${r.cards} cards, ${r.drawn} thumbnails drawn (${r.drawings} drawings in all); status "${r.status}"`);
  }
} finally {
  await browser.close();
  await server.stop();
  await rm(work, { recursive: true, force: true });
}
