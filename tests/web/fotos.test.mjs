// The photos-and-PDF page in Chromium against the real asset server: photos
// onto A4 pages (and the photos it refuses, by name), PDF pages drawn as JPG
// or PNG, on their own or in a ZIP, and asking before the page is left.
// What the page downloads is read back with the system's own readers
// (pdfimages, pdftoppm, unzip, identify).
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { describe, test } from "node:test";

import { withOrientation } from "../fixtures/jpeg-orientation.mjs";
import { OCR_LINES, writeOcrPicture } from "../fixtures/make-reader-tools-fixtures.mjs";
import { makeFotosFixtures } from "../fixtures/make-fotos-fixtures.mjs";
import { streamData, pdfObjects } from "../lib/pdf-objects.mjs";
import { leavingAsks } from "../lib/leaving.mjs";
import { pageSession } from "../lib/page-session.mjs";
import { wordShare } from "../lib/word-share.mjs";

const run = promisify(execFile);
const LEAVING = { toolPath: "/tools/fotos/", link: "a.back" };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let browser;
let server;
let work;
let fixtures;
pageSession((ready) => ({ browser, server, work, fixtures } = ready), {
  folderPrefix: "folvento-fotos-",
  makeFixtures: (folder) => makeFotosFixtures(path.join(folder, "fixtures")),
});

// Canvas encodings on the page, and the pictures it hands its encoding
// worker, wait while `window.__hold` is set, until `window.__release()`.
function holdEncodings() {
  const encode = HTMLCanvasElement.prototype.toBlob;
  const picture = window.createImageBitmap;
  const waiting = [];
  window.__hold = false;
  window.__release = () => {
    window.__hold = false;
    waiting.splice(0).forEach((run) => run());
  };
  HTMLCanvasElement.prototype.toBlob = function toBlob(...args) {
    if (window.__hold) waiting.push(() => encode.apply(this, args));
    else encode.apply(this, args);
  };
  window.createImageBitmap = function createImageBitmap(...args) {
    if (!window.__hold) return picture.apply(window, args);
    return new Promise((resolve, reject) => waiting.push(() => picture.apply(window, args).then(resolve, reject)));
  };
}

async function openTool() {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.addInitScript(holdEncodings);
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) problems.push(message.text());
  });
  page.on("requestfailed", (request) => {
    if (!tool.refusing) problems.push(`failed request: ${request.url()}`);
  });
  const downloads = [];
  page.on("download", (download) => downloads.push(download));
  await page.goto(`${server.url}tools/fotos/`);
  const text = (id) => page.locator(`#${id}`).textContent();
  const tool = {
    page,
    downloads,
    text,
    // Waits until the status line `id` reads `wanted` (a string or a pattern).
    statusReads: async (id, wanted) => {
      const line = page.locator(`#${id}`);
      await line.filter({ hasText: wanted }).waitFor({ state: "attached", timeout: 20000 });
      return line.textContent();
    },
    close: async () => {
      await context.close();
      assert.deepEqual(problems, []);
    },
  };
  return tool;
}

