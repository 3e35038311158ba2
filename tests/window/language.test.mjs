// The real window speaks Spanish whatever language the system is set to: the
// browser view's own controls (a file field, a date field), what a page reads
// of the language, and the texts GTK and the C library write for the program.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  closeByWindowManager,
  pressKeys,
  readWindowText,
  sleep,
  startProgram,
  waitForWindow,
  waitForWindowText,
} from "./window-harness.mjs";

// Large, black on white over the reader, so that OCR reads the controls' own words.
const PAGE_SCRIPT = `(() => {
  if (location.pathname.includes("/tools/")) return;
  const sheet = document.createElement("div");
  sheet.style.cssText = "position:fixed;inset:0;z-index:99999;background:#fff;padding:40px;color-scheme:light";
  const file = document.createElement("input");
  file.type = "file";
  const date = document.createElement("input");
  date.type = "date";
  date.value = "2026-12-30";
  for (const field of [file, date]) {
    field.style.cssText = "display:block;margin:20px;font-size:40px;color:#000;background:#fff;color-scheme:light";
    sheet.append(field);
  }
  document.body.append(sheet);
  window.kwaTestReport(JSON.stringify({
    language: navigator.language,
    languages: navigator.languages,
    intl: Intl.DateTimeFormat().resolvedOptions().locale,
    date: new Date(2026, 11, 30).toLocaleDateString(),
  }));
})();`;

// Whatever the caller's shell had: each case sets all three.
const ENVIRONMENTS = [
  { LANG: "C", LC_ALL: "", LANGUAGE: "" },
  { LANG: "", LC_ALL: "C", LANGUAGE: "" },
  // The user asks for English outright.
  { LANG: "C.UTF-8", LC_ALL: "", LANGUAGE: "en_US:en" },
  // Named but, on most test machines, not installed: the C library then runs
  // with the plain locale in every category.
  { LANG: "en_US.UTF-8", LC_ALL: "", LANGUAGE: "" },
];

async function firstReport(viewer, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const line = viewer.output().stdout.split("\n").find((text) => text.startsWith("report "));
    if (line) return JSON.parse(JSON.parse(line.slice("report ".length)));
    if (Date.now() > end) throw new Error(`no report: ${JSON.stringify(viewer.output())}`);
    await sleep(100);
  }
}

describe("the window's language", () => {
  for (const env of ENVIRONMENTS) {
    test(`the browser view's own controls are Spanish under ${JSON.stringify(env)}`, async (t) => {
      const viewer = startProgram([], { executable: "FolventoPDF-test", env: { ...env, FOLVENTO_TEST_PAGE_SCRIPT: PAGE_SCRIPT } });
      t.after(viewer.cleanup);
      const windowId = await waitForWindow(viewer.child.pid);
      const seen = await firstReport(viewer);
      assert.equal(seen.language, "es-ES");
      assert.equal(seen.languages[0], "es-ES");
      assert.equal(seen.intl, "es-ES");
      assert.equal(seen.date, "30/12/2026");

      // The file field's button and label, and the date field's order, are the view's own texts.
      const shown = /Elegir archivo.*ning.n archivo seleccionado.*30\/12\/2026/;
      assert.match(await waitForWindowText(windowId, shown), shown);
      await closeByWindowManager(windowId);
      await Promise.race([viewer.exited, sleep(15000)]);
    });
  }

  test("under LANG=C the message box's button and the system's reason are Spanish", async (t) => {
    const viewer = startProgram(["/no/existe.pdf"], { env: { LANG: "C", LC_ALL: "", LANGUAGE: "" } });
    t.after(viewer.cleanup);
    const dialogId = await waitForWindow(viewer.child.pid);
    const said = /existe\.pdf: No existe el fichero o el directorio.*Aceptar/;
    const text = await waitForWindowText(dialogId, said);
    assert.match(text, said);
    assert.doesNotMatch(await readWindowText(dialogId), /No such file|\bOK\b/);
    await pressKeys(dialogId, "Return");
    assert.equal((await Promise.race([viewer.exited, sleep(10000).then(() => ({ code: "timeout" }))])).code, 1);
  });
});
