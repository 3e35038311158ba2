// kwaOpenLink in the real window (GTK + WebKitGTK), called from a page of the
// program as the reader's link code calls it. FolventoPDF-test writes down the
// address it would hand to the desktop's browser ("link URL") instead of
// opening one, and prints what the page reports through kwaTestReport.
import assert from "node:assert/strict";
import { test } from "node:test";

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
