// The layers over the reader's page in Chromium against the real server:
// selectable text lined up with the drawing (checked against PDF.js's text
// positions and pdftotext), internal and external links, search matches on
// the page, and page labels in the toolbar and the page field.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { PDFDocument, PDFName, PDFString, StandardFonts } from "pdf-lib";
import { manualPdf, manualPlaces } from "../fixtures/manual-pdf.mjs";
import { launchBrowser } from "../lib/browser.mjs";
import { startServer } from "../lib/serve.mjs";
import { dropFiles, fixtureFile, openReader } from "./reader-page.mjs";

const run = promisify(execFile);
const MANUAL = { word: "GUIA", pages: 12, chapters: 3 };
const ADDRESSES = ["https://ejemplo.org/guia?p=1", "javascript:alert(1)", "file:///etc/passwd"];

let browser;
let server;
let folder;
const files = {};

// One page of text whose three lines are links to the addresses above.
async function linkedPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const page = pdf.addPage([595, 842]);
  const annots = ADDRESSES.map((address, at) => {
    const y = 700 - at * 40;
    page.drawText(`Enlace ${at + 1}`, { x: 60, y, size: 16, font });
    return pdf.context.register(
      pdf.context.obj({ Type: "Annot", Subtype: "Link", Rect: [55, y - 4, 300, y + 18], A: { S: "URI", URI: PDFString.of(address) } }),
    );
  });
  page.node.set(PDFName.of("Annots"), pdf.context.obj(annots));
  return pdf.save();
}

before(async () => {
  folder = await mkdtemp(path.join(tmpdir(), "folvento-layers-"));
  files.manual = path.join(folder, "guia.pdf");
  await writeFile(files.manual, await manualPdf(MANUAL));
  files.links = path.join(folder, "enlaces.pdf");
  await writeFile(files.links, await linkedPdf());
  [browser, server] = await Promise.all([launchBrowser(), startServer()]);
});
after(async () => {
  await browser?.close();
  await server?.stop();
  await rm(folder, { recursive: true, force: true });
});

// The reader with `file` open on its first page, text layer filled.
async function readerWith(file, options) {
  const reader = await openReader(browser, server, options);
  const dropped = await fixtureFile(file);
  await reader.drawnAfter(() => dropFiles(reader.page, [dropped]), 1);
  await textLayerReady(reader.page);
  return reader;
}
const textLayerReady = (page) => page.waitForFunction(() => document.querySelectorAll("#text-layer span").length > 0);

// Where PDF.js puts a text item that starts with `start` on the shown page,
// in CSS pixels from the canvas's top-left corner, and where its span is.
function itemAndSpan(page, start) {
  return page.evaluate(async (prefix) => {
    const span = [...document.querySelectorAll("#text-layer span")].find((s) => s.textContent.startsWith(prefix));
    const canvas = document.getElementById("canvas").getBoundingClientRect();
    const box = span.getBoundingClientRect();
    return { span: { left: box.left - canvas.left, bottom: box.bottom - canvas.top, height: box.height }, canvasWidth: canvas.width };
  }, start);
}

describe("the text layer", () => {
  test("runs sit on their glyphs at the fitted width and after zooming, and a dragged line copies as pdftotext reads it", async () => {
    const reader = await readerWith(files.manual);
    const { page } = reader;
    // "GUIA p1" is drawn at (50, 780) in 20 pt Helvetica on a 595 × 842 page.
    for (const step of ["fit", "more"]) {
      if (step === "more") {
        await reader.drawnAfter(() => page.click("#more"), 1);
        await textLayerReady(page);
      }
      const { span, canvasWidth } = await itemAndSpan(page, "GUIA p1");
      const scale = canvasWidth / 595;
      assert.ok(Math.abs(span.left - 50 * scale) < 2, `${step}: left ${span.left} against ${50 * scale}`);
      // The run's box ends a little under the baseline (its descent).
      const baseline = (842 - 780) * scale;
      assert.ok(span.bottom > baseline && span.bottom < baseline + 0.4 * 20 * scale, `${step}: bottom ${span.bottom}, baseline ${baseline}`);
    }

    // Page 2: the contents page's own lines lie over its text.
    await reader.drawnAfter(() => page.click("#next"), 2);
    await reader.drawnAfter(() => page.click("#fit"), 2);
    await textLayerReady(page);
    const line = "Texto del manual GUIA, página 2, línea 3.";
    const box = await page.evaluate((text) => {
      const spans = [...document.querySelectorAll("#text-layer span")].filter((s) => s.textContent.includes(text.slice(0, 20)));
      const target = spans.find((s) => s.textContent.includes("línea 3."));
      const { left, right, top, bottom } = target.getBoundingClientRect();
      return { left, right, y: (top + bottom) / 2 };
    }, line);
    await page.mouse.move(box.left + 1, box.y);
    await page.mouse.down();
    await page.mouse.move(box.right + 3, box.y, { steps: 8 });
    await page.mouse.up();
    const selected = await page.evaluate(() => window.getSelection().toString());
    const { stdout } = await run("pdftotext", ["-f", "2", "-l", "2", files.manual, "-"]);
    const expected = stdout.split("\n").find((text) => text.includes("línea 3."));
    assert.equal(selected.replace(/\s+/g, " ").trim(), expected.trim());

    // Ctrl+A takes the page's text, not the toolbar's.
    await page.locator("#sheet").focus();
    await page.keyboard.press("Control+a");
    const all = await page.evaluate(() => window.getSelection().toString());
    assert.ok(all.includes("GUIA p2") && all.includes("línea 30."), "the whole page's text is selected");
    assert.ok(!all.includes("Ajustar al ancho"));
    await reader.close();
  });
});

