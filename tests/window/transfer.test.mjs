// Files leaving the real window (GTK + WebKitGTK): shared onto the desktop
// clipboard, saved as downloads, printed; and a file dropped in from another
// program. Driven with the keyboard, as a person without a mouse would.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";

import JSZip from "jszip";
import { PDFDocument, StandardFonts, rgb } from "pdf-lib";
import {
  childrenOf,
  closeByWindowManager,
  dropFileAt,
  pageEvents,
  pressKeys,
  processAlive,
  readClipboard,
  sleep,
  startProgram,
  waitForClipboard,
  waitForPageEvents,
  waitForPageShown,
  waitForWindow,
  waitForWindowText,
  windowGeometry,
} from "./window-harness.mjs";

const run = promisify(execFile);
const PAGE_WORDS = ["PRIMERA", "SEGUNDA", "TERCERA"];
// Characters that file URIs encode (space, "ñ", "#") and that WebKit drops
// from a download's name (":", "?").
const SOURCE_NAME = "Año: #1 ¿informe?.pdf";
const SHARED_NAME = "Folvento - Año_ _1 _informe_.pdf";
const SHARED_URI_NAME = "Folvento%20-%20A%C3%B1o_%20_1%20_informe_.pdf";
const EXPORT_NAME = "Año: #1 ¿informe?.docx";  // the download name the page gives the link
const SAVED_STEM = "Año_ #1 ¿informe_";         // WebKit's suggestion, as stored

let fixtureFolder;
let pdfPath;
let pdfBytes;
before(async () => {
  fixtureFolder = mkdtempSync(join(tmpdir(), "folvento-transfer-fixtures-"));
  // Space, "ñ" and "#" must survive the trip through file URIs.
  pdfPath = join(fixtureFolder, SOURCE_NAME);
  // One large word near the top of each 600 × 800 pt page: visible in the
  // window, selectable for Word, and readable by OCR on a printed sheet.
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.HelveticaBold);
  for (const word of PAGE_WORDS) {
    pdf.addPage([600, 800]).drawText(word, { x: 40, y: 690, size: 80, font, color: rgb(0, 0, 0) });
  }
  pdfBytes = Buffer.from(await pdf.save());
  writeFileSync(pdfPath, pdfBytes);
});
after(() => rmSync(fixtureFolder, { recursive: true, force: true }));

// Tab order of the reader: file chooser, ✕, the "Herramientas PDF" summary
// (Enter opens it), its six tool links, then the document's buttons.
const EXTRAS = ["export-table", "print", "share", "word"];
function keysToPress(button) {
  return ["Tab", "Tab", "Tab", "Return", ...Array(6 + EXTRAS.indexOf(button) + 1).fill("Tab"), "Return"];
}

async function openViewer(t, args, options = {}) {
  const viewer = startProgram(args, { executable: "FolventoPDF-test", ...options });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  return { viewer, windowId };
}

// Also waits for the browser view's helper processes, which may still be
// writing into the run's HOME for a moment.
async function closeAndWait(viewer, windowId) {
  const helpers = childrenOf(viewer.child.pid);
  await closeByWindowManager(windowId);
  const outcome = await Promise.race([viewer.exited, sleep(15000).then(() => ({ code: "timeout" }))]);
  assert.deepEqual(outcome, { code: 0, signal: null }, JSON.stringify(viewer.output()));
  const end = Date.now() + 10000;
  while (helpers.some(processAlive) && Date.now() < end) await sleep(200);
}

// A HOME prepared before the program starts; removed by the test.
function preparedHome(t) {
  const home = mkdtempSync(join(tmpdir(), "folvento-window-"));
  t.after(() => rmSync(home, { recursive: true, force: true, maxRetries: 5 }));
  return home;
}

const mode = (path) => statSync(path).mode & 0o777;

