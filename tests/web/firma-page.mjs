// The edit-and-sign page as its tests and benchmark drive it: open it, open
// a PDF, choose points on the preview in view units, draw on the pad, and
// take the prepared PDF.
import assert from "node:assert/strict";
import path from "node:path";

const TEXT = {
  ready: "PDF listo para descargar.",
  placed: "Elemento colocado.",
};

// The tool page of `server` in a new context; close() fails the test when
// the page broke its content-security policy or threw.
// `beforeLoad` runs in the page before its scripts; `withoutPdfLib` makes
// the library's file fail to load.
async function openTool(browser, server, { beforeLoad, withoutPdfLib = false, viewport = { width: 1000, height: 900 } } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1, acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  if (beforeLoad) await page.addInitScript(beforeLoad);
  if (withoutPdfLib) await page.route((url) => url.pathname.endsWith("/vendor/pdf-lib.min.js"), (route) => route.abort());
  await page.goto(`${server.url}tools/firma/`);
  return {
    page,
    async close() {
      await context.close();
      assert.deepEqual(problems, [], "no CSP violations or page errors");
    },
  };
}

const editStatus = (page) => page.locator("#edit-status").textContent();

// Resolves once page `number` is drawn and points can be chosen.
function waitShown(page, number) {
  return page.waitForFunction((n) => {
    const preview = document.getElementById("preview");
    return (
      !document.getElementById("editor").hidden &&
      !preview.classList.contains("pending") &&
      document.getElementById("page").textContent.startsWith(`Página ${n} de`)
    );
  }, number);
}

// Resolves once `file` is the open document, its first page drawn.
async function openPdf(page, file) {
  await page.setInputFiles("#pdf", file);
  await page.waitForFunction((name) => document.getElementById("status").textContent.startsWith(`${name} · `), path.basename(file));
  await waitShown(page, 1);
}

// A click at view point (x, y) of a page whose view is W units wide, the
// point scrolled into the middle of the window first. The browser clicks
// whole CSS pixels, so the point chosen may differ by up to one pixel.
async function clickView(page, W, x, y) {
  await page.evaluate(([width, vy]) => {
    const box = document.getElementById("preview").getBoundingClientRect();
    window.scrollBy(0, box.top + (vy * box.width) / width - window.innerHeight / 2);
  }, [W, y]);
  const box = await page.locator("#preview").boundingBox();
  const perUnit = box.width / W;
  await page.mouse.click(box.x + x * perUnit, box.y + y * perUnit);
}

// A wavy stroke across the pad, from and to fractions of its displayed box.
async function drawSignature(page, [fx0, fy0, fx1, fy1] = [0.1, 0.3, 0.9, 0.7]) {
  await page.locator("#pad").scrollIntoViewIfNeeded();
  const box = await page.locator("#pad").boundingBox();
  const at = (fx, fy) => [box.x + fx * box.width, box.y + fy * box.height];
  await page.mouse.move(...at(fx0, fy0));
  await page.mouse.down();
  const steps = 30;
  for (let i = 1; i <= steps; i += 1) {
    const t = i / steps;
    const wave = Math.sin(t * Math.PI * 4) * 0.1;
    await page.mouse.move(...at(fx0 + (fx1 - fx0) * t, fy0 + (fy1 - fy0) * t + wave));
  }
  await page.mouse.up();
}

// Presses "Preparar PDF" and waits for its outcome on the status line.
async function prepare(page) {
  await page.locator("#save").click();
  await page.waitForFunction(() => {
    const text = document.getElementById("edit-status").textContent;
    return text !== "" && text !== "Preparando PDF…";
  });
  return editStatus(page);
}

// "Guardar una copia" clicked; the saved file at `file`.
async function saveCopy(page, file) {
  const downloaded = page.waitForEvent("download");
  await page.locator("#download").click();
  const download = await downloaded;
  await download.saveAs(file);
  return download.suggestedFilename();
}

export { TEXT, clickView, drawSignature, editStatus, openPdf, openTool, prepare, saveCopy, waitShown };