// Saves a download into a folder of its own and gives its path.
async function saved(download) {
  const folder = await mkdtemp(path.join(work, "descarga-"));
  const file = path.join(folder, download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

const identify = async (file) => (await run("identify", ["-format", "%m %w %h\n", file])).stdout.trim();

// [page, width, height, type] of each image of a PDF, as pdfimages lists them.
async function pdfImageList(file) {
  const { stdout } = await run("pdfimages", ["-list", file]);
  return stdout
    .split("\n")
    .slice(2)
    .filter(Boolean)
    .map((line) => line.trim().split(/\s+/))
    .map(([number, , , width, height, , , , encoding]) => [Number(number), Number(width), Number(height), encoding]);
}

// The colour of a page at fractions (fx, fy) from its top-left corner, from
// poppler's rendering at 20 dpi.
async function pixelAt(file, pageNumber, fx, fy) {
  const { stdout } = await run("pdftoppm", ["-f", String(pageNumber), "-l", String(pageNumber), "-r", "20", file], {
    encoding: "buffer",
  });
  const [, width, height] = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(stdout.subarray(0, 40).toString("latin1")).map(Number);
  const headerLength = stdout.length - width * height * 3;
  const offset = headerLength + (Math.floor(fy * height) * width + Math.floor(fx * width)) * 3;
  return [...stdout.subarray(offset, offset + 3)];
}

// The matrix that places the image on each page (the product of the
// content's "cm" operators before its "Do"), to two decimals.
async function imageMatrices(file) {
  const parsed = await pdfObjects(file);
  const multiply = ([a, b, c, d, e, f], [A, B, C, D, E, F]) => [
    a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F,
  ];
  const matrices = [];
  for (const { dict } of parsed.objects) {
    if (dict?.["/Type"] !== "/Page") continue;
    const content = (await Promise.all([dict["/Contents"]].flat().map((id) => streamData(file, id)))).join("\n");
    const beforeDraw = content.slice(0, content.search(/\/\w+\s+Do\b/));
    let matrix = [1, 0, 0, 1, 0, 0];
    for (const [, numbers] of beforeDraw.matchAll(/((?:-?[\d.]+\s+){6})cm\b/g)) {
      matrix = multiply(numbers.trim().split(/\s+/).map(Number), matrix);
    }
    matrices.push(matrix.map((value) => Math.round(value * 100) / 100 + 0));
  }
  return matrices;
}

const near = (actual, expected, tolerance = 40) => actual.every((value, index) => Math.abs(value - expected[index]) <= tolerance);

describe("photos to an A4 PDF", () => {
  test("two photos and a file that is not one: ordered, one turned, laid out on A4 with white where it was transparent", async () => {
    const tool = await openTool();
    const { page } = tool;
    assert.equal(await page.locator("#savePdf").isDisabled(), true);
    await page.setInputFiles("#photos", [fixtures["mitad-transparente.png"], fixtures["notas.png"], fixtures["alta.png"]]);
    assert.equal(await tool.statusReads("photoStatus", "fotos listas"), "2 fotos listas. «notas.png» no es una imagen y no se añadió.");
    const captions = () => page.locator("#photoList strong").allTextContents();
    assert.deepEqual(await captions(), ["1. mitad-transparente.png", "2. alta.png"]);
    // The same files may be chosen again: the picker was emptied.
    assert.equal(await page.locator("#photos").inputValue(), "");

    const buttonOf = (item, label) => page.locator("#photoList li").nth(item).getByRole("button", { name: label, exact: true });
    assert.equal(await buttonOf(0, "Subir").isDisabled(), true);
    assert.equal(await buttonOf(1, "Bajar").isDisabled(), true);
    // The list is rebuilt at each press; the focus follows the photo, so a
    // keyboard user can go on where they were.
    const focused = () =>
      page.evaluate(() => {
        const active = document.activeElement;
        const row = active.closest("#photoList li");
        return row ? [[...row.parentElement.children].indexOf(row), active.textContent] : active.id;
      });
    await buttonOf(0, "Bajar").focus();
    await page.keyboard.press("Enter");
    assert.deepEqual(await captions(), ["1. alta.png", "2. mitad-transparente.png"]);
    // Now last, its "Bajar" is off: the focus takes a usable button of it.
    assert.deepEqual(await focused(), [1, "Subir"]);
    await buttonOf(1, "Girar").click();
    assert.deepEqual(await focused(), [1, "Girar"]);
    assert.match(await page.locator("#photoList img").nth(1).getAttribute("style"), /rotate\(90deg\)/);

    await page.fill("#pdfName", " viaje.PDF ");
    const downloaded = page.waitForEvent("download");
    await page.click("#savePdf");
    const download = await downloaded;
    assert.equal(download.suggestedFilename(), "viaje.pdf");
    assert.equal(await tool.statusReads("photoStatus", "PDF preparado"), "PDF preparado. 2 páginas A4.");
    const file = await saved(download);

    const { stdout: info } = await run("pdfinfo", [file]);
    assert.match(info, /^Pages:\s+2$/m);
    assert.match(info, /^Page size:\s+595\.28 x 841\.89 pts \(A4\)$/m);
    // The tall photo fills the height; the 400 × 300 one is enlarged to a
    // 2200-pixel side, then stands upright after its quarter turn.
    assert.deepEqual(await pdfImageList(file), [
      [1, 733, 2200, "jpeg"],
      [2, 1650, 2200, "jpeg"],
    ]);
    assert.deepEqual(await imageMatrices(file), [
      [267.18, 0, 0, 801.89, 164.05, 20],
      [555.28, 0, 0, 740.37, 20, 50.76],
    ]);
    // Turned clockwise, the photo's transparent upper half lies on the right
    // of the page, white; its red lower half on the left.
    assert.ok(near(await pixelAt(file, 2, 0.3, 0.5), [220, 20, 20]), "red on the left");
    assert.ok(near(await pixelAt(file, 2, 0.7, 0.5), [255, 255, 255], 8), "white where it was transparent");
    assert.ok(near(await pixelAt(file, 1, 0.5, 0.5), [30, 60, 200]), "the tall photo");
    assert.ok(near(await pixelAt(file, 1, 0.1, 0.5), [255, 255, 255], 8), "white margin beside it");

    // The list stays; removing empties it and disables the button again.
    await buttonOf(0, "Quitar").click();
    assert.deepEqual(await focused(), [0, "Quitar"]);
    await buttonOf(0, "Quitar").click();
    assert.equal(await page.locator("#photoList li").count(), 0);
    assert.equal(await focused(), "photos");
    assert.equal(await page.locator("#savePdf").isDisabled(), true);
    await tool.close();
  });

  test("a damaged photo and a drawing the page may not read are refused when added, by name; a plain drawing goes in", async () => {
    const tool = await openTool();
    const { page } = tool;
    const jpeg = Buffer.from(
      await page.evaluate(async () => {
        const canvas = new OffscreenCanvas(400, 300);
        const context = canvas.getContext("2d");
        context.fillStyle = "#2050c0";
        context.fillRect(0, 0, 400, 300);
        const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/jpeg" })).arrayBuffer());
        return [...bytes];
      }),
    );
    const svg = (body) => Buffer.from(`<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200">${body}</svg>`);
    await page.setInputFiles("#photos", [
      // Cut short, as by a copy that did not finish: the browser decodes the part that came.
      { name: "cortada.jpg", mimeType: "image/jpeg", buffer: jpeg.subarray(0, Math.floor(jpeg.length * 0.6)) },
      // HTML inside an SVG taints every canvas it is drawn on, so no PDF could be made of it.
      { name: "dibujo.svg", mimeType: "image/svg+xml", buffer: svg('<foreignObject width="300" height="200"><p xmlns="http://www.w3.org/1999/xhtml">Hola</p></foreignObject>') },
      { name: "plano.svg", mimeType: "image/svg+xml", buffer: svg('<rect width="300" height="200" fill="#20a040"/>') },
      { name: "entera.jpg", mimeType: "image/jpeg", buffer: jpeg },
    ]);
    assert.equal(
      await tool.statusReads("photoStatus", "fotos listas"),
      "2 fotos listas. «cortada.jpg» está dañada y no se añadió. " +
        "«dibujo.svg» es un dibujo SVG que no se puede convertir y no se añadió. Guárdalo antes como PNG o JPG.",
    );
    assert.deepEqual(await page.locator("#photoList strong").allTextContents(), ["1. plano.svg", "2. entera.jpg"]);
    const downloaded = page.waitForEvent("download");
    await page.click("#savePdf");
    const file = await saved(await downloaded);
    assert.equal(await tool.statusReads("photoStatus", "PDF preparado"), "PDF preparado. 2 páginas A4.");
    assert.ok(near(await pixelAt(file, 1, 0.5, 0.5), [32, 160, 64]), "the drawing");
    assert.ok(near(await pixelAt(file, 2, 0.5, 0.5), [32, 80, 192]), "the photo");
    await tool.close();
  });

  test("with the box ticked, a photo of a page turned upright gives a PDF whose words pdftotext finds", { timeout: 180000 }, async () => {
    const page = path.join(work, "texto.png");
    await writeOcrPicture(page, OCR_LINES);
    // Photographed sideways: turned back by one press of the turn button.
    const sideways = path.join(work, "de-lado.png");
    await run("convert-im6", [page, "-rotate", "-90", sideways]);
    const tool = await openTool();
    await tool.page.setInputFiles("#photos", [sideways]);
    await tool.statusReads("photoStatus", "1 fotos listas.");
    await tool.page.getByRole("button", { name: /^Girar/ }).first().click();
    await tool.page.check("#searchable");
    const downloaded = tool.page.waitForEvent("download", { timeout: 150000 });
    await tool.page.click("#savePdf");
    const file = await saved(await downloaded);
    const { stdout } = await run("pdftotext", [file, "-"]);
    const share = wordShare(stdout, OCR_LINES);
    assert.ok(share >= 0.9, `only ${Math.round(share * 100)} % of the words found:\n${stdout}`);
    assert.equal((await pdfImageList(file)).length, 1);
    await tool.close();
  });

  test("a 12 MP photo taken turned stands upright at 2200 px, made small in workers; each photo is listed once ready", async () => {
    const tool = await openTool();
    const { page } = tool;
    // As the sensor saw it: 4000 × 3000, red on the left, blue on the right;
    // tagged to be turned a quarter clockwise, so red stands on top.
    const sensor = Buffer.from(
      await page.evaluate(async () => {
        const canvas = new OffscreenCanvas(4000, 3000);
        const context = canvas.getContext("2d");
        context.fillStyle = "#d01818";
        context.fillRect(0, 0, 2000, 3000);
        context.fillStyle = "#1830d0";
        context.fillRect(2000, 0, 2000, 3000);
        return [...new Uint8Array(await (await canvas.convertToBlob({ type: "image/jpeg", quality: 0.9 })).arrayBuffer())];
      }),
    );
    const workers = [];
    page.on("worker", (worker) => {
      const entry = { url: worker.url(), closed: false };
      worker.on("close", () => (entry.closed = true));
      workers.push(entry);
    });
    // What the list and the status line read each time the list changes.
    await page.evaluate(() => {
      window.__listed = [];
      const list = document.getElementById("photoList");
      new MutationObserver(() => window.__listed.push([list.children.length, document.getElementById("photoStatus").textContent])).observe(list, {
        childList: true,
      });
    });
    const tagged = path.join(work, "de-pie.jpg");
    await writeFile(tagged, withOrientation(sensor, 6));
    await page.setInputFiles("#photos", [
      tagged,
      fixtures["alta.png"],
      fixtures["mitad-transparente.png"],
    ]);
    assert.equal(await tool.statusReads("photoStatus", "fotos listas"), "3 fotos listas.");
    const listed = await page.evaluate(() => window.__listed);
    assert.deepEqual(
      [[1, "Preparando foto 2 de 3…"], [2, "Preparando foto 3 de 3…"]].filter((seen) => !listed.some((at) => at[0] === seen[0] && at[1] === seen[1])),
      [],
      `rows appeared only at the end: ${JSON.stringify(listed)}`,
    );
    // The list shows thumbnails, not the photos themselves.
    assert.deepEqual(await page.$eval("#photoList img", (image) => [image.naturalWidth, image.naturalHeight]), [105, 140]);
    assert.ok(workers.length >= 1 && workers.every((worker) => /\/tools\/fotos\/photo-worker\.js$/.test(worker.url)), JSON.stringify(workers));
    assert.ok(workers.every((worker) => worker.closed), "the workers end with the job");

    const downloaded = page.waitForEvent("download");
    await page.click("#savePdf");
    const file = await saved(await downloaded);
    assert.deepEqual((await pdfImageList(file))[0], [1, 1650, 2200, "jpeg"]);
    assert.ok(near(await pixelAt(file, 1, 0.5, 0.3), [208, 24, 24]), "red on top");
    assert.ok(near(await pixelAt(file, 1, 0.5, 0.7), [24, 48, 208]), "blue below");
    await tool.close();
  });

  test("an empty name gives Mis_fotos.pdf", async () => {
    const tool = await openTool();
    await tool.page.setInputFiles("#photos", [fixtures["mitad-transparente.png"]]);
    await tool.statusReads("photoStatus", "1 fotos listas.");
    const downloaded = tool.page.waitForEvent("download");
    await tool.page.click("#savePdf");
    assert.equal((await downloaded).suggestedFilename(), "Mis_fotos.pdf");
    await tool.close();
  });
});

describe("PDF pages to images", () => {
  async function openPdf(tool, name) {
    await tool.page.click("#toPhotos");
    await tool.page.setInputFiles("#pdfFile", fixtures[name]);
    await tool.page.locator("#pdfOptions").waitFor({ state: "visible" });
    await tool.page.locator("#saveImages:enabled").waitFor();
  }

  async function zipEntries(file) {
    const { stdout } = await run("unzip", ["-Z1", file]);
    return stdout.split("\n").filter(Boolean);
  }

  // Each entry of the archive as the image reader sees it.
  async function zipImages(file) {
    const folder = await mkdtemp(path.join(work, "zip-"));
    await run("unzip", ["-q", file, "-d", folder]);
    const seen = {};
    for (const entry of await zipEntries(file)) seen[entry] = await identify(path.join(folder, entry));
    return seen;
  }

  test("the whole PDF goes into one ZIP of JPGs; a single page downloads alone; a bad list exports nothing", async () => {
    const tool = await openTool();
    const { page } = tool;
    assert.equal(await page.locator("#photoPanel").isHidden(), false);
    await openPdf(tool, "Informe.pdf");
    assert.equal(await page.locator("#photoPanel").isHidden(), true);
    assert.equal(await page.getAttribute("#toPhotos", "aria-pressed"), "true");
    assert.equal(await tool.text("pageCount"), "1 de 5");
    assert.equal(await page.inputValue("#imageName"), "Informe");
    // An A4 page previews at 510 × 720.
    assert.deepEqual(await page.$eval("#preview", (canvas) => [canvas.width, canvas.height]), [510, 720]);
    assert.equal(await page.locator("#prev").isDisabled(), true);

    const zipped = page.waitForEvent("download");
    await page.click("#saveImages");
    const zip = await zipped;
    assert.equal(zip.suggestedFilename(), "Informe_jpg.zip");
    assert.equal(await tool.statusReads("pdfStatus", "ZIP"), "ZIP preparado con 5 imágenes.");
    // Page 5 carries a quarter turn of its own and exports landscape.
    assert.deepEqual(await zipImages(await saved(zip)), {
      "Informe_pagina_01.jpg": "JPEG 1415 2000",
      "Informe_pagina_02.jpg": "JPEG 1415 2000",
      "Informe_pagina_03.jpg": "JPEG 1415 2000",
      "Informe_pagina_04.jpg": "JPEG 1415 2000",
      "Informe_pagina_05.jpg": "JPEG 2000 1415",
    });

    await page.fill("#pages", "2-2");
    const single = page.waitForEvent("download");
    await page.click("#saveImages");
    const image = await single;
    assert.equal(image.suggestedFilename(), "Informe_pagina_02.jpg");
    assert.equal(await tool.statusReads("pdfStatus", "Imagen"), "Imagen preparada.");
    assert.equal(await identify(await saved(image)), "JPEG 1415 2000");

    // The Linux host's report on where the image went belongs on this side's line.
    await page.evaluate(() =>
      window.dispatchEvent(
        new CustomEvent("folvento-descarga", { detail: { name: "Informe_pagina_02.jpg", path: "/home/ana/Descargas/Informe_pagina_02.jpg" } }),
      ),
    );
    assert.equal(await tool.text("pdfStatus"), "Guardado en /home/ana/Descargas/Informe_pagina_02.jpg.");
    assert.equal(await tool.text("photoStatus"), "");

    for (const refused of ["0", "2-1", "6", "1,", "1;2"]) {
      await page.fill("#pages", refused);
      await page.click("#saveImages");
      assert.equal(await tool.statusReads("pdfStatus", "Indica"), "Indica páginas válidas del 1 al 5.", refused);
      await page.locator("#saveImages:enabled").waitFor();
      await page.locator("#pdfStatus").evaluate((line) => (line.textContent = ""));
    }
    assert.equal(tool.downloads.length, 2);
    await tool.close();
  });

  test("a second PDF replaces the first; PNG names keep all digits past page 99; a password-protected PDF is refused", async () => {
    const tool = await openTool();
    const { page } = tool;
    await openPdf(tool, "Informe.pdf");
    await page.click("#next");
    await page.locator("#pageCount", { hasText: "2 de 5" }).waitFor();
    // Off while the page is drawn, the button gets the focus back after.
    await page.waitForFunction(() => document.activeElement.id === "next", null, { timeout: 3000 });
    await page.fill("#pages", "3");
    await page.fill("#imageName", "otro nombre");

    await openPdf(tool, "Largo.pdf");
    await page.locator("#pageCount", { hasText: "1 de 123" }).waitFor();
    assert.equal(await page.inputValue("#pages"), "");
    assert.equal(await page.inputValue("#imageName"), "Largo");
    await page.selectOption("#format", "png");
    await page.fill("#pages", "123, 7");
    const zipped = page.waitForEvent("download");
    await page.click("#saveImages");
    const zip = await zipped;
    assert.equal(zip.suggestedFilename(), "Largo_png.zip");
    assert.deepEqual(await zipImages(await saved(zip)), {
      "Largo_pagina_07.png": "PNG 1415 2000",
      "Largo_pagina_123.png": "PNG 1415 2000",
    });

    await page.setInputFiles("#pdfFile", fixtures["notas.png"]);
    // Spanish through and through: not the engine's "Invalid PDF structure."
    assert.equal(await tool.statusReads("pdfStatus", "No se pudo abrir"), "No se pudo abrir el PDF. Comprueba que es un PDF sin daños.");
    assert.equal(await page.locator("#pdfOptions").isHidden(), true);

    await page.setInputFiles("#pdfFile", fixtures["protegido.pdf"]);
    assert.equal(
      await tool.statusReads("pdfStatus", "contraseña"),
      "Este PDF tiene contraseña. Abre una copia desbloqueada.",
    );
    assert.equal(await page.locator("#pdfOptions").isHidden(), true);
    assert.equal(await page.locator("#saveImages").isDisabled(), true);
    assert.equal(await page.locator("#pdfFile").isDisabled(), false);
    await tool.close();
  });
  // Informe.pdf: five A4 pages, the fifth turned a quarter by its own rotation.
  const A4_SIZES = (width, height) => ({
    "Informe_pagina_01.jpg": `JPEG ${width} ${height}`,
    "Informe_pagina_04.jpg": `JPEG ${width} ${height}`,
    "Informe_pagina_05.jpg": `JPEG ${height} ${width}`,
  });

  test("each resolution gives its own image sizes; without the encoding worker the page encodes them itself", async () => {
    const tool = await openTool();
    const { page } = tool;
    await openPdf(tool, "Informe.pdf");
    assert.deepEqual(
      await page.$$eval("#resolution option", (options) => options.map((option) => [option.value, option.textContent, option.selected])),
      [
        ["screen", "Tamaño de pantalla (2000 px)", true],
        ["150", "150 ppp", false],
        ["300", "300 ppp", false],
      ],
    );
    await page.fill("#pages", "1, 4-5");
    const exported = async (resolution) => {
      await page.selectOption("#resolution", resolution);
      const zipped = page.waitForEvent("download");
      await page.click("#saveImages");
      const zip = await saved(await zipped);
      await tool.statusReads("pdfStatus", "ZIP preparado con 3 imágenes.");
      await run("unzip", ["-tq", zip]);
      return zipImages(zip);
    };
    assert.deepEqual(await exported("150"), A4_SIZES(1241, 1754));
    assert.deepEqual(await exported("300"), A4_SIZES(2481, 3508));
    assert.deepEqual(await exported("screen"), A4_SIZES(1415, 2000));

    tool.refusing = true;
    await page.route(/page-encoder-worker\.js/, (route) => route.abort());
    assert.deepEqual(await exported("150"), A4_SIZES(1241, 1754));
    await tool.close();
  });

  test("Cancelar stops an export mid-way: no download, the controls back; the next export runs whole, and leaving does not ask", async () => {
    const tool = await openTool();
    const { page } = tool;
    await openPdf(tool, "Largo.pdf");
    assert.equal(await page.locator("#cancelImages").isHidden(), true);
    await page.click("#saveImages");
    await tool.statusReads("pdfStatus", /Convirtiendo [3-9] de 123…/);
    assert.equal(await page.locator("#saveImages").isDisabled(), true);
    await page.click("#cancelImages");
    assert.equal(await tool.statusReads("pdfStatus", "cancelada"), "Conversión cancelada.");
    assert.equal(await page.locator("#cancelImages").isHidden(), true);
    const controls = () => page.$$eval("#pdfFile, #next, #saveImages", (all) => all.map((control) => control.disabled));
    assert.deepEqual(await controls(), [false, false, false]);
    await sleep(500);
    assert.equal(tool.downloads.length, 0);
    assert.equal(await tool.text("pdfStatus"), "Conversión cancelada.");

    await page.fill("#pages", "1-4");
    const zipped = page.waitForEvent("download");
    await page.click("#saveImages");
    const zip = await saved(await zipped);
    assert.deepEqual(await zipEntries(zip), ["Largo_pagina_01.jpg", "Largo_pagina_02.jpg", "Largo_pagina_03.jpg", "Largo_pagina_04.jpg"]);
    assert.equal(tool.downloads.length, 1);
    assert.equal(await leavingAsks(page, LEAVING), false);
    await tool.close();
  });
});

describe("both sides at once", () => {
  test("each side holds one job with its controls disabled, and the other side works meanwhile", async () => {
    const tool = await openTool();
    const { page } = tool;
    await page.setInputFiles("#photos", [fixtures["mitad-transparente.png"], fixtures["alta.png"]]);
    await tool.statusReads("photoStatus", "2 fotos listas.");
    await page.click("#toPhotos");
    await page.setInputFiles("#pdfFile", fixtures["Informe.pdf"]);
    await page.locator("#saveImages:enabled").waitFor();
    await page.click("#next");
    await page.locator("#prev:enabled").waitFor();

    // The PDF side's encodings wait, and the photo side's PDF waits for its library.
    await page.evaluate(() => (window.__hold = true));
    let releaseLibrary;
    const libraryHeld = new Promise((resolve) => (releaseLibrary = resolve));
    await page.route(/pdf-lib\.min\.js/, async (route) => {
      await libraryHeld;
      await route.continue();
    });
    await page.click("#toPdf");
    await page.click("#savePdf");
    await tool.statusReads("photoStatus", "Creando el PDF…");
    const photoControls = () =>
      page.$$eval("#photoPanel button, #photoPanel input[type=file]", (all) => all.map((control) => control.disabled));
    assert.deepEqual(await photoControls(), Array(10).fill(true)); // 4 buttons per photo, the picker, savePdf
    // A second press while the job runs does nothing.
    await page.locator("#savePdf").dispatchEvent("click");

    // Switching panels leaves the job running; the PDF side starts its own.
    await page.click("#toPhotos");
    await page.fill("#pages", "4");
    await page.click("#saveImages");
    await tool.statusReads("pdfStatus", "Convirtiendo 1 de 1…");
    const pdfControls = () => page.$$eval("#pdfFile, #prev, #next, #saveImages", (all) => all.map((control) => control.disabled));
    assert.deepEqual(await pdfControls(), [true, true, true, true]);

    releaseLibrary();
    await page.evaluate(() => window.__release());
    assert.equal(await tool.statusReads("photoStatus", "PDF preparado"), "PDF preparado. 2 páginas A4.");
    assert.equal(await tool.statusReads("pdfStatus", "Imagen"), "Imagen preparada.");
    const names = tool.downloads.map((download) => download.suggestedFilename()).sort();
    assert.deepEqual(names, ["Informe_pagina_04.jpg", "Mis_fotos.pdf"]);
    assert.deepEqual(await pdfControls(), [false, false, false, false]);
    assert.equal(await page.locator("#savePdf").isDisabled(), false);
    await sleep(300);
    assert.equal(tool.downloads.length, 2, "the second press built nothing");
    await tool.close();
  });

  test("a library that cannot load is reported, leaves everything in place, and loads on a later press; a ZIP needs none", async () => {
    const tool = await openTool();
    const { page } = tool;
    tool.refusing = true;
    await page.route(/pdf-lib\.min\.js|jszip\.min\.js/, (route) => route.abort());
    await page.setInputFiles("#photos", [fixtures["alta.png"]]);
    await tool.statusReads("photoStatus", "1 fotos listas.");
    await page.click("#savePdf");
    assert.equal(await tool.statusReads("photoStatus", "conversor"), "No se pudo cargar el conversor. Recarga la página.");
    await page.click("#toPhotos");
    await page.setInputFiles("#pdfFile", fixtures["Informe.pdf"]);
    await page.locator("#saveImages:enabled").waitFor();
    await page.fill("#pages", "1-2");
    // The archive is the page's own writing: it needs no library.
    const zipped = page.waitForEvent("download");
    await page.click("#saveImages");
    assert.equal((await zipped).suggestedFilename(), "Informe_jpg.zip");

    await page.unroute(/pdf-lib\.min\.js|jszip\.min\.js/);
    await page.click("#toPdf");
    assert.equal(await page.locator("#photoList li").count(), 1);
    const built = page.waitForEvent("download");
    await page.click("#savePdf");
    assert.equal((await built).suggestedFilename(), "Mis_fotos.pdf");
    await tool.close();
  });
});

describe("leaving the page", () => {

  test("asks while photos are not yet a PDF, not after the PDF is made", async () => {
    const tool = await openTool();
    const { page } = tool;
    await page.setInputFiles("#photos", [fixtures["alta.png"], fixtures["mitad-transparente.png"]]);
    await tool.statusReads("photoStatus", "2 fotos listas.");
    assert.equal(await leavingAsks(page, LEAVING), true, "photos not yet in a PDF");
    const downloaded = page.waitForEvent("download");
    await page.click("#savePdf");
    await downloaded;
    await tool.statusReads("photoStatus", "PDF preparado");
    // Turned since: asks again; turned back, still a change since the PDF.
    await page.locator("#photoList li").nth(0).getByRole("button", { name: "Girar", exact: true }).click();
    assert.equal(await leavingAsks(page, LEAVING), true, "a photo turned after the PDF");
    const again = page.waitForEvent("download");
    await page.click("#savePdf");
    await again;
    await tool.statusReads("photoStatus", "PDF preparado");
    assert.equal(await leavingAsks(page, LEAVING), false);
    await tool.close();
  });

  test("asks while images are made, not with a PDF only open", async () => {
    const tool = await openTool();
    const { page } = tool;
    await page.click("#toPhotos");
    await page.setInputFiles("#pdfFile", fixtures["Informe.pdf"]);
    await page.locator("#saveImages:enabled").waitFor();
    await page.evaluate(() => (window.__hold = true));
    await page.click("#saveImages");
    await tool.statusReads("pdfStatus", "Convirtiendo 1 de 5…");
    assert.equal(await leavingAsks(page, LEAVING), true, "while the ZIP is made");
    await page.evaluate(() => window.__release());
    assert.equal(await tool.statusReads("pdfStatus", "ZIP"), "ZIP preparado con 5 imágenes.");
    assert.equal(await leavingAsks(page, LEAVING), false);
    await tool.close();
  });
});
