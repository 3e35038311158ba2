// The organiser and compressor pages as tests and benchmarks drive them: a
// fresh page of the real server, every status text it shows, its downloads,
// and the policy violations and page errors it met.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

const TEXT = {
  protectedPdf: "El PDF está protegido. Selecciona una copia sin contraseña.",
  failed: "No se pudo procesar el PDF. Comprueba que abre correctamente y prueba con un archivo más pequeño.",
  pageCount: (count) => `${count} páginas en el PDF de salida.`,
  arranged: (count) => `PDF descargado con ${count} páginas.`,
};

// `tool` is "ordenar-pdf" or "comprimir-pdf".
async function openTool(browser, server, tool) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  const downloads = [];
  page.on("download", (download) => downloads.push(download));
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener("securitypolicyviolation", (event) => window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`));
    window.__said = [];
    // Download links clicked by the page, so a test knows a download is coming.
    window.__saves = 0;
    document.addEventListener("click", (event) => {
      if (event.target instanceof HTMLAnchorElement && event.target.hasAttribute("download")) window.__saves += 1;
    }, true);
    document.addEventListener("DOMContentLoaded", () => {
      const line = document.getElementById("status");
      new MutationObserver(() => window.__said.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
    });
  });
  await page.goto(`${server.url}tools/${tool}/`);
  return {
    page,
    downloads,
    status: () => page.locator("#status").textContent(),
    said: () => page.evaluate(() => window.__said),
    async close() {
      const violations = await page.evaluate(() => window.__violations);
      await context.close();
      assert.deepEqual([...problems, ...violations], [], "no policy violations, failed requests or page errors");
    },
  };
}

// Chooses `file` and resolves once the opening job has ended.
async function choose(tool, file) {
  const { page } = tool;
  await page.setInputFiles("#file", file);
  await page.waitForFunction(() => !document.getElementById("file").disabled && document.querySelector("section.tool").getAttribute("aria-busy") === null);
}

// Presses `run` and resolves with the job's download saved into `folder`, or
// null when the job ended without one.
async function runJob(tool, folder) {
  const { page } = tool;
  const before = await page.evaluate(() => window.__saves);
  const downloaded = page.waitForEvent("download", { timeout: 60000 });
  downloaded.catch(() => {});
  await page.click("#run");
  await page.waitForFunction(() => document.querySelector("section.tool").getAttribute("aria-busy") === null, null, { timeout: 60000 });
  if ((await page.evaluate(() => window.__saves)) === before) return null;
  const download = await downloaded;
  const saved = path.join(folder, `${tool.downloads.length}-${download.suggestedFilename()}`);
  await download.saveAs(saved);
  return { name: download.suggestedFilename(), path: saved };
}

// ---- Real readers ---------------------------------------------------------

// [{ page, width, height, rotation }] of every page, as pdfinfo reads them.
async function pageBoxes(file) {
  const { stdout } = await run("pdfinfo", ["-f", "1", "-l", "100000", file]);
  const boxes = [];
  for (const [, number, width, height] of stdout.matchAll(/^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts/gm)) {
    boxes[number - 1] = { width: Number(width), height: Number(height) };
  }
  for (const [, number, rotation] of stdout.matchAll(/^Page\s+(\d+) rot:\s+(\d+)/gm)) boxes[number - 1].rotation = Number(rotation);
  return boxes;
}

// The text of each page, as pdftotext reads it, with its spaces squeezed.
async function pageTexts(file, count) {
  const texts = [];
  for (let number = 1; number <= count; number += 1) {
    const { stdout } = await run("pdftotext", ["-f", String(number), "-l", String(number), file, "-"]);
    texts.push(stdout.replace(/\s+/g, " ").trim());
  }
  return texts;
}

// Page `number` of `file` as grey pixels at `dpi` (pdftoppm, PGM).
async function grayPage(file, number, dpi) {
  const { stdout } = await run("pdftoppm", ["-gray", "-r", String(dpi), "-f", String(number), "-l", String(number), "-singlefile", file], {
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  const header = stdout.toString("latin1", 0, 32).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  return { width: Number(header[1]), height: Number(header[2]), pixels: stdout.subarray(header[0].length) };
}

export { TEXT, choose, grayPage, openTool, pageBoxes, pageTexts, runJob };