describe("links", () => {
  test("an internal link shows its page and brings its place into view", async () => {
    const reader = await readerWith(files.manual);
    const { page } = reader;
    // The contents page lists every place; the fifth is section 2.2 (page 6, from 1, near its middle).
    const place = manualPlaces(MANUAL)[4];
    await page.locator("#sheet").evaluate((sheet) => (sheet.scrollTop = 0));
    await reader.drawnAfter(() => page.locator("#link-layer a").nth(4).click(), place.page + 1);
    assert.equal(await page.inputValue("#page"), String(place.page + 1));
    const offset = await page.evaluate(() => {
      const canvas = document.getElementById("canvas").getBoundingClientRect();
      const sheet = document.getElementById("sheet").getBoundingClientRect();
      return { fromTop: sheet.top - canvas.top, width: canvas.width };
    });
    const expected = ((842 - place.top) * offset.width) / 595;
    assert.ok(Math.abs(offset.fromTop - expected) < 3, `scrolled to ${offset.fromTop}, the place is at ${expected}`);
    await reader.close();
  });

  test("an external link asks first, then goes to the host; other schemes are refused in the page", async () => {
    const reader = await readerWith(files.links, {
      beforeLoad: (page) =>
        page.addInitScript(() => {
          window.__opened = [];
          window.kwaOpenLink = async (address) => {
            window.__opened.push(address);
            return null;
          };
        }),
    });
    const { page } = reader;
    const links = page.locator("#link-layer a");
    assert.equal(await links.count(), 3);

    await links.nth(0).click();
    const question = page.getByRole("dialog");
    await question.waitFor();
    assert.match(await question.textContent(), /¿Abrir este enlace en el navegador\?.*https:\/\/ejemplo\.org\/guia\?p=1/s);
    await page.getByRole("button", { name: "Cancelar" }).click();
    assert.deepEqual(await page.evaluate(() => window.__opened), []);
    await links.nth(0).click();
    await page.getByRole("button", { name: "Abrir", exact: true }).click();
    assert.deepEqual(await page.evaluate(() => window.__opened), [ADDRESSES[0]]);
    assert.equal(page.url(), `${server.url}`, "the window stayed on the reader");

    for (const at of [1, 2]) {
      await links.nth(at).click();
      assert.match(await reader.status(), /no se puede abrir/);
      assert.equal(await question.isVisible(), false);
    }
    assert.deepEqual(await page.evaluate(() => window.__opened), [ADDRESSES[0]]);
    await reader.close();
  });
});

test("search matches are highlighted where PDF.js places their text, the first in its own colour", async () => {
  const reader = await readerWith(files.manual);
  const { page } = reader;
  await page.click("#tool-menu > summary");
  await page.click("#extras details.group > summary");
  await page.fill("#query", "línea 1");
  await page.click("#find");
  await page.waitForFunction(() => /páginas? con coincidencias/.test(document.getElementById("work-status").textContent));
  await page.waitForSelector("#match-layer > div");
  const [boxes, items] = await page.evaluate(() => {
    const canvas = document.getElementById("canvas").getBoundingClientRect();
    const shown = [...document.querySelectorAll("#match-layer > div")].map((box) => {
      const { left, top, bottom } = box.getBoundingClientRect();
      return { left: left - canvas.left, top: top - canvas.top, bottom: bottom - canvas.top, current: box.classList.contains("current") };
    });
    return [shown, canvas.width];
  });
  // "línea 1" ends lines 1 and 10 to 19 (and matches inside "línea 1x"): 11 on the page.
  assert.equal(boxes.length, 11);
  assert.deepEqual(boxes.map((box) => box.current), [true, ...Array(10).fill(false)]);
  const scale = items / 595;
  // Line 1's baseline is at y = 740 pt; its match starts after "Texto del manual GUIA, página 1, ".
  const baseline = (842 - 740) * scale;
  assert.ok(boxes[0].top < baseline && boxes[0].bottom > baseline, `the first box spans its baseline (${JSON.stringify(boxes[0])}, ${baseline})`);
  assert.ok(boxes[0].left > 150 * scale && boxes[0].left < 260 * scale, `starts after the line's beginning: ${boxes[0].left}`);
  await reader.close();
});

test("page labels show beside the number, and the page field takes a label", async () => {
  const reader = await readerWith(files.manual);
  const { page } = reader;
  await page.waitForFunction(() => !document.getElementById("page-label").hidden);
  assert.equal(await page.textContent("#page-label"), "(i)");
  await reader.drawnAfter(async () => {
    await page.fill("#page", "3");
    await page.press("#page", "Enter");
  }, 5);
  assert.equal(await page.inputValue("#page"), "5");
  assert.equal(await page.textContent("#page-label"), "(3)");
  await reader.drawnAfter(async () => {
    await page.fill("#page", "II");
    await page.press("#page", "Enter");
  }, 2);
  assert.equal(await page.textContent("#page-label"), "(ii)");
  await reader.close();
});
