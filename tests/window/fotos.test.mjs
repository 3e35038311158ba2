// The photos-and-PDF page in the real window: reached from the reader's
// menu, a photo picked in GTK's own file dialog, and the A4 PDF landing in
// the download folder. Driven with the keyboard only. And photos that are
// cut short or cannot be read back, refused by name when added in WebKit;
// pages at a chosen resolution, encoded in WebKit's workers, and an export
// cancelled.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, test } from "node:test";

import { numberedPdf, png } from "../fixtures/make-fotos-fixtures.mjs";
import { qpdfCheck } from "../lib/pdf-structure.mjs";
import {
  closeByWindowManager,
  pressKeys,
  sleep,
  startProgram,
  waitForPageEvents,
  waitForWindow,
  waitForWindowText,
} from "./window-harness.mjs";

const run = promisify(execFile);

let folder;
let photoPath;
let pdfPath;
before(async () => {
  folder = mkdtempSync(join(tmpdir(), "folvento-fotos-window-"));
  photoPath = join(folder, "foto.png");
  writeFileSync(photoPath, png(300, 400, (x) => (x < 150 ? [200, 30, 30, 255] : [30, 30, 200, 255])));
  pdfPath = join(folder, "Informe.pdf");
  writeFileSync(pdfPath, await numberedPdf(3));
});
after(() => rmSync(folder, { recursive: true, force: true }));

async function activeWindow() {
  return (await run("xdotool", ["getactivewindow"])).stdout.trim();
}

// The file dialog is up once another window than the viewer has the focus.
async function waitForDialog(viewerWindow, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  while (String(Number(await activeWindow())) === String(Number(viewerWindow))) {
    if (Date.now() > end) throw new Error("no file dialog took the focus");
    await sleep(200);
  }
}

// The window's text (OCR) once it matches, or a failure saying what it showed.
async function waitForText(windowId, pattern) {
  const text = await waitForWindowText(windowId, pattern, 20000);
  assert.match(text, pattern);
}

// Keys to the focused window (the file dialog), not to the viewer.
async function typeIntoDialog(...steps) {
  for (const [kind, value] of steps) {
    await run("xdotool", kind === "type" ? ["type", "--delay", "20", value] : ["key", "--clearmodifiers", value]);
    await sleep(300);
  }
}

// Starts the viewer and goes to the tool page through the reader's menu.
async function openTool(t) {
  const viewer = startProgram([], { executable: "FolventoPDF-test" });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  await waitForText(windowId, /Herramientas PDF/);
  // File chooser, ✕, the menu's summary (Enter opens it), then its sixth link.
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Return", ...Array(6).fill("Tab"), "Return");
  await waitForText(windowId, /Convertir fotos a PDF A4/);
  return { viewer, windowId };
}

// Run in every page of the window: from the reader to this page, where it
// hands the photo input a whole JPEG, the same cut short and an SVG with HTML
// inside (which taints a canvas), made in the page; reports the status, then
// makes the PDF and reports again.
const DAMAGED_PHOTOS_SCRIPT = `(async () => {
  const until = async (find) => { for (;;) { const found = find(); if (found) return found; await new Promise((r) => setTimeout(r, 50)); } };
  if (!location.pathname.includes("/tools/")) { location.href = "tools/fotos/"; return; }
  const canvas = document.createElement("canvas");
  [canvas.width, canvas.height] = [400, 300];
  const context = canvas.getContext("2d");
  context.fillStyle = "#2050c0"; context.fillRect(0, 0, 400, 300);
  const jpeg = new Uint8Array(await (await new Promise((r) => canvas.toBlob(r, "image/jpeg", 0.9))).arrayBuffer());
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200"><foreignObject width="300" height="200">' +
    '<p xmlns="http://www.w3.org/1999/xhtml">Hola</p></foreignObject></svg>';
  const choice = new DataTransfer();
  choice.items.add(new File([jpeg], "entera.jpg", { type: "image/jpeg" }));
  choice.items.add(new File([jpeg.subarray(0, Math.floor(jpeg.length * 0.6))], "cortada.jpg", { type: "image/jpeg" }));
  choice.items.add(new File([svg], "dibujo.svg", { type: "image/svg+xml" }));
  const input = document.getElementById("photos");
  input.files = choice.files;
  input.dispatchEvent(new Event("change"));
  const status = document.getElementById("photoStatus");
  await until(() => status.textContent.includes("listas"));
  kwaTestReport(status.textContent);
  document.getElementById("savePdf").click();
  await until(() => status.textContent.startsWith("Guardado"));
  kwaTestReport(status.textContent);
})().catch((error) => kwaTestReport(String(error)));`;

