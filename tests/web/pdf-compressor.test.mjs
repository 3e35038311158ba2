// The PDF compressor in Chromium against the real server: the rebuilt copy
// at each preset as real readers see it (pages, sizes, image pixels and JPEG
// quality), the size report against a limit, the copy that is not smaller,
// and a protected file.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, readdir, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { describe, test } from "node:test";
import { PDFDocument } from "pdf-lib";
import { A4, SCANNED_MANUAL, makeEditorFixtures } from "../fixtures/make-editor-fixtures.mjs";
import { manualPlaces } from "../fixtures/manual-pdf.mjs";
import { outlineEntries, qpdfCheck, readStructureBack } from "../lib/pdf-structure.mjs";
import { TEXT, choose, grayPage, openTool, pageBoxes, runJob } from "../lib/editor-page.mjs";
import { pageSession } from "../lib/page-session.mjs";

const run = promisify(execFile);

let browser;
let server;
let work;
let fixtures;

pageSession((ready) => ({ browser, server, work, fixtures } = ready), {
  folderPrefix: "folvento-compressor-",
  makeFixtures: makeEditorFixtures,
});

// Width, height and estimated JPEG quality of every image of `file`.
async function imagesOf(file) {
  const folder = await mkdtemp(path.join(work, "images-"));
  await run("pdfimages", ["-j", file, path.join(folder, "i")]);
  const names = (await readdir(folder)).sort();
  assert.ok(names.every((name) => name.endsWith(".jpg")), "every image is a JPEG");
  const images = [];
  for (const name of names) {
    const { stdout } = await run("identify", ["-format", "%w %h %Q", path.join(folder, name)]);
    const [width, height, quality] = stdout.trim().split(" ").map(Number);
    images.push({ width, height, quality });
  }
  return images;
}

// Mean absolute difference (0-255) of two grey pictures of page `number`.
async function pageDifference(first, second, number) {
  const [a, b] = [await grayPage(first, number, 20), await grayPage(second, number, 20)];
  assert.deepEqual([a.width, a.height], [b.width, b.height], "same picture size");
  let sum = 0;
  for (let i = 0; i < a.pixels.length; i += 1) sum += Math.abs(a.pixels[i] - b.pixels[i]);
  return sum / a.pixels.length;
}

const resultLine = /^(\d+\.\d\d MB|\d+ KB) → (\d+\.\d\d MB|\d+ KB)$/;

