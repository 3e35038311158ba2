// The reader tools in the served reader page: search, page text, Word and
// Excel (opened by LibreOffice), print and share, the runner, OCR through a
// stand-in engine that the tests hold and release, a document replaced under
// a running tool, and one real recognition with the shipped Spanish model.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFile, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { promisify } from "node:util";
import { describe, test } from "node:test";
import { CSV_ALL_SHEETS_TYPED, TEXT_UTF8, convertWithLibreOffice, readConverted } from "../lib/libreoffice.mjs";
import { pageSession } from "../lib/page-session.mjs";
import { wordShare } from "../lib/word-share.mjs";
import { OCR_LINES, PAGE_CELLS, PAGE_LINES, makeReaderToolsFixtures } from "../fixtures/make-reader-tools-fixtures.mjs";
import { dropFiles, fixtureFile, openReader } from "./reader-page.mjs";

const run = promisify(execFile);
const JSZip = createRequire(import.meta.url)("jszip");

const RUNNER_CONTROLS = ["print", "share", "word", "word-image", "excel", "ocr", "find", "text", "save-mask", "unmask", "mask", "file"];
// Controls the runner leaves alone (prev is disabled by the viewer on page 1).
const FREE_CONTROLS = ["export-table", "query", "next", "page", "less", "more", "fit", "exit"];

let browser;
let server;
let folder;
let files;

pageSession((ready) => ({ browser, server, work: folder, fixtures: files } = ready), {
  folderPrefix: "folvento-reader-tools-",
  makeFixtures: makeReaderToolsFixtures,
});

// Stand-in for the OCR library: records what the tools ask for and lets a
// test hold a recognition (window.__ocr.hold) and settle it later.
const STAND_IN_ENGINE = `(() => {
  const ocr = (window.__ocr = { created: [], terminated: 0, images: [], text: "", hold: false, failStart: false, pending: [] });
  window.Tesseract = {
    createWorker(language, mode, options) {
      const { logger, errorHandler, ...plain } = options;
      ocr.created.push({ language, mode, options: plain, logger: typeof logger, errorHandler: typeof errorHandler });
      ocr.errorHandler = errorHandler;
      if (ocr.failStart) return Promise.reject("worker script failed");
      logger({ status: "loading language traineddata", progress: 0 });
      return Promise.resolve({
        recognize(image, options, output) {
          // A greymap: its header's three fields, and its size.
          const header = new TextDecoder().decode(image.subarray(0, 32)).split("\\n", 3).join(" ");
          ocr.images.push({ header, bytes: image.length, output });
          logger({ status: "recognizing text", progress: 0.5 });
          if (!ocr.hold) return Promise.resolve({ data: { text: ocr.text } });
          return new Promise((resolve, reject) => ocr.pending.push({ resolve: (text) => resolve({ data: { text } }), reject }));
        },
        terminate() { ocr.terminated += 1; return Promise.resolve(); },
      });
    },
  };
})();`;

async function useStandInEngine(page) {
  // In place before the page's scripts: the page loads the engine only when a tool needs it.
  await page.addInitScript({ content: STAND_IN_ENGINE });
  await page.route(
    (url) => url.pathname.endsWith("/vendor/ocr/tesseract.min.js"),
    (route) => route.fulfill({ contentType: "application/javascript; charset=utf-8", body: STAND_IN_ENGINE }),
  );
}

// Host functions of the desktop window that keep what they are given.
async function useStandInHost(page) {
  await page.addInitScript(() => {
    const shared = (window.__shared = { name: null, chunks: [], committed: false });
    window.kwaShareBegin = async (name) => { shared.name = name; return null; };
    window.kwaShareChunk = async (text) => { shared.chunks.push(text); return null; };
    window.kwaShareCommit = async () => { shared.committed = true; return null; };
    window.kwaShareCancel = async () => null;
  });
}