// Like the script above: a 12-megapixel JPEG made in the page (red left
// half, blue right half) and tagged to be turned a quarter clockwise, so red
// stands on top; reports the status and the thumbnail's size, then saves.
const TAGGED_PHOTO_SCRIPT = `(async () => {
  const until = async (find) => { for (;;) { const found = find(); if (found) return found; await new Promise((r) => setTimeout(r, 50)); } };
  if (!location.pathname.includes("/tools/")) { location.href = "tools/fotos/"; return; }
  const canvas = document.createElement("canvas");
  [canvas.width, canvas.height] = [4000, 3000];
  const context = canvas.getContext("2d");
  context.fillStyle = "#d01818"; context.fillRect(0, 0, 2000, 3000);
  context.fillStyle = "#1830d0"; context.fillRect(2000, 0, 2000, 3000);
  const jpeg = new Uint8Array(await (await new Promise((r) => canvas.toBlob(r, "image/jpeg", 0.9))).arrayBuffer());
  const exif = [0xff, 0xe1, 0, 34, 0x45, 0x78, 0x69, 0x66, 0, 0, 0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8, 0, 1,
    0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
  const at = jpeg[3] === 0xe0 ? 4 + ((jpeg[4] << 8) | jpeg[5]) : 2;
  const tagged = new Blob([jpeg.subarray(0, at), new Uint8Array(exif), jpeg.subarray(at)], { type: "image/jpeg" });
  const choice = new DataTransfer();
  choice.items.add(new File([tagged], "de-pie.jpg", { type: "image/jpeg" }));
  const input = document.getElementById("photos");
  input.files = choice.files;
  input.dispatchEvent(new Event("change"));
  const status = document.getElementById("photoStatus");
  await until(() => status.textContent.includes("listas"));
  const thumbnail = document.querySelector("#photoList img");
  await until(() => thumbnail.complete && thumbnail.naturalWidth > 0);
  kwaTestReport(status.textContent + " " + thumbnail.naturalWidth + "x" + thumbnail.naturalHeight);
  document.getElementById("savePdf").click();
  await until(() => status.textContent.startsWith("Guardado"));
  kwaTestReport(status.textContent);
})().catch((error) => kwaTestReport(String(error)));`;

async function close(viewer, windowId) {
  await closeByWindowManager(windowId);
  await Promise.race([viewer.exited, sleep(15000)]);
}

test("a photo picked in the file dialog becomes Mis_fotos.pdf in ~/Downloads", async (t) => {
  const { viewer, windowId } = await openTool(t);
  // Back link, the two panel buttons, then the photo picker.
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Tab", "space");
  await waitForDialog(windowId);
  await typeIntoDialog(["key", "ctrl+l"], ["type", photoPath], ["key", "Return"]);
  await waitForText(windowId, /1 fotos listas/);
  // Past "Girar" and "Quitar" of the one photo, the name field and the
  // searchable box to the button.
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Tab", "Tab", "Return");

  const [event] = await waitForPageEvents(viewer, "folvento-descarga", 1);
  const saved = join(viewer.home, "Downloads", "Mis_fotos.pdf");
  assert.deepEqual(event.detail, { name: "Mis_fotos.pdf", path: saved });
  assert.deepEqual(readdirSync(join(viewer.home, "Downloads")), ["Mis_fotos.pdf"]);
  // The host's report reaches the photo side's status line (read back by OCR).
  await waitForText(windowId, /Guardado en \/.*Downloads\/Mis/);
  const { stdout } = await run("pdfimages", ["-list", saved]);
  assert.match(stdout.split("\n")[2], /^\s*1\s+0\s+image\s+1650\s+2200\s+rgb\s+3\s+8\s+jpeg/);
  await qpdfCheck(saved);

  await close(viewer, windowId);
});

