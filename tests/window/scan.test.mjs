// The scan-to-PDF page in the real window (GTK + WebKitGTK): reached from the
// reader's menu, a photo chosen in GTK's own file dialog, the PDF saved into
// the download folder; and the camera, whose requests the host puts to the
// user in its own dialog (the test build has WebKit's fake camera).
// Driven with the keyboard, as a person without a mouse would. And photos
// that are cut short or cannot be read back, refused by name in WebKit too.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";

import { PDFDocument } from "pdf-lib";
import { cornersAt, pngOf, sheetPhoto } from "../fixtures/scan/sheet-photo.mjs";
import {
  closeByWindowManager,
  pressKeys,
  readWindowText,
  sleep,
  startProgram,
  waitForPageEvents,
  waitForWindow,
  waitForWindowText,
  windowsOf,
} from "./window-harness.mjs";

const run = promisify(execFile);

let fixtureFolder;
let photoPath;
before(() => {
  fixtureFolder = mkdtempSync(join(tmpdir(), "folvento-scan-window-"));
  photoPath = join(fixtureFolder, "hoja.png");
  const [w, h] = [675, 900];
  const corners = cornersAt([[0.2, 0.1], [0.8, 0.12], [0.85, 0.9], [0.15, 0.88]], w, h);
  writeFileSync(photoPath, pngOf(sheetPhoto(w, h, corners, { text: true }), w, h));
});
after(() => rmSync(fixtureFolder, { recursive: true, force: true }));

// From the reader without a document: file chooser, ✕, the menu's summary
// (Enter opens it), then its first link, "Escanear a PDF".
const TO_SCANNER = ["Tab", "Tab", "Tab", "Return", "Tab", "Return"];
// On the scanner: "← Visor de PDF", "Abrir cámara", the photo input.
const TO_CAMERA = ["Tab", "Tab"];
const TO_PHOTOS = ["Tab", "Tab", "Tab"];
// From the photo input with one sheet: the mode, three sheet buttons, the
// four corners, the view switch, "Eliminar página" (up and down are
// disabled), "Página 1", the name field, the searchable box, "Guardar PDF".
const PHOTOS_TO_SAVE = Array(14).fill("Tab");

async function openScanner(t) {
  const viewer = startProgram([], { executable: "FolventoPDF-test" });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  // The reader has drawn its empty state once its title bar text shows.
  await waitForWindowText(windowId, /Abrir PDF/);
  await pressKeys(windowId, ...TO_SCANNER);
  // The back link is the scanner's own (the reader's menu names the page too).
  assert.match(await waitForWindowText(windowId, /Visor de PDF/), /Visor de PDF/);
  return { viewer, windowId };
}

// Every visible window of the program (xdotool exits 1 when there is none).
async function windowsOfProgram(pid) {
  const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--pid", String(pid), "--name", "."]).catch((error) => ({
    stdout: error.stdout ?? "",
  }));
  return stdout.split("\n").filter(Boolean);
}

// A window of the program other than the main one, once it appears.
async function waitForDialog(pid, mainWindow, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const others = (await windowsOfProgram(pid)).filter((id) => id !== mainWindow);
    if (others.length > 0) return others[0];
    if (Date.now() > end) throw new Error("no dialog appeared");
    await sleep(200);
  }
}

async function waitForDialogGone(pid, dialog, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (!(await windowsOfProgram(pid)).includes(dialog)) return;
    if (Date.now() > end) throw new Error("the dialog stayed open");
    await sleep(200);
  }
}

// Run in every page of the window: from the reader to the scanner, where it
// hands the photo input a whole JPEG, the same cut short and an SVG with HTML
// inside (which taints a canvas), made in the page, and reports the status.
const DAMAGED_PHOTOS_SCRIPT = `(async () => {
  const until = async (find) => { for (;;) { const found = find(); if (found) return found; await new Promise((r) => setTimeout(r, 50)); } };
  if (!location.pathname.includes("/tools/")) { location.href = "tools/escaner/"; return; }
  const canvas = document.createElement("canvas");
  [canvas.width, canvas.height] = [400, 300];
  const context = canvas.getContext("2d");
  context.fillStyle = "#2e2a26"; context.fillRect(0, 0, 400, 300);
  context.fillStyle = "#ebe9e3"; context.fillRect(60, 40, 280, 220);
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
  const status = document.getElementById("status");
  await until(() => status.textContent.includes("añadidas"));
  kwaTestReport(status.textContent);
})().catch((error) => kwaTestReport(String(error)));`;

