// Start to first page and memory in the real window, beside Evince on the
// same 100-page text PDF, under the benchmark's display. First starts get an
// empty HOME (empty caches); later starts keep one HOME after a warm-up start.
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

import { PDFDocument, StandardFonts } from "pdf-lib";

import { processTree } from "../lib/process-tree.mjs";
import { capture, sheetInk, sleep, startProgram } from "../../tests/window/window-harness.mjs";

const run = promisify(execFile);
const PAGES = 100;
const SETTLE_MS = 3000;

async function textPdf(path) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const line = "El informe anual recoge los resultados de cada departamento y sus cuentas.";
  for (let number = 1; number <= PAGES; number++) {
    const page = pdf.addPage([595, 842]);
    page.drawText(`Página ${number}`, { x: 50, y: 790, size: 20, font });
    for (let row = 0; row < 46; row++) page.drawText(line, { x: 50, y: 750 - row * 15, size: 11, font });
  }
  writeFileSync(path, await pdf.save());
}

// Memory of the whole process tree, in MiB: PSS (shared pages divided among
// the processes using them, so it moves with whatever else runs on the machine)
// and USS (pages of the tree's own, which does not).
function treeMemory(pid) {
  let pss = 0;
  let uss = 0;
  for (const member of processTree(pid)) {
    try {
      const rollup = readFileSync(`/proc/${member}/smaps_rollup`, "utf8");
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)[1]);
      pss += field("Pss");
      uss += field("Private_Clean") + field("Private_Dirty");
    } catch {
      // gone meanwhile
    }
  }
  return { pss: pss / 1024, uss: uss / 1024 };
}

async function visibleWindow(pid) {
  for (const member of processTree(pid)) {
    try {
      const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--pid", String(member)]);
      const found = stdout.split("\n").filter(Boolean);
      // The largest window is the document window (not a tooltip or a splash).
      let best;
      for (const id of found) {
        const { stdout: info } = await run("xwininfo", ["-id", id]);
        const area = Number(/Width:\s+(\d+)/.exec(info)[1]) * Number(/Height:\s+(\d+)/.exec(info)[1]);
        if (!best || area > best.area) best = { id, area };
      }
      if (best && best.area > 200 * 200) return best.id;
    } catch {
      // xdotool exits 1 when nothing matches
    }
  }
  return undefined;
}

function programs(pdfPath) {
  return {
    folvento: { args: [pdfPath], options: {} },
    evince: { args: [pdfPath], options: { executablePath: "evince" } },
  };
}

async function startOnce({ args, options }, home, { memory }) {
  const started = performance.now();
  const { child } = startProgram(args, { ...options, home });
  try {
    let windowId;
    const end = Date.now() + 60000;
    while (!windowId) {
      if (Date.now() > end) throw new Error(`${child.spawnfile}: no window`);
      windowId = await visibleWindow(child.pid);
      if (!windowId) await sleep(10);
    }
    for (;;) {
      const shown = sheetInk(await capture(windowId));
      if (shown.paper > 0.1 && shown.ink > 0.001) break;
      if (Date.now() > end) throw new Error(`${child.spawnfile}: no page drawn`);
      await sleep(10);
    }
    const pageMs = performance.now() - started;
    let memoryMiB;
    if (memory) {
      await sleep(SETTLE_MS);
      memoryMiB = treeMemory(child.pid);
    }
    return { pageMs, memoryMiB };
  } finally {
    for (const member of processTree(child.pid).reverse()) {
      try {
        process.kill(member, "SIGKILL");
      } catch {
        // already gone
      }
    }
    await new Promise((resolve) => (child.exitCode !== null || child.signalCode !== null ? resolve() : child.once("exit", resolve)));
  }
}

export async function windowRows(folder, { rounds, start, memory }) {
  const pdfPath = join(folder, "informe-100-paginas.pdf");
  await textPdf(pdfPath);
  const subjects = programs(pdfPath);
  const names = Object.keys(subjects);
  const kept = Object.fromEntries(names.map((name) => [name, join(folder, `home-${name}`)]));
  const results = Object.fromEntries(names.map((name) => [name, { first: [], later: [], pss: [], uss: [] }]));
  for (const name of names) {
    mkdirSync(kept[name]);
    await startOnce(subjects[name], kept[name], { memory: false });  // warm-up of the kept HOME
  }
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 ? [...names].reverse() : names;
    for (const name of order) {
      if (start) {
        const fresh = mkdtempSync(join(folder, `fresh-${name}-`));
        results[name].first.push((await startOnce(subjects[name], fresh, { memory: false })).pageMs);
        rmSync(fresh, { recursive: true, force: true });
      }
      const later = await startOnce(subjects[name], kept[name], { memory });
      if (start) results[name].later.push(later.pageMs);
      if (memory) {
        results[name].pss.push(later.memoryMiB.pss);
        results[name].uss.push(later.memoryMiB.uss);
      }
    }
  }
  const row = (what, key, unit) => ({
    what,
    ours: results.folvento[key],
    anchor: results.evince[key],
    unit,
    anchorName: "Evince",
  });
  const rows = [];
  if (start) {
    rows.push(row("Start to first page in the real window, later start", "later", "ms"));
    rows.push(row("Start to first page, first start (empty profile)", "first", "ms"));
  }
  if (memory) {
    const when = `${SETTLE_MS / 1000} s after the first page`;
    rows.push(row(`Memory with a ${PAGES}-page text PDF open (sum of PSS over the process tree, ${when})`, "pss", "MiB"));
    rows.push(row(`Memory with a ${PAGES}-page text PDF open (USS, the tree's own pages, ${when})`, "uss", "MiB"));
  }
  return rows;
}