test("the pages of a PDF picked in the file dialog arrive in ~/Downloads as one ZIP of JPGs", async (t) => {
  const { viewer, windowId } = await openTool(t);
  // Back link and "Fotos a PDF", then "PDF a fotos" (pressed), then the PDF picker.
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Return", "Tab", "space");
  await waitForDialog(windowId);
  await typeIntoDialog(["key", "ctrl+l"], ["type", pdfPath], ["key", "Return"]);
  await waitForText(windowId, /1\s*de\s*3/);
  // "→", the format and resolution menus, the page list and the name field, then the button.
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Return");

  const [event] = await waitForPageEvents(viewer, "folvento-descarga", 1);
  const saved = join(viewer.home, "Downloads", "Informe_jpg.zip");
  assert.deepEqual(event.detail, { name: "Informe_jpg.zip", path: saved });
  const { stdout } = await run("unzip", ["-Z1", saved]);
  assert.deepEqual(stdout.split("\n").filter(Boolean), ["Informe_pagina_01.jpg", "Informe_pagina_02.jpg", "Informe_pagina_03.jpg"]);
  await close(viewer, windowId);
});

// Run in every page of the window: from the reader to this page, where it
// makes a 40-page A4 PDF with pdf-lib and hands it to the PDF picker; says
// whether the encoding worker can encode in this engine; exports pages 1-3
// at 300 ppp and reports the status and how many ZIPs went out as blob links
// (none: the host writes the archive as it comes); then starts an export of
// every page, cancels it mid-way and reports the status once the controls are back.
const RESOLUTION_AND_CANCEL_SCRIPT = `(async () => {
  const until = async (find) => { for (;;) { const found = find(); if (found) return found; await new Promise((r) => setTimeout(r, 20)); } };
  if (!location.pathname.includes("/tools/")) { location.href = "tools/fotos/"; return; }
  const linked = [];
  const link = URL.createObjectURL;
  URL.createObjectURL = (object) => { linked.push(object.type); return link.call(URL, object); };
  const worker = new Worker(new URL("page-encoder-worker.js", location.href), { type: "module" });
  const able = await new Promise((resolve) => { worker.onmessage = ({ data }) => resolve(data.able); worker.onerror = () => resolve("no worker"); });
  worker.terminate();
  kwaTestReport("worker encodes: " + able);
  const { library } = await import(new URL("../../comun/classic-libraries.js", location.href).href);
  const { PDFDocument, StandardFonts } = await library("PDFLib");
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let number = 1; number <= 40; number += 1) pdf.addPage([595.28, 841.89]).drawText("Página " + number, { x: 60, y: 760, size: 30, font });
  const choice = new DataTransfer();
  choice.items.add(new File([await pdf.save()], "Largo.pdf", { type: "application/pdf" }));
  const input = document.getElementById("pdfFile");
  input.files = choice.files;
  input.dispatchEvent(new Event("change"));
  const save = document.getElementById("saveImages");
  const status = document.getElementById("pdfStatus");
  await until(() => !save.disabled);
  document.getElementById("resolution").value = "300";
  document.getElementById("pages").value = "1-3";
  save.click();
  await until(() => status.textContent.startsWith("Guardado"));
  kwaTestReport(status.textContent);
  kwaTestReport("ZIP links: " + linked.filter((type) => type === "application/zip").length);
  document.getElementById("pages").value = "";
  save.click();
  await until(() => /Convirtiendo [2-9] de 40/.test(status.textContent));
  document.getElementById("cancelImages").click();
  await until(() => !save.disabled);
  kwaTestReport(status.textContent + " " + document.getElementById("cancelImages").hidden);
})().catch((error) => kwaTestReport(String(error)));`;