// The reader page with `fixture` open on page 1 and the tools in view.
async function readerWith(fixture, { engine = false, host = false } = {}) {
  const reader = await openReader(browser, server, {
    beforeLoad: async (page) => {
      if (engine) await useStandInEngine(page);
      if (host) await useStandInHost(page);
    },
  });
  const { page } = reader;
  await reader.drawnAfter(() => page.setInputFiles("#file", files[fixture]), 1);
  const downloads = [];
  page.on("download", (download) => downloads.push(download));
  // The viewer closes the tool menu whenever a document opens.
  const showTools = () =>
    page.evaluate(() => {
      document.getElementById("tool-menu").open = true;
      document.querySelector("#extras details").open = true;
    });
  await showTools();
  return Object.assign(reader, {
    downloads,
    showTools,
    workStatus: () => page.locator("#work-status").textContent(),
    async waitForStatus(text, timeout = 15000) {
      await page.waitForFunction((expected) => document.getElementById("work-status").textContent === expected, text, { timeout });
    },
    // Clicks `button` and waits until the runner is idle again.
    async runTool(button) {
      await page.click(`#${button}`);
      await page.waitForFunction((id) => !document.getElementById(id).disabled, button);
    },
    async goTo(number) {
      await reader.drawnAfter(async () => {
        await page.fill("#page", String(number));
        await page.press("#page", "Enter");
      }, number);
    },
    async download(button) {
      const [download] = await Promise.all([page.waitForEvent("download"), page.click(`#${button}`)]);
      const target = path.join(folder, `${Date.now()}-${download.suggestedFilename()}`);
      await download.saveAs(target);
      return { name: download.suggestedFilename(), file: target };
    },
    disabledStates: (ids) => page.evaluate((list) => list.map((id) => document.getElementById(id).disabled), ids),
    ocr: () => page.evaluate(() => window.__ocr),
  });
}

// Non-empty lines of a Word document as LibreOffice reads it.
async function wordLines(file) {
  const { dir, files: converted } = await convertWithLibreOffice(file, TEXT_UTF8);
  try {
    return (await readConverted(converted[0])).split(/\r?\n/).filter((line) => line.trim() !== "");
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

function csvRows(text) {
  const rows = [];
  for (const line of text.split(/\r?\n/)) {
    if (line === "") continue;
    const cells = [];
    const field = /("((?:[^"]|"")*)"|[^,]*)(,|$)/g;
    for (let found = field.exec(line); found && found.index < line.length; found = field.exec(line)) {
      cells.push(found[2] !== undefined ? found[2].replace(/""/g, '"') : found[1]);
    }
    while (cells.length > 0 && cells.at(-1) === "") cells.pop();
    rows.push(cells);
  }
  return rows;
}

