// The merge-and-extract page in the real window (GTK + WebKitGTK), driven
// with the keyboard: reached from the reader's menu, two PDFs chosen in GTK's
// own file dialog and reordered, the result renamed after it was prepared and
// saved into the download folder, where the page says it went.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { copyFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, test } from "node:test";

import { makePaginasFixtures } from "../fixtures/make-paginas-fixtures.mjs";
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

let fixtureFolder;
let chosenFolder;
before(async () => {
  fixtureFolder = mkdtempSync(join(tmpdir(), "folvento-paginas-window-"));
  const fixtures = await makePaginasFixtures(join(fixtureFolder, "todos"));
  // The dialog selects every file of this folder at once.
  chosenFolder = join(fixtureFolder, "elegidos");
  mkdirSync(chosenFolder);
  for (const name of ["alfa.pdf", "beta.pdf"]) await copyFile(fixtures[name], join(chosenFolder, name));
});
after(() => rmSync(fixtureFolder, { recursive: true, force: true }));

// Keys for whichever window has the focus (the file dialog is one of its own).
async function typeKeys(...keys) {
  for (const key of keys) {
    await run("xdotool", ["key", "--clearmodifiers", key]);
    await sleep(200);
  }
}

async function activeWindow() {
  try {
    return (await run("xdotool", ["getactivewindow"])).stdout.trim();
  } catch {
    return "";
  }
}

async function waitForActiveWindow(accept, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const active = await activeWindow();
    if (accept(active)) return active;
    if (Date.now() > end) throw new Error(`no ${what} in time`);
    await sleep(200);
  }
}

async function pageWords(file) {
  const { stdout } = await run("pdftotext", [file, "-"]);
  return stdout.split("\f").map((text) => text.trim()).filter(Boolean);
}

test("two PDFs merged in the order set with Bajar land in the download folder under the name typed last", async (t) => {
  const viewer = startProgram([], { executable: "FolventoPDF-test" });
  t.after(viewer.cleanup);
  const windowId = await waitForWindow(viewer.child.pid);
  await sleep(1500); // the reader is up and waiting for a file

  // Reader: file chooser, ✕, the menu (Enter opens it), then its third link.
  await pressKeys(windowId, "Tab", "Tab", "Tab", "Return", "Tab", "Tab", "Tab", "Return");
  const heading = /Unir y extraer páginas PDF/;
  assert.match(await waitForWindowText(windowId, heading), heading);

  // Tool page: back link, operation, files (Space opens GTK's dialog).
  await pressKeys(windowId, "Tab", "Tab", "Tab", "space");
  await waitForActiveWindow((id) => id !== "" && id !== windowId, "file dialog");
  await typeKeys("ctrl+l");
  await run("xdotool", ["type", "--delay", "30", `${chosenFolder}/`]);
  // The entry's completion answers what was typed a moment later; a Return
  // before that is lost.
  await sleep(1000);
  await typeKeys("Return");
  // The folder's listing takes the focus once it has loaded.
  await sleep(2000);
  await typeKeys("ctrl+a");
  await sleep(500);
  await typeKeys("Return");
  await waitForActiveWindow((id) => id === windowId, "return to the window");
  await sleep(500);

  // The merge list: "Bajar alfa.pdf" moves alfa below beta; then prepare.
  await pressKeys(windowId, "Tab", "Return", "Tab", "Tab", "Return");
  const ready = /PDF listo . Páginas: 5/; // OCR reads the middle dot as it likes
  assert.match(await waitForWindowText(windowId, ready), ready);

  // Renamed after preparing: from the new link, which has the focus, back
  // to the name field, then on to the link again.
  await pressKeys(windowId, "shift+Tab", "shift+Tab");
  await run("xdotool", ["type", "--delay", "30", "informe/final.PDF"]);
  await pressKeys(windowId, "Tab", "Tab", "Return");

  const [event] = await waitForPageEvents(viewer, "folvento-descarga", 1);
  const downloads = join(viewer.home, "Downloads");
  const saved = join(downloads, "informe-final.pdf");
  assert.deepEqual(event.detail, { name: "informe-final.pdf", path: saved });
  assert.deepEqual(readdirSync(downloads), ["informe-final.pdf"]);
  await run("qpdf", ["--check", saved]);
  assert.deepEqual(await pageWords(saved), ["BETA1", "BETA2", "ALFA1", "ALFA2", "ALFA3"]);
  // The page took the host's report as being about its file (read back by
  // OCR, which garbles the small print of the name now and then).
  const said = /Guardado en \/.*Downloads\/inform/;
  assert.match(await waitForWindowText(windowId, said), said);

  await closeByWindowManager(windowId);
  const outcome = await Promise.race([viewer.exited, sleep(15000).then(() => ({ code: "timeout" }))]);
  assert.deepEqual(outcome, { code: 0, signal: null });
});
