// Closing the window while a page holds unfinished work: the page's
// beforeunload asks, the window puts the question in Spanish, "Quedarse"
// keeps everything and "Salir" closes. A page without such work closes at once.
import assert from "node:assert/strict";
import { test } from "node:test";

import { closeByWindowManager, pressKeys, sleep, startProgram, waitForWindow, waitForWindowText, windowGeometry, windowsOf } from "./window-harness.mjs";
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);
const QUESTION_TITLE = "Folvento PDF · Salir";

const HOLDING_WORK = `(() => {
  addEventListener("beforeunload", (event) => { event.preventDefault(); event.returnValue = ""; });
  addEventListener("pointerdown", () => window.kwaTestReport("tocada"), { once: true });
  window.kwaTestReport("lista");
})();`;

const reports = (viewer) =>
  viewer.output().stdout.split("\n").filter((line) => line.startsWith("report ")).map((line) => JSON.parse(line.slice(7)));

async function until(check, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

test("closing asks while the page holds work: Quedarse keeps the window, Salir closes it", async (t) => {
  const viewer = startProgram([], { executable: "FolventoPDF-test", env: { FOLVENTO_TEST_PAGE_SCRIPT: HOLDING_WORK } });
  t.after(viewer.cleanup);
  await viewer.firstLine();
  const windowId = await waitForWindow(viewer.child.pid);
  await until(() => reports(viewer).includes("lista"), "the page");
  // Browsers ask only on pages the person has used.
  const { X, Y, WIDTH, HEIGHT } = await windowGeometry(windowId);
  await run("xdotool", ["mousemove", String(X + WIDTH / 2), String(Y + HEIGHT - 60), "click", "1"]);
  await until(() => reports(viewer).includes("tocada"), "the click");

  await closeByWindowManager(windowId);
  let question = await until(async () => (await windowsOf(viewer.child.pid, QUESTION_TITLE))[0], "the question");
  assert.match(await waitForWindowText(question, /Salir de esta/), /Salir de esta página/);
  // Enter takes the default: stay.
  await pressKeys(question, "Return");
  await until(async () => (await windowsOf(viewer.child.pid, QUESTION_TITLE)).length === 0, "the question to go");
  await sleep(500);
  assert.deepEqual(await windowsOf(viewer.child.pid), [windowId], "the window stays");

  // A question answered counts as the page's last use: browsers ask again
  // only after the person has used it again.
  await run("xdotool", ["mousemove", String(X + WIDTH / 2), String(Y + HEIGHT - 60), "click", "1"]);
  await closeByWindowManager(windowId);
  question = await until(async () => (await windowsOf(viewer.child.pid, QUESTION_TITLE))[0], "the question again");
  await pressKeys(question, "alt+s");
  const outcome = await Promise.race([viewer.exited, sleep(15000).then(() => ({ code: "timeout" }))]);
  assert.deepEqual(outcome, { code: 0, signal: null }, JSON.stringify(viewer.output()));
});