describe("compressing a scan", () => {
  test("each preset: the same pages, upright, drawn from one JPEG each at the preset's size and quality", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    const { page } = tool;
    assert.equal(await page.locator("#run").isDisabled(), true);
    assert.deepEqual(await page.$$eval("select", (selects) => selects.map((s) => s.value)), ["texto", "media", ""]);
    await choose(tool, fixtures.escaneo);
    await tool.page.selectOption("#method", "imagenes");
    const sourceSize = (await stat(fixtures.escaneo)).size;
    assert.equal(await tool.status(), `Peso original: ${(sourceSize / 1e6).toFixed(2)} MB`);

    const landscape = [A4[1], A4[0]];
    // [preset, pixels of the A4 page, of the turned A4 page, of the 3000 × 2000 pt page, JPEG quality]
    const cases = [
      ["clara", [1241, 1754], [1754, 1241], [3000, 2000], 82],
      ["media", [993, 1404], [1404, 993], [3000, 2000], 68],
      ["intensa", [794, 1123], [1123, 794], [3000, 2000], 52],
    ];
    for (const [preset, a4, turned, wide, quality] of cases) {
      await page.selectOption("#quality", preset);
      const copy = await runJob(tool, work);
      assert.equal(copy.name, "escaneo-comprimido.pdf");
      // The page turned by /Rotate 90 becomes an upright landscape page.
      assert.deepEqual(await pageBoxes(copy.path), [
        { width: A4[0], height: A4[1], rotation: 0 },
        { width: landscape[0], height: landscape[1], rotation: 0 },
        { width: 3000, height: 2000, rotation: 0 },
      ]);
      const images = await imagesOf(copy.path);
      assert.deepEqual(images, [a4, turned, wide].map(([width, height]) => ({ width, height, quality })), preset);
      const [, source, result] = (await tool.status()).match(resultLine) ?? [];
      assert.equal(source, `${(sourceSize / 1e6).toFixed(2)} MB`);
      assert.ok(result, await tool.status());
      assert.ok((await tool.said()).includes("Comprimiendo página 3 de 3…"));
      // The run button is usable again for another preset.
      assert.equal(await page.locator("#run").isDisabled(), false);
    }
    await tool.close();
  });

  test("a page displayed turned shows the same picture in the copy", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    await choose(tool, fixtures.escaneo);
    await tool.page.selectOption("#method", "imagenes");
    await tool.page.selectOption("#quality", "clara");
    const copy = await runJob(tool, work);
    for (const number of [1, 2, 3]) {
      const difference = await pageDifference(fixtures.escaneo, copy.path, number);
      assert.ok(difference < 6, `page ${number} differs by ${difference}`);
    }
    await tool.close();
  });

  test("the size report against the limit chosen when the copy is ready; the preset as chosen at the start", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    const { page } = tool;
    await choose(tool, fixtures.escaneo);
    await tool.page.selectOption("#method", "imagenes");

    // [limit, tail of the report]: the balanced copy is over 500 KB and under 1 MB.
    await page.selectOption("#quality", "media");
    const first = await runJob(tool, work);
    const size = (await stat(first.path)).size;
    assert.ok(size > 500000 && size < 1000000, `balanced copy of ${size} bytes`);
    assert.match(await tool.status(), resultLine, "no limit: nothing follows");

    await page.selectOption("#limit", "1000000");
    await runJob(tool, work);
    assert.ok((await tool.status()).endsWith(" · Dentro del límite."), await tool.status());

    // Changed while the job runs: the preset no longer counts, the limit does.
    await page.selectOption("#limit", "");
    const duringDownload = page.waitForEvent("download");
    await page.click("#run");
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Comprimiendo página"));
    await page.selectOption("#quality", "intensa");
    await page.selectOption("#limit", "1000000");
    await page.waitForFunction(() => document.querySelector("section.tool").getAttribute("aria-busy") === null);
    assert.ok((await tool.status()).endsWith(" · Dentro del límite."), await tool.status());
    const during = await duringDownload;
    const duringPath = path.join(work, "durante.pdf");
    await during.saveAs(duringPath);
    assert.equal((await imagesOf(duringPath))[0].width, 993, "the balanced preset read at the start");

    // Over the limit: the warning, and the copy is still offered.
    await page.selectOption("#quality", "clara");
    await page.evaluate(() => {
      // A limit below every copy, as a procedure with a tight one would set.
      document.getElementById("limit").add(new Option("500 KB", "500000"));
    });
    await page.selectOption("#limit", "500000");
    const over = await runJob(tool, work);
    assert.ok(over, "downloaded although over the limit");
    assert.ok((await tool.status()).endsWith(" · Supera el límite seleccionado."), await tool.status());
    await tool.close();
  });

  test("the host's report on where the copy went follows the result line", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    const { page } = tool;
    await choose(tool, fixtures.escaneo);
    await tool.page.selectOption("#method", "imagenes");
    await runJob(tool, work);
    const result = await tool.status();
    await page.evaluate(() =>
      window.dispatchEvent(new CustomEvent("folvento-descarga", { detail: { name: "escaneo-comprimido.pdf", path: "/home/ana/Descargas/escaneo-comprimido.pdf" } })),
    );
    assert.equal(await tool.status(), `${result} Guardado en /home/ana/Descargas/escaneo-comprimido.pdf.`);
    await tool.close();
  });
});

