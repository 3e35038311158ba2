// The page organiser and the compressor in the real window (GTK + WebKitGTK),
// driven with the keyboard: reached from the reader's menu, a file chosen in
// GTK's own file dialog, and the copy stored in the download folder.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";

import { makeEditorFixtures } from "../fixtures/make-editor-fixtures.mjs";
import { pageBoxes } from "../lib/editor-page.mjs";
import {
  closeByWindowManager,
  pressKeys,
  sleep,
  startProgram,
  waitForPageEvents,
  waitForPageShown,
  waitForWindow,
  waitForWindowText,
} from "./window-harness.mjs";

const run = promisify(execFile);

let fixtureFolder;
let fixtures;
before(async () => {
  fixtureFolder = mkdtempSync(join(tmpdir(), "folvento-editor-window-"));
  fixtures = await makeEditorFixtures(fixtureFolder);
});
after(() => rmSync(fixtureFolder, { recursive: true, force: true }));

// Reader with a document: file chooser, ✕, the "Herramientas PDF" summary
// (Enter opens it), then its tool links in menu order.
const TOOL_LINKS = ["escaner", "firma", "paginas", "ordenar-pdf", "comprimir-pdf", "fotos"];
const toTool = (tool) => ["Tab", "Tab", "Tab", "Return", ...Array(TOOL_LINKS.indexOf(tool) + 1).fill("Tab"), "Return"];

// On a tool page: "← Visor de PDF", then the file input, whose Space opens
// GTK's dialog; a typed path and Enter choose the file.
async function chooseInDialog(windowId, file) {
  await pressKeys(windowId, "Tab", "Tab", "space");
  await sleep(1500);
  await run("xdotool", ["key", "--clearmodifiers", "ctrl+l"]);
  await sleep(300);
  await run("xdotool", ["type", "--delay", "20", file]);
  // The entry's completion settles before Enter is taken as "Open".
  await sleep(600);
  await run("xdotool", ["key", "Return"]);
}

async function useTool(t, tool, file, keysAfterOpening, opened) {
  // The reader opens a page of text, which the harness sees drawn.
  const viewer = startProgram([fixtures["una-pagina"]], { executable: "FolventoPDF-test" });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  await waitForPageShown(windowId);
  await pressKeys(windowId, ...toTool(tool));
  await sleep(1500);
  await chooseInDialog(windowId, file);
  assert.match(await waitForWindowText(windowId, opened, 20000), opened);
  // The file input was disabled while the file opened; Tab goes on from it.
  await pressKeys(windowId, ...keysAfterOpening);
  const [event] = await waitForPageEvents(viewer, "folvento-descarga", 1, 60000);
  return { viewer, windowId, event };
}

async function closeWindow(viewer, windowId) {
  await closeByWindowManager(windowId);
  assert.deepEqual(await Promise.race([viewer.exited, sleep(15000).then(() => "timeout")]), { code: 0, signal: null });
}

describe("the tool pages in the real window", () => {
  test("Comprimir PDF stores the copy in ~/Downloads and says so after its size report", async (t) => {
    // mode, quality, limit, run
    const { viewer, windowId, event } = await useTool(t, "comprimir-pdf", fixtures.escaneo, ["Tab", "Tab", "Tab", "Tab", "Return"], /Peso original/);
    const saved = join(viewer.home, "Downloads", "escaneo-comprimido.pdf");
    assert.deepEqual(event.detail, { name: "escaneo-comprimido.pdf", path: saved });
    assert.deepEqual(readdirSync(join(viewer.home, "Downloads")), ["escaneo-comprimido.pdf"]);
    assert.equal((await pageBoxes(saved)).length, 3);
    const saidBoth = /[KM]B.*Guardado en/;
    assert.match(await waitForWindowText(windowId, saidBoth), saidBoth);
    await closeWindow(viewer, windowId);
  });

  test("Ordenar, girar y eliminar stores the rearranged copy in ~/Downloads", async (t) => {
    // A one-page document: ↻ is its only usable page button, then the run button.
    const { viewer, windowId, event } = await useTool(t, "ordenar-pdf", fixtures["una-pagina"], ["Tab", "Tab", "Return"], /PDF de salida/);
    const saved = join(viewer.home, "Downloads", "una-pagina-ordenado.pdf");
    assert.deepEqual(event.detail, { name: "una-pagina-ordenado.pdf", path: saved });
    assert.deepEqual(await pageBoxes(saved), [{ width: 600, height: 800, rotation: 0 }]);
    await closeWindow(viewer, windowId);
  });
});