describe("sharing, saving and printing from the real window", () => {
  test("Copiar PDF para compartir puts a private copy on the clipboard as a file, which outlives the program", async (t) => {
    const { viewer, windowId } = await openViewer(t, [pdfPath]);
    await waitForPageShown(windowId);
    await pressKeys(windowId, ...keysToPress("share"));

    // What a file manager and a mail program paste.
    const uriList = await waitForClipboard("text/uri-list");
    assert.match(uriList, /^file:\/\/\/[^\r\n]+\r\n$/);
    const uri = uriList.slice(0, -2);
    assert.equal(await readClipboard("x-special/gnome-copied-files"), `copy\n${uri}`);
    const copy = fileURLToPath(uri);
    assert.equal(await readClipboard("UTF8_STRING"), copy);
    assert.ok(uri.endsWith(`/${SHARED_URI_NAME}`), uri);

    assert.equal(basename(copy), SHARED_NAME);
    const copyFolder = dirname(copy);
    const shareFolder = join(viewer.home, "cache", "FolventoPDF", "compartir");
    assert.equal(dirname(copyFolder), shareFolder);
    assert.match(basename(copyFolder), /^copia-\d+$/);
    assert.deepEqual(readFileSync(copy), pdfBytes);
    assert.deepEqual([mode(shareFolder), mode(copyFolder), mode(copy)], [0o700, 0o700, 0o600]);
    assert.deepEqual(readdirSync(copyFolder), [basename(copy)]);

    // No clipboard manager runs here: a small process of ours goes on
    // offering the copy after the viewer has ended, so it can still be pasted.
    await closeAndWait(viewer, windowId);
    const keepers = await keeperProcesses(copy);
    assert.equal(keepers.length, 1, "one keeper offers the copy");
    assert.ok(!keepers.includes(viewer.child.pid));
    const targets = (await readClipboard("TARGETS")).split("\n").filter(Boolean);
    for (const target of ["x-special/gnome-copied-files", "text/uri-list", "UTF8_STRING"]) assert.ok(targets.includes(target), target);
    assert.equal(await readClipboard("text/uri-list"), uriList);
    assert.deepEqual(readFileSync(fileURLToPath((await readClipboard("text/uri-list")).trim())), pdfBytes);

    // Another program copying something ends the keeper at once.
    const other = execFile("xclip", ["-selection", "clipboard", "-i", "-loops", "1"]);
    other.stdin.end("otra cosa");
    const end = Date.now() + 10000;
    while (processAlive(keepers[0]) && Date.now() < end) await sleep(100);
    assert.equal(processAlive(keepers[0]), false, "the keeper ended when the clipboard was taken");
    assert.equal(await readClipboard("UTF8_STRING"), "otra cosa");
    assert.deepEqual(readFileSync(copy), pdfBytes, "the copy itself stays for a later share to tidy");
  });

  test("Exportar Word twice saves two files in ~/Downloads, created when missing, and tells the page where", async (t) => {
    const home = preparedHome(t);  // no user-dirs configuration: GLib names no download folder
    const { viewer, windowId } = await openViewer(t, [pdfPath], { home });
    await waitForPageShown(windowId);
    await pressKeys(windowId, ...keysToPress("word"));
    await waitForPageEvents(viewer, "folvento-descarga", 1);
    // The button is disabled while the export runs, which takes the focus
    // from it; the next Tab starts from it again.
    await pressKeys(windowId, "Tab", "shift+Tab", "Return");
    const events = await waitForPageEvents(viewer, "folvento-descarga", 2);

    const downloads = join(home, "Downloads");
    const expected = [`${SAVED_STEM}.docx`, `${SAVED_STEM} (1).docx`].map((name) => join(downloads, name));
    // The page hears of its file under the name it gave the link, not WebKit's.
    assert.deepEqual(
      events.map((event) => event.detail),
      expected.map((path) => ({ name: EXPORT_NAME, path })),
    );
    assert.deepEqual(readdirSync(downloads).sort(), expected.map((path) => basename(path)).sort());
    for (const path of expected) assert.deepEqual(await wordsOfDocx(path), PAGE_WORDS, path);
    // The page took the report as being about its own file (read back by OCR,
    // which may see a space in the long temporary path).
    const saidSaved = /Guardado en \/.*Downloads\/.*\(1\)\.docx\./;
    assert.match(await waitForWindowText(windowId, saidSaved), saidSaved);
    await closeAndWait(viewer, windowId);
  });

  test("a save goes to the configured download folder and never replaces a file there", async (t) => {
    const home = preparedHome(t);
    mkdirSync(join(home, "config"));
    writeFileSync(join(home, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Descargas"\n');
    const downloads = join(home, "Descargas");
    mkdirSync(downloads);
    writeFileSync(join(downloads, `${SAVED_STEM}.docx`), "anterior");

    const { viewer, windowId } = await openViewer(t, [pdfPath], { home });
    await waitForPageShown(windowId);
    await pressKeys(windowId, ...keysToPress("word"));
    const [event] = await waitForPageEvents(viewer, "folvento-descarga", 1);

    const saved = join(downloads, `${SAVED_STEM} (1).docx`);
    assert.deepEqual(event.detail, { name: EXPORT_NAME, path: saved });
    assert.equal(readFileSync(join(downloads, `${SAVED_STEM}.docx`), "utf8"), "anterior");
    assert.deepEqual(await wordsOfDocx(saved), PAGE_WORDS);
    assert.equal(existsSync(join(home, "Downloads")), false);
    await closeAndWait(viewer, windowId);
  });

  test("a save that cannot be stored is reported to the page and leaves no file", async (t) => {
    const home = preparedHome(t);
    writeFileSync(join(home, "Downloads"), "a file where the folder should be");

    const { viewer, windowId } = await openViewer(t, [pdfPath], { home });
    await waitForPageShown(windowId);
    await pressKeys(windowId, ...keysToPress("word"));
    const [event] = await waitForPageEvents(viewer, "folvento-descarga", 1);

    assert.deepEqual(event.detail, {
      name: EXPORT_NAME,
      error: `«${join(home, "Downloads")}» no es una carpeta.`,
    });
    // A reason the person can act on, in Spanish.
    const saidFailed = /No se pudo guardar «.*informe.\.docx»: .*no es una carpeta/;
    assert.match(await waitForWindowText(windowId, saidFailed), saidFailed);
    // Neither in the folder's place nor where WebKit would have put it by itself.
    assert.equal(readFileSync(join(home, "Downloads"), "utf8"), "a file where the folder should be");
    assert.deepEqual(readdirSync(home).filter((name) => name.endsWith(".docx")), []);
    await closeAndWait(viewer, windowId);
  });

  test("Imprimir prints every page on a sheet of its own", async (t) => {
    const output = join(mkdtempSync(join(tmpdir(), "folvento-print-")), "impreso.pdf");
    t.after(() => rmSync(dirname(output), { recursive: true, force: true }));
    const { viewer, windowId } = await openViewer(t, [pdfPath, output]);
    await waitForPageShown(windowId);
    await pressKeys(windowId, ...keysToPress("print"));

    const info = await waitForPrintedPdf(output);
    assert.match(info, /^Pages:\s+3$/m);
    assert.match(info, /^Page size:\s+595(\.\d+)? x 842(\.\d+)? pts \(A4\)$/m);
    // One picture per sheet, 600 × 800 pt drawn at 1.5 so the longer side is 1200 px.
    const { stdout: images } = await run("pdfimages", ["-list", output]);
    const rows = images.split("\n").slice(2).filter(Boolean).map((line) => line.trim().split(/\s+/));
    assert.deepEqual(rows.map(([page, , , width, height]) => [page, width, height]), [
      ["1", "900", "1200"],
      ["2", "900", "1200"],
      ["3", "900", "1200"],
    ]);
    for (const [index, word] of PAGE_WORDS.entries()) {
      assert.equal(await printedText(output, index + 1), word, `sheet ${index + 1}`);
    }
    await closeAndWait(viewer, windowId);
  });

  test("a one-page A4 document prints on exactly one sheet", async (t) => {
    // An A4 page fills the printable width and is taller than the sheet's
    // printable height at that width: its picture must shrink, not spill.
    const folder = mkdtempSync(join(tmpdir(), "folvento-print-a4-"));
    t.after(() => rmSync(folder, { recursive: true, force: true }));
    const a4 = await PDFDocument.create();
    const font = await a4.embedFont(StandardFonts.HelveticaBold);
    a4.addPage([595.28, 841.89]).drawText("UNICA", { x: 40, y: 730, size: 80, font, color: rgb(0, 0, 0) });
    const source = join(folder, "una-a4.pdf");
    writeFileSync(source, await a4.save());
    const output = join(folder, "impreso.pdf");
    const { viewer, windowId } = await openViewer(t, [source, output]);
    await waitForPageShown(windowId);
    await pressKeys(windowId, ...keysToPress("print"));
    assert.match(await waitForPrintedPdf(output), /^Pages:\s+1$/m);
    // Its picture is as tall as the rule allows on paper: at most 265 mm.
    const { stdout: images } = await run("pdfimages", ["-list", output]);
    const [, , , , height, , , , , , , , , yPpi] = images.split("\n")[2].trim().split(/\s+/);
    const heightMm = (Number(height) / Number(yPpi)) * 25.4;
    assert.ok(heightMm > 255 && heightMm <= 266, `printed picture ${heightMm} mm high`);
    assert.equal(await printedText(output, 1), "UNICA");
    await closeAndWait(viewer, windowId);
  });

  test("a PDF dropped from another program opens in the page", async (t) => {
    const { viewer, windowId } = await openViewer(t, []);
    await sleep(1500);  // the reader page is up and waiting for a file
    assert.deepEqual(pageEvents(viewer), []);
    const { X, Y, WIDTH, HEIGHT } = await windowGeometry(windowId);
    // The window took the drop (a refused one would say "failed").
    assert.deepEqual(await dropFileAt(pdfPath, X + Math.floor(WIDTH / 2), Y + Math.floor(HEIGHT / 2)), ["begun", "accepted", "ended"]);

    const [dropped] = await waitForPageEvents(viewer, "folvento-archivo-soltado", 1, 15000);
    assert.equal(dropped.detail.name, basename(pdfPath));
    assert.equal(dropped.detail.size, pdfBytes.length);
    await waitForPageShown(windowId);
    await closeAndWait(viewer, windowId);
  });
});

// Process ids of clipboard keepers offering `file`.
async function keeperProcesses(file) {
  const { stdout } = await run("pgrep", ["-f", "-x", `.*/folvento-portapapeles ${file}`]).catch(() => ({ stdout: "" }));
  return stdout.split("\n").filter(Boolean).map(Number);
}

// The page's words in a saved Word file, in order: the whole export arrived.
async function wordsOfDocx(path) {
  const archive = await JSZip.loadAsync(readFileSync(path));
  const body = await archive.file("word/document.xml").async("string");
  return [...body.matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>/g)].map((match) => match[1]).filter((text) => text.trim() !== "");
}

// The printer writes its file while the page goes on; it is complete once
// pdfinfo reads it and its size holds still.
async function waitForPrintedPdf(path, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let lastSize = -1;
  for (;;) {
    if (existsSync(path)) {
      const size = statSync(path).size;
      if (size > 0 && size === lastSize) {
        try {
          return (await run("pdfinfo", [path])).stdout;
        } catch {
          // not finished yet
        }
      }
      lastSize = size;
    }
    if (Date.now() > end) throw new Error(`no printed PDF at ${path}`);
    await sleep(300);
  }
}

// The sheets are pictures: OCR (tesseract) reads the page's word back.
async function printedText(pdf, page) {
  const folder = mkdtempSync(join(tmpdir(), "folvento-sheet-"));
  try {
    const prefix = join(folder, "sheet");
    await run("pdftoppm", ["-f", String(page), "-l", String(page), "-r", "100", "-png", "-singlefile", pdf, prefix]);
    const { stdout } = await run("tesseract", [`${prefix}.png`, "-"]);
    return stdout.trim();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