// Run in every page: from the reader to the scanner, where it hands the
// photo input a photo of a printed page (drawn in the page), ticks the
// searchable box, saves, and reports the outcome line.
const SEARCHABLE_SCRIPT = `(async () => {
  const until = async (find) => { for (;;) { const found = find(); if (found) return found; await new Promise((r) => setTimeout(r, 100)); } };
  if (!location.pathname.includes("/tools/")) { location.href = "tools/escaner/"; return; }
  const canvas = document.createElement("canvas");
  [canvas.width, canvas.height] = [1800, 2400];
  const context = canvas.getContext("2d");
  context.fillStyle = "#2e2a26"; context.fillRect(0, 0, 1800, 2400);
  context.fillStyle = "#f4f2ec"; context.fillRect(150, 150, 1500, 2100);
  context.fillStyle = "#111"; context.font = "38px DejaVu Sans, sans-serif";
  ${JSON.stringify(["El informe anual del ayuntamiento", "recoge las obras de la calle Mayor", "y el presupuesto del año próximo."])}
    .forEach((line, at) => context.fillText(line, 230, 330 + at * 70));
  const jpeg = await new Promise((r) => canvas.toBlob(r, "image/jpeg", 0.92));
  const choice = new DataTransfer();
  choice.items.add(new File([jpeg], "informe.jpg", { type: "image/jpeg" }));
  const input = document.getElementById("photos");
  input.files = choice.files;
  input.dispatchEvent(new Event("change"));
  await until(() => document.getElementById("status").textContent.includes("añadidas"));
  document.getElementById("searchable").checked = true;
  document.getElementById("save").click();
  const line = document.getElementById("output-status");
  await until(() => /Guardado en|No se/.test(line.textContent));
  kwaTestReport(line.textContent);
})().catch((error) => kwaTestReport(String(error)));`;

// The window's own question before leaving unsaved work, where the host asks
// it in a window of its own; otherwise the browser view asks inside the page.
const LEAVE_QUESTION_TITLE = "Folvento PDF · Salir";
const LEAVE_QUESTION_TEXT = /abandonar esta p.gina|Salir de esta p.gina/i;

// Closes the window, leaving any unsaved sheet if the window asks.
async function closeAndWait(viewer, windowId) {
  await closeByWindowManager(windowId);
  const end = Date.now() + 15000;
  let outcome = null;
  viewer.exited.then((exit) => (outcome = exit));
  while (!outcome && Date.now() < end) {
    const [question] = await windowsOf(viewer.child.pid, LEAVE_QUESTION_TITLE);
    if (question) await pressKeys(question, "alt+s");
    await sleep(200);
  }
  assert.deepEqual(outcome, { code: 0, signal: null }, JSON.stringify(viewer.output()));
}

// The question asked on leaving, in the host's window or inside the page:
// the window it shows in, once it shows.
async function waitForLeaveQuestion(viewer, windowId, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const [question] = await windowsOf(viewer.child.pid, LEAVE_QUESTION_TITLE);
    if (question) return question;
    if (LEAVE_QUESTION_TEXT.test(await readWindowText(windowId))) return windowId;
    if (Date.now() > end) throw new Error("leaving did not ask");
    await sleep(300);
  }
}