// Each sheet of a workbook as LibreOffice reads it: name → rows of cells.
async function workbookSheets(file) {
  const { dir, files: converted } = await convertWithLibreOffice(file, CSV_ALL_SHEETS_TYPED);
  try {
    const sheets = {};
    for (const csv of converted) {
      const sheet = path.basename(csv, ".csv").replace(/^.*?-(?=Página)/, "");
      sheets[sheet] = csvRows(await readConverted(csv));
    }
    return sheets;
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Paragraphs of a Word package in order: their text, or "⏎" for a page break.
async function wordParagraphs(file) {
  const zip = await JSZip.loadAsync(await readFile(file));
  const xml = await zip.file("word/document.xml").async("string");
  return [...xml.matchAll(/<w:p>(.*?)<\/w:p>/g)].map(([, body]) =>
    body.includes("<w:br") ? "⏎" : [...body.matchAll(/<w:t[^>]*>(.*?)<\/w:t>/g)].map((t) => t[1]).join(""));
}

describe("search", () => {
  test("lists one entry per matching page, jumps to it, and counts 0 and 1 alike", async () => {
    const reader = await readerWith("Informe.PDF");
    const { page } = reader;
    const entries = () =>
      page.$$eval("#matches > li", (items) =>
        items.map((item) => ({ button: item.querySelector("button").textContent, type: item.querySelector("button").type, text: item.textContent })));

    await page.fill("#query", "factura");
    await reader.runTool("find");
    assert.equal(await reader.workStatus(), "2 páginas con coincidencias.");
    assert.deepEqual(await entries(), [
      { button: "Página 1", type: "button", text: "Página 1 Informe de obra\nLa factura del CAMIÓN rojo\nConcepto Im" },
      { button: "Página 3", type: "button", text: "Página 3 f a c t u r a\nTermina con dos\npalabras en" },
    ]);

    await page.evaluate(() => { document.getElementById("sheet").scrollTop = 300; });
    await reader.drawnAfter(() => page.click("#matches button >> text=Página 3"), 3);
    assert.equal(await page.inputValue("#page"), "3");
    // The sheet scrolls by itself under the bars; the page's first match is in its view, marked as the current one.
    await page.waitForSelector("#match-layer > div.current");
    const [matchBox, view] = await page.evaluate(() =>
      [document.querySelector("#match-layer > div.current"), document.getElementById("sheet")].map((element) => {
        const { top, bottom } = element.getBoundingClientRect();
        return { top, bottom };
      }));
    assert.ok(matchBox.top >= view.top && matchBox.bottom <= view.bottom, `the match (${JSON.stringify(matchBox)}) is within the sheet's view (${JSON.stringify(view)})`);

    // A blank query changes nothing but the status line.
    await page.fill("#query", "   ");
    await reader.runTool("find");
    assert.equal(await reader.workStatus(), "Escribe algo para buscar.");
    assert.equal((await entries()).length, 2);

    // [query, status, pages listed]
    const searches = [
      ["PINGUINO", "1 páginas con coincidencias.", ["Página 2"]],
      ["dos palabras", "0 páginas con coincidencias.", []],
      ["hormigon 1.250", "1 páginas con coincidencias.", ["Página 1"]],
    ];
    for (const [query, status, listed] of searches) {
      await page.fill("#query", query);
      await reader.runTool("find");
      assert.equal(await reader.workStatus(), status, query);
      assert.deepEqual((await entries()).map((entry) => entry.button), listed, query);
    }

    // Enter in the field searches as the button does.
    await page.fill("#query", "pingüino");
    await page.press("#query", "Enter");
    await reader.waitForStatus("1 páginas con coincidencias.");
    assert.deepEqual((await entries()).map((entry) => entry.button), ["Página 2"]);
    await reader.close();
  });
});

describe("page text", () => {
  test("shows the shown page's text for copying; a page without text says so", async () => {
    const reader = await readerWith("Informe.PDF");
    const { page } = reader;
    await reader.goTo(2);
    await reader.runTool("text");
    assert.equal(await page.inputValue("#recognized"), "Feliz año nuevo\nEl pingüino come pescado");
    assert.equal(await page.locator("#recognized").isVisible(), true);
    assert.equal(await reader.workStatus(), "Puedes seleccionar y copiar el texto.");
    await reader.close();

    const scanned = await readerWith("escaneado.pdf");
    await scanned.runTool("text");
    assert.equal(await scanned.workStatus(), "No se encontró texto. Prueba a reconocer esta página.");
    await scanned.close();
  });

  test("extracting the text of a page that has some starts no OCR, and shows it in its folded group", async () => {
    const reader = await readerWith("Informe.PDF", { engine: true });
    await reader.page.evaluate(() => { document.querySelector("#extras details").open = false; });
    await reader.runTool("ocr");
    assert.equal(await reader.page.locator("#recognized").isVisible(), true);
    assert.equal(await reader.workStatus(), "Texto de la página listo para copiar.");
    assert.match(await reader.page.inputValue("#recognized"), /^Informe de obra\n/);
    assert.equal((await reader.ocr()).created.length, 0);
    await reader.close();
  });
});

describe("Word and Excel", () => {
  test("the whole document, and one page with its picture, named after Informe.PDF", async () => {
    const reader = await readerWith("Informe.PDF");
    // The tools' libraries come when a tool first needs one, not with the page.
    const loaded = () =>
      reader.page.evaluate(() =>
        performance.getEntriesByType("resource").map((entry) => entry.name).filter((name) => /pdf-lib|jszip|tesseract\.min/.test(name)).map((name) => name.split("/").pop()));
    assert.deepEqual(await loaded(), []);
    const word = await reader.download("word");
    assert.equal(word.name, "Informe.docx");
    assert.deepEqual(await loaded(), ["jszip.min.js"]);
    await reader.waitForStatus("Word preparado como texto editable.");
    const excel = await reader.download("excel");
    assert.equal(excel.name, "Informe.xlsx");
    await reader.waitForStatus("Excel preparado. Revisa la separación de columnas.");
    await reader.goTo(4);
    const pictured = await reader.download("word-image");
    assert.equal(pictured.name, "Informe-pagina-4-con-imagen.docx");
    await reader.waitForStatus("Word preparado con la imagen y el texto editable.");
    await reader.close();

    assert.deepEqual(await wordLines(word.file), PAGE_LINES.flat());
    assert.deepEqual(await wordLines(pictured.file), ["Página cuatro"]);
    const zip = await JSZip.loadAsync(await readFile(pictured.file));
    const jpeg = await zip.file("word/media/pagina.jpg").async("uint8array");
    assert.deepEqual([...jpeg.subarray(0, 3)], [0xff, 0xd8, 0xff], "the page picture is a JPEG");
    assert.deepEqual(await workbookSheets(excel.file), {
      "Página 1": PAGE_CELLS[0],
      "Página 2": PAGE_CELLS[1],
      "Página 3": PAGE_CELLS[2],
      "Página 4": PAGE_CELLS[3],
    });
  });

  test("60 pages are converted; 61 are refused for both formats and nothing is saved", async () => {
    const sixty = await readerWith("sesenta.pdf");
    const word = await sixty.download("word");
    assert.equal(word.name, "sesenta.docx");
    await sixty.close();
    const lines = await wordLines(word.file);
    assert.deepEqual([lines.length, lines[0], lines[59]], [60, "Hoja 1", "Hoja 60"]);

    const reader = await readerWith("sesenta-y-una.pdf");
    for (const button of ["word", "excel"]) {
      await reader.runTool(button);
      assert.equal(await reader.workStatus(), "Para convertir más de 60 páginas, extrae primero las que necesitas.");
    }
    assert.equal(reader.downloads.length, 0);
    await reader.close();
  });

  test("a scanned document never recognised is refused", async () => {
    const reader = await readerWith("escaneado.pdf");
    for (const button of ["word", "excel"]) {
      await reader.runTool(button);
      assert.equal(await reader.workStatus(), "El PDF no contiene texto seleccionable. Reconoce primero la página que necesitas.");
    }
    assert.equal(reader.downloads.length, 0);
    await reader.close();
  });
});

describe("OCR through a stand-in engine", () => {
  test("the runner disables exactly its controls while a recognition runs, and enables them after a failure", async () => {
    const reader = await readerWith("escaneado.pdf", { engine: true });
    const { page } = reader;
    await page.evaluate(() => { window.__ocr.hold = true; });
    await page.click("#ocr");
    await reader.waitForStatus("Reconociendo texto · 50 %");
    assert.deepEqual(await reader.disabledStates(RUNNER_CONTROLS), RUNNER_CONTROLS.map(() => true));
    assert.deepEqual(await reader.disabledStates(FREE_CONTROLS), FREE_CONTROLS.map(() => false));
    // A second press while busy does nothing.
    await page.evaluate(() => document.getElementById("ocr").click());

    const { created, images } = await reader.ocr();
    assert.equal(created.length, 1);
    const base = new URL(server.url);
    assert.deepEqual(created[0], {
      language: "spa",
      mode: 1,
      options: {
        workerPath: new URL("vendor/ocr/worker.min.js", base).href,
        // Chromium has WebAssembly SIMD: the SIMD build of the core.
        corePath: new URL("vendor/ocr/tesseract-core-simd-lstm.js", base).href,
        langPath: new URL("vendor/ocr", base).href,
        workerBlobURL: false,
        gzip: false,
        cacheMethod: "none",
      },
      logger: "function",
      errorHandler: "function",
    });
    // An A4 page drawn with its longer side at 1900 pixels, handed over grey, for its text alone.
    const header = "P5 1344 1900 255";
    assert.deepEqual(images, [{ header, bytes: header.length + 1 + 1344 * 1900, output: { text: true, blocks: false, hocr: false, tsv: false } }]);

    await page.evaluate(() => window.__ocr.errorHandler("Error: failed to load the model"));
    await reader.waitForStatus("El motor OCR no pudo leer esta página. Puedes volver a intentarlo.");
    assert.deepEqual(await reader.disabledStates(RUNNER_CONTROLS), RUNNER_CONTROLS.map(() => false));
    assert.equal((await reader.ocr()).terminated, 1);
    await reader.close();
  });

  test("a recognised page feeds the page text, the search and both exports", async () => {
    const reader = await readerWith("escaneado.pdf", { engine: true });
    const { page } = reader;
    await page.evaluate(() => { window.__ocr.text = "  Línea uno\n\nLínea dos \n"; });
    await reader.goTo(2);
    await reader.runTool("ocr");
    assert.equal(await reader.workStatus(), "Texto de la página listo para copiar.");
    assert.equal(await page.inputValue("#recognized"), "Línea uno\n\nLínea dos");

    await page.fill("#query", "linea dos");
    await reader.runTool("find");
    assert.deepEqual(await page.$$eval("#matches button", (buttons) => buttons.map((b) => b.textContent)), ["Página 2"]);

    const word = await reader.download("word");
    const excel = await reader.download("excel");
    assert.equal((await reader.ocr()).created.length, 1, "the exports start no OCR");
    await reader.close();
    assert.deepEqual(await wordParagraphs(word.file), ["⏎", "Línea uno", "Línea dos", "⏎"]);
    assert.deepEqual(await workbookSheets(excel.file), {
      "Página 1": [],
      "Página 2": [["Línea uno"], ["Línea dos"]],
      "Página 3": [],
    });
  });

  const pictureCases = [
    { why: "finds nothing", setUp: () => { window.__ocr.text = "  \n"; }, status: "Word preparado con la imagen. No se encontró texto." },
    { why: "fails to start", setUp: () => { window.__ocr.failStart = true; }, status: "Word preparado con la imagen. El OCR no pudo completarse." },
  ];
  for (const { why, setUp, status } of pictureCases) {
    test(`Word with the picture of a scanned page whose recognition ${why} holds only the picture`, async () => {
      const reader = await readerWith("escaneado.pdf", { engine: true });
      await reader.page.evaluate(setUp);
      const pictured = await reader.download("word-image");
      assert.equal(pictured.name, "escaneado-pagina-1-con-imagen.docx");
      await reader.waitForStatus(status);
      await reader.close();
      const zip = await JSZip.loadAsync(await readFile(pictured.file));
      assert.ok(zip.file("word/media/pagina.jpg"));
      assert.deepEqual(await wordParagraphs(pictured.file), [""], "only the picture paragraph");
    });
  }

  for (const tool of ["ocr", "word-image"]) {
    test(`a document replaced while "${tool}" recognises ends that tool without a trace in the new one`, async () => {
      const reader = await readerWith("escaneado.pdf", { engine: true });
      const { page } = reader;
      await page.evaluate(() => { window.__ocr.hold = true; });
      await page.click(`#${tool}`);
      await reader.waitForStatus("Reconociendo texto · 50 %");

      // The chooser is disabled meanwhile; a dropped file still opens.
      const replacement = await fixtureFile(files["Informe.PDF"]);
      await reader.drawnAfter(() => dropFiles(page, [replacement]), 1);
      await page.waitForFunction(() => !document.getElementById("file").disabled);
      assert.equal((await reader.ocr()).terminated, 1, "the old recognition's worker is ended at once");

      // The old recognition answering late changes nothing.
      await page.evaluate(() => window.__ocr.pending.shift().resolve("TEXTO VIEJO"));
      await page.waitForTimeout(500);
      assert.equal(await reader.workStatus(), "");
      assert.equal(await page.locator("#recognized").isHidden(), true);
      assert.equal(reader.downloads.length, 0);

      await reader.showTools();
      await reader.runTool("text");
      assert.equal(await page.inputValue("#recognized"), PAGE_LINES[0].join("\n").replace(/  /g, " "));
      await reader.close();
    });
  }
});

describe("print and share", () => {
  test("print lays out every page of the opened file and empties the status line", async () => {
    const reader = await readerWith("Informe.PDF");
    await reader.runTool("print");
    assert.equal(await reader.page.locator("#print-pages > canvas").count(), 4);
    assert.equal(await reader.workStatus(), "");
    await reader.close();
  });

  test("share hands the opened file's bytes to the host under its name", async () => {
    const reader = await readerWith("Informe.PDF", { host: true });
    await reader.runTool("share");
    assert.equal(await reader.workStatus(), "PDF copiado. Pégalo como archivo adjunto con Ctrl + V.");
    const shared = await reader.page.evaluate(() => window.__shared);
    await reader.close();
    assert.equal(shared.name, "Informe.PDF");
    assert.equal(shared.committed, true);
    const bytes = Buffer.concat(shared.chunks.map((chunk) => Buffer.from(chunk, "base64")));
    assert.ok(bytes.equals(await readFile(files["Informe.PDF"])), "the file as it was opened");
  });

  test("share outside the desktop window fails and the document stays", async () => {
    const reader = await readerWith("Informe.PDF");
    await reader.runTool("share");
    assert.equal(await reader.workStatus(), "Portapapeles no disponible.");
    assert.equal(await reader.page.locator("#extras").isVisible(), true);
    assert.equal(await reader.page.inputValue("#page"), "1");
    await reader.close();
  });
});


describe("OCR with the shipped Spanish model", () => {
  test("a searchable copy of a scanned PDF: its words found by pdftotext, invisibly over the same picture", { timeout: 240000 }, async () => {
    const reader = await readerWith("ocr-es.pdf");
    const { page } = reader;
    page.setDefaultTimeout(200000);
    const { name, file } = await reader.download("searchable");
    page.setDefaultTimeout(30000);
    assert.equal(name, "ocr-es-buscable.pdf");
    await page.waitForFunction(() => /Copia con texto buscable guardada · 1 página reconocida\./.test(document.getElementById("work-status").textContent));
    const { stdout } = await run("pdftotext", [file, "-"]);
    const share = wordShare(stdout, OCR_LINES);
    assert.ok(share >= 0.9, `only ${Math.round(share * 100)} % of the words were found:\n${stdout}`);
    // The page itself is what it was: one image, drawn the same.
    const { stdout: images } = await run("pdfimages", ["-list", file]);
    assert.equal(images.trim().split("\n").length - 2, 1);
    // A copy of a copy has nothing left to recognise.
    await reader.drawnAfter(() => page.setInputFiles("#file", file), 1);
    await page.evaluate(() => (document.getElementById("tool-menu").open = true));
    await reader.runTool("searchable");
    assert.equal(await reader.workStatus(), "Todas las páginas ya tienen texto seleccionable.");
    await reader.close();
  });

  test("a scanned page is recognised in the browser, and its text is used afterwards", { timeout: 180000 }, async () => {
    const reader = await readerWith("ocr-es.pdf");
    const { page } = reader;
    await page.click("#ocr");
    await reader.waitForStatus("Texto de la página listo para copiar.", 150000);
    const recognised = await page.inputValue("#recognized");
    const share = wordShare(recognised, OCR_LINES);
    assert.ok(share >= 0.9, `only ${Math.round(share * 100)} % of the words were recognised:\n${recognised}`);

    await page.evaluate(() => { document.getElementById("recognized").value = ""; });
    await reader.runTool("text");
    assert.equal(await page.inputValue("#recognized"), recognised, "the page text is the recognised text now");
    await reader.close();
  });

  test("the plain core, taken where WebAssembly has no SIMD, loads its module and reads as well", { timeout: 120000 }, async () => {
    const context = await browser.newContext();
    const cores = [];
    context.on("request", (request) => {
      const name = new URL(request.url()).pathname.split("/").pop();
      if (name.startsWith("tesseract-core")) cores.push(name);
    });
    const page = await context.newPage();
    await page.goto(server.url);
    const lines = OCR_LINES.slice(0, 4);
    const text = await page.evaluate(async (lines) => {
      const { coreFile, recognizePicture } = await import("./comun/ocr-run.js");
      const { library } = await import("./comun/classic-libraries.js");
      const tesseract = await library("Tesseract");
      const canvas = document.createElement("canvas");
      canvas.width = 1800;
      canvas.height = 120 * lines.length + 80;
      const context = canvas.getContext("2d");
      context.fillStyle = "#fff";
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.fillStyle = "#000";
      context.font = "48px 'DejaVu Sans'";
      lines.forEach((line, index) => context.fillText(line, 60, 120 * (index + 1)));
      const plain = new URL(coreFile(false), new URL("./", location.href)).href;
      const engine = { createWorker: (language, mode, options) => tesseract.createWorker(language, mode, { ...options, corePath: plain }) };
      return recognizePicture(engine, canvas);
    }, lines);
    const share = wordShare(text, lines);
    assert.ok(share >= 0.9, `only ${Math.round(share * 100)} % of the words were recognised:\n${text}`);
    assert.deepEqual(cores, ["tesseract-core-lstm.js", "tesseract-core-lstm.wasm"]);
    await context.close();
  });
});