test("in WebKit, pages exported at 300 ppp are encoded in workers and streamed to the host; Cancelar stops an export and saves nothing", async (t) => {
  const viewer = startProgram([], { executable: "FolventoPDF-test", env: { FOLVENTO_TEST_PAGE_SCRIPT: RESOLUTION_AND_CANCEL_SCRIPT } });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  const reports = () => viewer.output().stdout.split("\n").filter((line) => line.startsWith("report ")).map((line) => JSON.parse(line.slice(7)));
  const end = Date.now() + 60000;
  while (reports().length < 4 && Date.now() < end) await sleep(100);
  const saved = join(viewer.home, "Downloads", "Largo_jpg.zip");
  assert.deepEqual(reports(), ["worker encodes: true", `Guardado en ${saved}.`, "ZIP links: 0", "Conversión cancelada. true"]);
  // Some time for a download that should not come.
  await sleep(1000);
  assert.deepEqual(readdirSync(join(viewer.home, "Downloads")), ["Largo_jpg.zip"]);
  await run("unzip", ["-tq", saved]);
  const unpacked = join(folder, "unzipped");
  await run("unzip", ["-q", saved, "-d", unpacked]);
  const sizes = [];
  for (const name of readdirSync(unpacked).sort()) {
    sizes.push([name, (await run("identify", ["-format", "%m %w %h", join(unpacked, name)])).stdout]);
  }
  assert.deepEqual(sizes, [
    ["Largo_pagina_01.jpg", "JPEG 2481 3508"],
    ["Largo_pagina_02.jpg", "JPEG 2481 3508"],
    ["Largo_pagina_03.jpg", "JPEG 2481 3508"],
  ]);
  await close(viewer, windowId);
});

test("in WebKit too, a photo cut short and a drawing that taints the canvas are refused when added; the PDF holds the rest", async (t) => {
  const viewer = startProgram([], { executable: "FolventoPDF-test", env: { FOLVENTO_TEST_PAGE_SCRIPT: DAMAGED_PHOTOS_SCRIPT } });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  const reports = () => viewer.output().stdout.split("\n").filter((line) => line.startsWith("report ")).map((line) => JSON.parse(line.slice(7)));
  const end = Date.now() + 30000;
  while (reports().length < 2 && Date.now() < end) await sleep(100);
  const saved = join(viewer.home, "Downloads", "Mis_fotos.pdf");
  assert.deepEqual(reports(), [
    "1 fotos listas. «cortada.jpg» está dañada y no se añadió. " +
      "«dibujo.svg» es un dibujo SVG que no se puede convertir y no se añadió. Guárdalo antes como PNG o JPG.",
    `Guardado en ${saved}.`,
  ]);
  const { stdout } = await run("pdfinfo", [saved]);
  assert.match(stdout, /^Pages:\s+1$/m);
  await close(viewer, windowId);
});

test("in WebKit, a 12 MP photo taken turned stands upright on its page at 2200 px", async (t) => {
  const viewer = startProgram([], { executable: "FolventoPDF-test", env: { FOLVENTO_TEST_PAGE_SCRIPT: TAGGED_PHOTO_SCRIPT } });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  const reports = () => viewer.output().stdout.split("\n").filter((line) => line.startsWith("report ")).map((line) => JSON.parse(line.slice(7)));
  const end = Date.now() + 60000;
  while (reports().length < 2 && Date.now() < end) await sleep(100);
  const saved = join(viewer.home, "Downloads", "Mis_fotos.pdf");
  // The list's thumbnail is made from the small copy, upright.
  assert.deepEqual(reports(), ["1 fotos listas. 105x140", `Guardado en ${saved}.`]);
  await qpdfCheck(saved);
  const { stdout } = await run("pdfimages", ["-list", saved]);
  assert.match(stdout.split("\n")[2], /^\s*1\s+0\s+image\s+1650\s+2200\s+rgb\s+3\s+8\s+jpeg/);
  // Red on top, blue below, in poppler's drawing of the page.
  const { stdout: pixels } = await run("pdftoppm", ["-r", "10", "-scale-to-x", "10", "-scale-to-y", "14", saved], { encoding: "buffer" });
  const body = pixels.subarray(pixels.length - 10 * 14 * 3);
  const at = (x, y) => [...body.subarray((y * 10 + x) * 3, (y * 10 + x) * 3 + 3)];
  const [top, bottom] = [at(5, 4), at(5, 10)];
  assert.ok(top[0] > 150 && top[2] < 100, `top ${top}`);
  assert.ok(bottom[2] > 150 && bottom[0] < 100, `bottom ${bottom}`);
  await close(viewer, windowId);
});
