// kwaOpenLink in the real window (GTK + WebKitGTK), called from a page of the
// program as the reader's link code calls it. FolventoPDF-test writes down the
// address it would hand to the desktop's browser ("link URL") instead of
// opening one, and prints what the page reports through kwaTestReport.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { PDFDocument, PDFName, PDFString, StandardFonts } from "pdf-lib";

import { closeByWindowManager, sleep, startProgram, waitForWindow } from "./window-harness.mjs";

const ACCEPTED = "https://ejemplo.org/a?b=1";
// One after the other, so that an address recorded for a refused call would
// come before the accepted one's.
const ADDRESSES = ["javascript:alert(1)", "https://ejemplo.org/a b", ACCEPTED];

const PAGE_SCRIPT = `(async () => {
  for (const address of ${JSON.stringify(ADDRESSES)}) {
    try {
      await window.kwaOpenLink(address);
      window.kwaTestReport("aceptado " + address);
    } catch (reason) {
      window.kwaTestReport("rechazado " + address + ": " + reason);
    }
  }
  window.kwaTestReport("fin " + location.origin);
})();`;

const linesStarting = (viewer, word) =>
  viewer.output().stdout.split("\n").filter((line) => line.startsWith(`${word} `)).map((line) => line.slice(word.length + 1));

async function waitForReport(viewer, pattern, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const reports = linesStarting(viewer, "report").map((line) => JSON.parse(line));
    if (reports.some((report) => pattern.test(report))) return reports;
    if (Date.now() > end) throw new Error(`no report ${pattern}: ${JSON.stringify(viewer.output())}`);
    await sleep(100);
  }
}

test("kwaOpenLink hands on an http(s) address and refuses other schemes and malformed ones with the user's text", async (t) => {
  const viewer = startProgram([], { executable: "FolventoPDF-test", env: { FOLVENTO_TEST_PAGE_SCRIPT: PAGE_SCRIPT } });
  t.after(viewer.cleanup);
  const startUrl = await viewer.firstLine();
  const windowId = await waitForWindow(viewer.child.pid);

  const reports = await waitForReport(viewer, /^fin /);
  assert.deepEqual(reports, [
    "rechazado javascript:alert(1): Solo se pueden abrir enlaces http, https o mailto.",
    "rechazado https://ejemplo.org/a b: La dirección del enlace no es válida.",
    `aceptado ${ACCEPTED}`,
    // The window itself stayed on its own page.
    `fin ${new URL(startUrl).origin}`,
  ]);
  assert.deepEqual(linesStarting(viewer, "link"), [ACCEPTED]);

  await closeByWindowManager(windowId);
  const outcome = await Promise.race([viewer.exited, sleep(15000).then(() => ({ code: "timeout" }))]);
  assert.deepEqual(outcome, { code: 0, signal: null }, JSON.stringify(viewer.output()));
});

// A page whose one line is a link to `address`.
async function pdfLinkingTo(address) {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const page = pdf.addPage([595, 842]);
  page.drawText("Sitio del proyecto", { x: 60, y: 700, size: 16, font });
  const link = pdf.context.obj({ Type: "Annot", Subtype: "Link", Rect: [55, 696, 300, 718], A: { S: "URI", URI: PDFString.of(address) } });
  page.node.set(PDFName.of("Annots"), pdf.context.obj([pdf.context.register(link)]));
  return pdf.save();
}

// The reader's own way there: the link over the page, its question, "Abrir".
const CLICK_SCRIPT = `(async () => {
  const until = async (find) => { for (;;) { const found = find(); if (found) return found; await new Promise((r) => setTimeout(r, 50)); } };
  if (location.pathname.includes("/tools/")) return;
  (await until(() => document.querySelector("#link-layer a"))).click();
  const open = await until(() => [...document.querySelectorAll("dialog[open] button")].find((b) => b.textContent === "Abrir"));
  window.kwaTestReport("pregunta " + document.querySelector("dialog[open] .address").textContent);
  open.click();
})();`;

test("a link on a PDF page, confirmed in the page, reaches the host's browser call", async (t) => {
  const folder = await mkdtemp(path.join(tmpdir(), "folvento-link-window-"));
  t.after(() => rm(folder, { recursive: true, force: true }));
  const file = path.join(folder, "enlace.pdf");
  await writeFile(file, await pdfLinkingTo(ACCEPTED));
  const viewer = startProgram([file], { executable: "FolventoPDF-test", env: { FOLVENTO_TEST_PAGE_SCRIPT: CLICK_SCRIPT } });
  t.after(viewer.cleanup);
  await viewer.firstLine();
  const windowId = await waitForWindow(viewer.child.pid);
  assert.deepEqual(await waitForReport(viewer, /^pregunta /), [`pregunta ${ACCEPTED}`]);
  const end = Date.now() + 15000;
  while (linesStarting(viewer, "link").length === 0 && Date.now() < end) await sleep(100);
  assert.deepEqual(linesStarting(viewer, "link"), [ACCEPTED]);
  await closeByWindowManager(windowId);
  await Promise.race([viewer.exited, sleep(15000)]);
});