describe("keeping the text", () => {
  test("a photographed manual: its images come down to the preset, its text, links and bookmarks stay", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    await choose(tool, fixtures["manual-escaneado"]);
    const copy = await runJob(tool, work);
    assert.ok(copy, "a smaller copy was offered");
    assert.match(await tool.status(), resultLine);
    await qpdfCheck(copy.path);
    // 1240 × 1754 photos drawn over A4 pages (150 dpi) come down to 120 dpi.
    const images = await imagesOf(copy.path);
    assert.equal(images.length, 4);
    for (const image of images) assert.deepEqual([image.width, image.height, image.quality], [992, 1403, 68]);
    const { stdout } = await run("pdftotext", [copy.path, "-"]);
    for (const number of [1, 2, 3, 4]) assert.match(stdout, new RegExp(`FOTO p${number}\\b`));
    const [before, after] = [await readStructureBack(fixtures["manual-escaneado"]), await readStructureBack(copy.path)];
    assert.deepEqual(after.outline, before.outline);
    assert.deepEqual(after.links, before.links);
    assert.deepEqual(after.labels, before.labels);
    await tool.close();
  });

  test("a text document with nothing to reduce is not offered, and no preset is advised", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    await choose(tool, fixtures.manual);
    assert.equal(await runJob(tool, work), null);
    const size = Math.ceil((await stat(fixtures.manual)).size / 1000);
    assert.equal(await tool.status(), `El PDF original (${size} KB) ya pesa menos.`);
    await tool.close();
  });

  test("Cancelar stops a running compression: said, nothing downloaded, and the file stays open", async () => {
    // Forty pages that share one photo: each picture of a page weighs much
    // less than the file, so the job runs long enough to be cancelled.
    const source = await PDFDocument.load(await readFile(fixtures["manual-escaneado"]));
    const long = await PDFDocument.create();
    for (const copied of await long.copyPages(source, Array(40).fill(0))) long.addPage(copied);
    const file = path.join(work, "cuarenta.pdf");
    await writeFile(file, await long.save());
    const tool = await openTool(browser, server, "comprimir-pdf");
    const { page } = tool;
    await choose(tool, file);
    await page.selectOption("#method", "imagenes");
    await page.click("#run");
    await page.waitForFunction(() => /Comprimiendo página [2-9]/.test(document.getElementById("status").textContent));
    // Leaving while it runs asks first; staying keeps the job.
    const asked = new Promise((resolve) => page.once("dialog", (dialog) => dialog.dismiss().then(() => resolve(dialog.type()))));
    await page.close({ runBeforeUnload: true });
    assert.equal(await asked, "beforeunload");
    assert.equal(page.isClosed(), false);
    await page.click("#cancel");
    await page.waitForFunction(() => document.querySelector("section.tool").getAttribute("aria-busy") === null);
    assert.equal(await tool.status(), "Compresión cancelada.");
    assert.equal(tool.downloads.length, 0);
    assert.equal(await page.locator("#cancel").isHidden(), true);
    assert.equal(await page.locator("#run").isDisabled(), false);
    await tool.close();
  });
});

describe("a scan with bookmarks", () => {
  test("the pictured copy keeps the bookmarks, their places and the page labels", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    await choose(tool, fixtures["manual-escaneado"]);
    await tool.page.selectOption("#method", "imagenes");
    const copy = await runJob(tool, work);
    assert.ok(copy, "a smaller copy was offered");
    await qpdfCheck(copy.path);
    const out = await readStructureBack(copy.path);
    assert.deepEqual(
      outlineEntries(out.outline),
      manualPlaces(SCANNED_MANUAL).map(({ title, page, top }) => [title, { page, top }]),
    );
    assert.deepEqual(out.labels, ["i", "ii", "1", "2"]);
    await tool.close();
  });
});

describe("copies the compressor does not offer", () => {
  test("a text-only PDF already weighs less: said, and nothing downloaded; the file stays open", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    await choose(tool, fixtures["solo-texto"]);
    await tool.page.selectOption("#method", "imagenes");
    const sourceSize = (await stat(fixtures["solo-texto"])).size;
    assert.equal(await runJob(tool, work), null);
    assert.equal(
      await tool.status(),
      `El PDF original (${Math.ceil(sourceSize / 1000)} KB) ya pesa menos. Prueba «Conservar texto».`,
    );
    assert.equal(tool.downloads.length, 0);
    assert.equal(await tool.page.locator("#run").isDisabled(), false);
    // Off while it ran, the button gets the keyboard's focus back.
    await tool.page.waitForFunction(() => document.activeElement.id === "run", null, { timeout: 3000 });
    await tool.close();
  });

  test("a password-protected file is refused with the shared text and the run button stays off", async () => {
    const tool = await openTool(browser, server, "comprimir-pdf");
    await choose(tool, fixtures.protegido);
    assert.equal(await tool.status(), TEXT.protectedPdf);
    assert.equal(await tool.page.locator("#run").isDisabled(), true);
    await tool.close();
  });
});
