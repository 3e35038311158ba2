// The program as a desktop sees it: options answered on the terminal, the
// window's icon and class, and the open dialog behind "Abrir PDF".
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { PDFDocument, StandardFonts, rgb } from "pdf-lib";
import {
  buildDir,
  closeByWindowManager,
  frameExtents,
  pressKeys,
  sleep,
  startProgram,
  waitForPageShown,
  waitForWindow,
  waitForWindowText,
  windowGeometry,
  windowProperties,
  windowsOf,
} from "./window-harness.mjs";

const run = promisify(execFile);
const program = join(buildDir, "bin", "FolventoPDF");

let folder;
let pdfBytes;
before(async () => {
  folder = mkdtempSync(join(tmpdir(), "folvento-desktop-"));
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.HelveticaBold);
  pdf.addPage([600, 800]).drawText("Folvento", { x: 40, y: 690, size: 80, font, color: rgb(0, 0, 0) });
  pdfBytes = await pdf.save();
});
after(() => rmSync(folder, { recursive: true, force: true }));

describe("options on the command line", () => {
  test("--help and --version answer on standard output without a display and exit 0", async () => {
    const env = { ...process.env, LANG: "C.UTF-8" };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const help = await run(program, ["--help"], { env });
    assert.match(help.stdout, /^Uso: FolventoPDF \[ARCHIVO\.pdf\]/);
    assert.match(help.stdout, /--registrar/);
    assert.equal(help.stderr, "");
    const version = await run(program, ["--version", "ignored"], { env });
    assert.match(version.stdout, /^Folvento PDF \d+\.\d+\.\d+\n$/);
    // A full standard output is a failed run, not a silent success.
    const full = await new Promise((resolve) =>
      execFile("sh", ["-c", `"${program}" --version >/dev/full`], { env }, (error) => resolve(error?.code ?? 0)));
    assert.equal(full, 1);
  });

  test("a file really named --help opens as ./--help, in a window with the program's icon and class", async (t) => {
    const work = join(folder, "options");
    mkdirSync(work, { recursive: true });
    writeFileSync(join(work, "--help"), pdfBytes);
    const viewer = startProgram(["./--help"], { cwd: work });
    t.after(viewer.cleanup);
    const windowId = await waitForWindow(viewer.child.pid);
    await waitForPageShown(windowId);
    const properties = await windowProperties(windowId);
    assert.equal(properties.wmClass, 'WM_CLASS(STRING) = "FolventoPDF", "FolventoPDF"');
    for (const size of ["16x16", "32x32", "48x48", "64x64", "128x128"]) assert.ok(properties.iconSizes.includes(size), properties.iconSizes.join(" "));
    await closeByWindowManager(windowId);
    assert.equal((await viewer.exited).code, 0);
  });
});

// A HOME whose user-dirs configuration names a documents folder holding a
// PDF and a text file.
function homeWithDocuments() {
  const home = mkdtempSync(join(tmpdir(), "folvento-chooser-"));
  const documents = join(home, "Documentos");
  mkdirSync(join(home, "config"), { recursive: true });
  mkdirSync(documents);
  writeFileSync(join(home, "config", "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Documentos"\n');
  writeFileSync(join(documents, "informe.pdf"), pdfBytes);
  writeFileSync(join(documents, "notas.txt"), "no es un PDF\n");
  return home;
}

// A HOME given to startProgram stays for its owner; as in its own clean-up,
// the browser view's helper process may still write caches for a moment.
function removeAfter(viewer) {
  viewer.cleanup();
  rmSync(viewer.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

async function openChooser(viewer) {
  const windowId = await waitForWindow(viewer.child.pid);
  // Keys pressed before the page has loaded go nowhere.
  await waitForWindowText(windowId, /para empezar/);
  // Keyboard focus is in the page: Tab reaches "Abrir PDF", Space presses it.
  await pressKeys(windowId, "Tab", "space");
  const end = Date.now() + 15000;
  for (;;) {
    const [dialogId] = await windowsOf(viewer.child.pid, "Abrir PDF");
    if (dialogId) return { windowId, dialogId };
    if (Date.now() > end) throw new Error("no dialog titled «Abrir PDF»");
    await sleep(150);
  }
}

async function outerSize(windowId) {
  const geometry = await windowGeometry(windowId);
  const frame = await frameExtents(windowId);
  return { width: geometry.WIDTH + frame.left + frame.right, height: geometry.HEIGHT + frame.top + frame.bottom };
}

describe("the open dialog of «Abrir PDF»", () => {
  test("is titled, filtered to PDFs, starts in the documents folder, fits the viewer, and opens the chosen file", async (t) => {
    const home = homeWithDocuments();
    const viewer = startProgram([], { home });
    t.after(() => removeAfter(viewer));
    const { windowId, dialogId } = await openChooser(viewer);

    const dialog = await outerSize(dialogId);
    const window = await outerSize(windowId);
    assert.ok(dialog.width <= window.width && dialog.height <= window.height, JSON.stringify({ dialog, window }));

    const text = await waitForWindowText(dialogId, /informe\.pdf/);
    assert.match(text, /Documentos PDF/);
    assert.match(text, /Documentos/);
    assert.match(text, /informe\.pdf/);
    assert.doesNotMatch(text, /notas/);

    // Typing a name goes to the location field; Return opens it.
    await pressKeys(dialogId, "i", "n", "f", "o", "r", "m", "e", "period", "p", "d", "f", "Return");
    await waitForPageShown(windowId);
    assert.deepEqual(await windowsOf(viewer.child.pid, "Abrir PDF"), []);
    await closeByWindowManager(windowId);
    assert.equal((await viewer.exited).code, 0);
  });

  test("speaks the desktop's language where a Spanish locale is installed", async (t) => {
    // A private copy of the Spanish locale, so the test needs no system-wide one.
    const locales = join(folder, "locales");
    mkdirSync(locales, { recursive: true });
    await run("localedef", ["-i", "es_ES", "-f", "UTF-8", join(locales, "es_ES.UTF-8")]);
    const home = homeWithDocuments();
    const spanish = { LOCPATH: locales, LANG: "es_ES.UTF-8", LC_ALL: "es_ES.UTF-8", LANGUAGE: "" };
    const viewer = startProgram([], { home, env: spanish });
    t.after(() => removeAfter(viewer));
    const { dialogId } = await openChooser(viewer);
    // GTK's own texts: the places list and the buttons.
    const text = await waitForWindowText(dialogId, /Otras ubicaciones/);
    assert.match(text, /Otras ubicaciones/);
    assert.match(text, /Recientes/);
  });
});