describe("scanning in the real window", () => {
  test("a photo chosen in the file dialog becomes a one-page A4 PDF in the download folder", async (t) => {
    const { viewer, windowId } = await openScanner(t);
    await pressKeys(windowId, ...TO_PHOTOS, "space");
    // GTK's file dialog takes a typed path in its location field (Ctrl+L),
    // once it has the keyboard.
    const chooser = await waitForDialog(viewer.child.pid, windowId);
    await sleep(500);
    await pressKeys(chooser, "ctrl+l");
    await run("xdotool", ["type", "--delay", "20", photoPath]);
    await sleep(300);
    await pressKeys(chooser, "Return");
    await waitForDialogGone(viewer.child.pid, chooser);
    const addedText = /1 fotos a.adidas . 1 recortes autom.ticos/;
    assert.match(await waitForWindowText(windowId, addedText, 20000), addedText);

    await pressKeys(windowId, ...PHOTOS_TO_SAVE, "Return");
    const [event] = await waitForPageEvents(viewer, "folvento-descarga", 1);
    const saved = join(viewer.home, "Downloads", "Documento escaneado.pdf");
    assert.deepEqual(event.detail, { name: "Documento escaneado.pdf", path: saved });
    // Where the file went shows under the button pressed.
    const report = /Guardado en \/.*Downloads/;
    assert.match(await waitForWindowText(windowId, report), report);
    assert.deepEqual(readdirSync(join(viewer.home, "Downloads")), ["Documento escaneado.pdf"]);
    const { stdout } = await run("qpdf", ["--check", saved]);
    assert.match(stdout, /No syntax or stream encoding errors/);
    const pdf = await PDFDocument.load(readFileSync(saved));
    // The straightened sheet is taller than wide: one portrait A4 page.
    assert.deepEqual(pdf.getPages().map((page) => [page.getWidth(), page.getHeight()]), [[595.28, 841.89]]);
    const { stdout: images } = await run("pdfimages", ["-list", saved]);
    assert.match(images.split("\n")[2], /\s+image\s+\d+\s+\d+\s+rgb\s+3\s+8\s+jpeg\s/);
    await closeAndWait(viewer, windowId);
  });

  test("the camera asks in a dialog of the host: Denegar gives the page's camera failure, Permitir opens the camera", async (t) => {
    const { viewer, windowId } = await openScanner(t);
    await pressKeys(windowId, ...TO_CAMERA, "Return");
    let dialog = await waitForDialog(viewer.child.pid, windowId);
    const question = /c.mara.*Denegar.*Permitir|Permitir.*Denegar/;
    assert.match(await waitForWindowText(dialog, question), question);
    // Denegar is the dialog's default button: Enter refuses.
    await pressKeys(dialog, "Return");
    await waitForDialogGone(viewer.child.pid, dialog);
    const refused = /No se pudo abrir la c.mara/;
    assert.match(await waitForWindowText(windowId, refused), refused);

    // The button was disabled while the browser asked, which took the focus
    // from it; the next Tab starts from it again.
    await pressKeys(windowId, "Tab", "shift+Tab", "Return");
    dialog = await waitForDialog(viewer.child.pid, windowId);
    assert.match(await waitForWindowText(dialog, question), question);
    // Permitir follows Denegar.
    await pressKeys(dialog, "Tab", "Return");
    await waitForDialogGone(viewer.child.pid, dialog);
    // The camera is open: the refusal no longer shows.
    await waitForWindowText(windowId, /Capturar hoja/, 15000);
    assert.doesNotMatch(await readWindowText(windowId), refused);
    // The fake camera's frame becomes a sheet: from "Abrir cámara" (focus
    // lost again), past the photo input to "Capturar hoja".
    await sleep(1500);
    await pressKeys(windowId, "Tab", "Tab", "Return");
    // OCR may read the digit 0 as the letter O.
    const captured = /1 fotos a.adidas . [01O] recortes autom.ticos/;
    assert.match(await waitForWindowText(windowId, captured, 15000), captured);

    // The sheet is not saved: leaving by "← Visor de PDF" (three back from
    // "Capturar hoja") asks first, and Escape stays on the page with the
    // sheet.
    await pressKeys(windowId, "shift+Tab", "shift+Tab", "shift+Tab", "Return");
    const leaveQuestion = await waitForLeaveQuestion(viewer, windowId);
    await pressKeys(leaveQuestion, "Escape");
    await sleep(1000);
    assert.deepEqual(await windowsOf(viewer.child.pid, LEAVE_QUESTION_TITLE), []);
    const stayed = await readWindowText(windowId);
    assert.doesNotMatch(stayed, LEAVE_QUESTION_TEXT);
    assert.match(stayed, captured);
    await closeAndWait(viewer, windowId);
  });

  test("a scan saved with searchable text lands in the download folder with its words findable", { timeout: 180000 }, async (t) => {
    const viewer = startProgram([], { executable: "FolventoPDF-test", env: { FOLVENTO_TEST_PAGE_SCRIPT: SEARCHABLE_SCRIPT } });
    t.after(viewer.cleanup);
    const windowId = await waitForWindow(viewer.child.pid);
    const end = Date.now() + 150000;
    const reports = () => viewer.output().stdout.split("\n").filter((line) => line.startsWith("report ")).map((line) => JSON.parse(line.slice(7)));
    while (reports().length === 0 && Date.now() < end) await sleep(200);
    const [outcome] = reports();
    assert.match(outcome ?? "", /Guardado en .*Documento escaneado\.pdf/);
    const file = join(viewer.home, "Downloads", "Documento escaneado.pdf");
    const { stdout } = await run("pdftotext", [file, "-"]);
    assert.match(stdout, /informe anual del ayuntamiento/);
    assert.match(stdout, /presupuesto/);
    await closeAndWait(viewer, windowId);
  });

  test("in WebKit too, a photo cut short and a drawing that taints the canvas are refused by name; the whole one is added", async (t) => {
    const viewer = startProgram([], { executable: "FolventoPDF-test", env: { FOLVENTO_TEST_PAGE_SCRIPT: DAMAGED_PHOTOS_SCRIPT } });
    t.after(viewer.cleanup);
    const windowId = await waitForWindow(viewer.child.pid);
    const end = Date.now() + 30000;
    const reports = () => viewer.output().stdout.split("\n").filter((line) => line.startsWith("report ")).map((line) => JSON.parse(line.slice(7)));
    while (reports().length === 0 && Date.now() < end) await sleep(100);
    assert.deepEqual(reports(), [
      "1 fotos añadidas · 1 recortes automáticos. «cortada.jpg» está dañada y no se añadió. " +
        "«dibujo.svg» es un dibujo SVG que no se puede convertir y no se añadió. Guárdalo antes como PNG o JPG.",
    ]);
    await closeAndWait(viewer, windowId);
  });
});
