// The edit-and-sign page in the real window (GTK + WebKitGTK), driven as a
// person would: the reader's tool menu by keyboard, GTK's file chooser, a
// signature drawn on the pad with the pointer, placed with Enter, prepared
// and saved; the copy lands in the download folder and real readers open it.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { after, before, test } from "node:test";

import { PDFDocument, StandardFonts, rgb } from "pdf-lib";
import {
  capture,
  closeByWindowManager,
  dragWithPointer,
  pressKeys,
  sleep,
  startProgram,
  waitForClipboard,
  waitForPageEvents,
  waitForWindow,
  windowGeometry,
} from "./window-harness.mjs";

const run = promisify(execFile);

let fixtureFolder;
let pdfPath;
before(async () => {
  fixtureFolder = mkdtempSync(join(tmpdir(), "folvento-firma-window-"));
  pdfPath = join(fixtureFolder, "contrato.pdf");
  // One page, so that both page buttons are disabled and out of the Tab order.
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.HelveticaBold);
  pdf.addPage([595, 842]).drawText("CONTRATO", { x: 60, y: 760, size: 40, font, color: rgb(0, 0, 0) });
  writeFileSync(pdfPath, await pdf.save());
});
after(() => rmSync(fixtureFolder, { recursive: true, force: true }));

async function activeWindowName() {
  try {
    return (await run("xdotool", ["getactivewindow", "getwindowname"])).stdout.trim();
  } catch {
    return "";
  }
}

// Waits until `found(picture)` gives something for the window's picture.
async function waitForPicture(windowId, found, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const result = found(await capture(windowId));
    if (result) return result;
    if (Date.now() > end) throw new Error(`not shown in time: ${what}`);
    await sleep(250);
  }
}

// The first white run of `minimum` to `maximum` pixels, scanning rows from
// the top: the page preview (595 px), or the signature pad (460 px) above it.
function whiteRun({ width, height, pixels }, minimum, maximum = Infinity) {
  for (let y = 0; y < height; y += 1) {
    let start = -1;
    for (let x = 0; x <= width; x += 1) {
      const i = (y * width + x) * 3;
      const white = x < width && pixels[i] > 250 && pixels[i + 1] > 250 && pixels[i + 2] > 250;
      if (white && start < 0) start = x;
      if (!white && start >= 0) {
        if (x - start >= minimum && x - start <= maximum) return { left: start, top: y, width: x - start };
        start = -1;
      }
    }
  }
  return null;
}

test("a signature drawn in the real window is saved into the download folder in a PDF that real readers open, and shared", async (t) => {
  const home = mkdtempSync(join(tmpdir(), "folvento-window-"));
  t.after(() => rmSync(home, { recursive: true, force: true, maxRetries: 5 }));
  const viewer = startProgram([], { executable: "FolventoPDF-test", home });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  await sleep(1500); // the reader page is up

  // Reader: file chooser, ✕, the tool menu (Enter opens it), its first link, then "Editar y firmar".
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Return", "Tab", "Tab", "Return");
  await sleep(1500);
  // Tool page: the back link, then the file input, which opens GTK's chooser.
  await pressKeys(windowId, "Tab", "Tab", "Return");
  const end = Date.now() + 15000;
  while ((await activeWindowName()) === "Folvento PDF" && Date.now() < end) await sleep(200);
  await run("xdotool", ["key", "ctrl+l"]);
  await sleep(500);
  await run("xdotool", ["type", "--delay", "15", pdfPath]);
  await sleep(300);
  await run("xdotool", ["key", "Return"]);
  // The page preview: a wide white area.
  await waitForPicture(windowId, (picture) => whiteRun(picture, 590, 600), "the page preview");

  // From the file input: the page field, "Texto", "Fecha", "Firma" (the page buttons are disabled).
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Tab", "Return");
  const pad = await waitForPicture(windowId, (picture) => whiteRun(picture, 440, 480), "the signature pad");
  const { X, Y } = await windowGeometry(windowId);
  await dragWithPointer(X + pad.left + 60, Y + pad.top + 40, X + pad.left + 380, Y + pad.top + 110);

  // Pressing on the pad moved the Tab starting point there: "Borrar dibujo",
  // the size, then the preview, where Enter places at the page's centre.
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Return");
  // The element list, "Mover", "Eliminar", "Deshacer", the name field, then "Preparar PDF".
  await pressKeys(windowId, ...Array(6).fill("Tab"), "Return");
  await sleep(1500);
  // The button gave up the focus while disabled; the next Tab reaches "Guardar una copia".
  await pressKeys(windowId, "Tab", "Return");
  const [saved] = await waitForPageEvents(viewer, "folvento-descarga", 1);

  const downloads = join(home, "Downloads");
  assert.deepEqual(saved.detail, { name: "contrato-firmado.pdf", path: join(downloads, "contrato-firmado.pdf") });
  assert.deepEqual(readdirSync(downloads), ["contrato-firmado.pdf"]);
  const file = saved.detail.path;
  const { stdout: check } = await run("qpdf", ["--check", file]);
  assert.match(check, /No syntax or stream encoding errors found/);
  // The signature is one picture with a transparency mask, as drawn.
  const { stdout: images } = await run("pdfimages", ["-list", file]);
  const kinds = images.split("\n").slice(2).filter(Boolean).map((line) => line.trim().split(/\s+/)[2]);
  assert.deepEqual(kinds, ["image", "smask"]);
  // Its ink lies right and below the page's centre, where Enter placed its top-left corner.
  const { stdout: pgm } = await run("pdftoppm", ["-gray", "-r", "72", "-singlefile", file], { encoding: "buffer", maxBuffer: 16 * 1024 * 1024 });
  const header = pgm.toString("latin1", 0, 32).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  const width = Number(header[1]);
  const grey = pgm.subarray(header[0].length);
  const ink = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (let y = 200; y < Number(header[2]); y += 1) {
    for (let x = 0; x < width; x += 1) {
      if (grey[y * width + x] < 128) {
        ink.left = Math.min(ink.left, x);
        ink.top = Math.min(ink.top, y);
        ink.right = Math.max(ink.right, x);
        ink.bottom = Math.max(ink.bottom, y);
      }
    }
  }
  assert.ok(ink.left >= 297 && ink.top >= 421 && ink.right <= 297 + 130 && ink.bottom <= 421 + 80, `ink at ${JSON.stringify(ink)}`);

  // "Copiar PDF para compartir", next to the link: the same PDF as a file on the clipboard.
  await pressKeys(windowId, "Tab", "Return");
  const uriList = await waitForClipboard("text/uri-list");
  const copy = fileURLToPath(uriList.trim());
  assert.equal(basename(copy), "Folvento - contrato-firmado.pdf");
  assert.deepEqual(readFileSync(copy), readFileSync(file));

  await closeByWindowManager(windowId);
  await Promise.race([viewer.exited, sleep(15000)]);
});
