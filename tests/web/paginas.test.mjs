// The merge-and-extract page in Chromium against the real server: its page
// lists and download names, merging and extracting checked by qpdf, pdfinfo
// and pdftotext, refusals, the merge list's buttons and the form's states.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import path from "node:path";
import { promisify } from "node:util";
import { describe, test } from "node:test";
import { pageSession } from "../lib/page-session.mjs";
import { pdfObjects } from "../lib/pdf-objects.mjs";
import { MANUALS, makePaginasFixtures } from "../fixtures/make-paginas-fixtures.mjs";
import { manualPlaces } from "../fixtures/manual-pdf.mjs";
import { outlineEntries, pageObjectCount, qpdfCheck, readStructureBack } from "../lib/pdf-structure.mjs";

const run = promisify(execFile);

const TEXT = {
  needTwo: "Selecciona al menos dos PDF.",
  needOne: "Selecciona un PDF.",
  noLibrary: "No se pudo cargar la herramienta PDF. Recarga la página.",
  noPages: "El documento resultante no tiene páginas.",
  working: "Preparando archivo…",
  // Names are set apart from the text around them (U+2068 … U+2069).
  unreadable: (name) => `No se pudo leer «\u2068${name}\u2069». Comprueba que se abre y que no tiene contraseña.`,
  copying: (name, number, count) => `Copiando páginas de «\u2068${name}\u2069» (${number} de ${count})…`,
  badPages: (total) => `Indica páginas entre 1 y ${total}. Ejemplo: 1, 3-5.`,
  ready: (count) => `PDF listo · Páginas: ${count}`,
};

let browser;
let server;
let work;
let fixtures;
pageSession((ready) => ({ browser, server, work, fixtures } = ready), {
  folderPrefix: "folvento-paginas-",
  makeFixtures: makePaginasFixtures,
});

// `expected` matches console errors that the test itself causes; `beforeLoad`
// runs in the page before its own scripts.
async function openTool(t, { expected = /^$/, beforeLoad } = {}) {
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  if (beforeLoad) await page.addInitScript(beforeLoad);
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => message.type() === "error" && !expected.test(message.text()) && problems.push(message.text()));
  t.after(() => assert.deepEqual(problems, []));
  await page.goto(`${server.url}tools/paginas/`);
  await page.waitForFunction(() => typeof pageIndices === "function" && window.PDFLib !== undefined);
  return page;
}

const status = (page) => page.locator("#status").textContent();
const links = (page) => page.locator("#result a");

// Fills the form and submits it; resolves once the job has ended.
async function prepare(page, { operation = "merge", files, pages, filename }) {
  await page.selectOption("#operation", operation);
  await page.setInputFiles("#source", files.map((name) => fixtures[name]));
  if (pages !== undefined) await page.fill("#pages", pages);
  if (filename !== undefined) await page.fill("#filename", filename);
  await page.click('button[type="submit"]');
  await page.waitForFunction(() => !document.querySelector("form").hasAttribute("aria-busy"));
  return status(page);
}

// Clicks the download link; resolves with the saved file and its name.
async function download(page, label) {
  const [saved] = await Promise.all([page.waitForEvent("download"), links(page).click()]);
  const file = path.join(work, `${label}-${Date.now()}.pdf`);
  await saved.saveAs(file);
  return { file, name: saved.suggestedFilename(), url: saved.url() };
}

// [{ size: [w, h], rotation }] of every page, as pdfinfo reads them.
async function pageShapes(file) {
  const { stdout } = await run("pdfinfo", ["-f", "1", "-l", "9999", file]);
  const sizes = [...stdout.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)/gm)].map((m) => [Number(m[1]), Number(m[2])]);
  const rotations = [...stdout.matchAll(/^Page\s+\d+ rot:\s+(\d+)/gm)].map((m) => Number(m[1]));
  return sizes.map((size, index) => ({ size, rotation: rotations[index] }));
}

// The one word of each page, in page order.
async function pageWords(file) {
  const { stdout } = await run("pdftotext", ["-layout", file, "-"]);
  return stdout.split("\f").map((text) => text.trim()).filter(Boolean);
}

describe("page list of extract mode", () => {
  test("accepted lists give zero-based positions in order of first mention", async (t) => {
    const page = await openTool(t);
    const cases = [
      ["5, 1-3", [4, 0, 1, 2]],
      ["3, 1-5", [2, 0, 1, 3, 4]],
      ["2, 2", [1]],
      ["  7 ", [6]],
      ["1 - 3", [0, 1, 2]], // white space around the hyphen
      ["007-010", [6, 7, 8, 9]], // leading zeros, up to the last page
      ["4-4,1", [3, 0]],
      ["1-10, 2-3", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ];
    const results = await page.evaluate((list) => list.map(([text]) => pageIndices(text, 10)), cases);
    assert.deepEqual(results, cases.map(([, positions]) => positions));
  });

  test("any bad piece refuses the whole list with the message naming the page count", async (t) => {
    const page = await openTool(t);
    const refused = ["", " ", "0", "4-2", "1-", "-3", "1,,2", "1,", ",1", "1;2", "1 2", "11", "1-11", "1.5", "٣", "１", "a", "+1"];
    const results = await page.evaluate(
      (list) =>
        list.map((text) => {
          try {
            return ["accepted", pageIndices(text, 10)];
          } catch (error) {
            return [error.message];
          }
        }),
      refused,
    );
    assert.deepEqual(results, refused.map(() => [TEXT.badPages(10)]));
  });
});

test("download names: unsafe characters, known extensions, dots and spaces, length and fallback", async (t) => {
  const page = await openTool(t);
  const long = "a".repeat(130);
  const cases = [
    ["  ../informe.PDF  ", "-informe.pdf"],
    ["", "documentos-unidos.pdf"],
    [".pdf", "documentos-unidos.pdf"],
    ["  . .  ", "documentos-unidos.pdf"],
    ['a\\b/c:d*e?f"g<h>i|j', "a-b-c-d-e-f-g-h-i-j.pdf"],
    ["tab\there\u0001", "tab-here-.pdf"],
    ["factura\u202Eexe", "factura-exe.pdf"], // no mark that would show another extension
    ["acta\u2066final\u200F", "acta-final-.pdf"],
    ["foto.JPEG", "foto.pdf"],
    ["doble.pdf.pdf", "doble.pdf.pdf"], // only one extension goes
    ["informe.docx", "informe.docx.pdf"], // not one of the known extensions
    ["Año ñandú €", "Año ñandú €.pdf"],
    [long, `${"a".repeat(120)}.pdf`],
    [`${"a".repeat(119)}😀`, `${"a".repeat(119)}.pdf`], // no half of a surrogate pair
  ];
  const results = await page.evaluate(
    (list) => list.map(([value]) => downloadName(value, "documentos-unidos", ".pdf")),
    cases,
  );
  assert.deepEqual(results, cases.map(([, name]) => name));
});

describe("merging", () => {
  test("the list's buttons reorder the output; pages keep their size, rotation and text", async (t) => {
    const page = await openTool(t);
    await page.setInputFiles("#source", ["alfa.pdf", "beta.pdf", "gamma.pdf"].map((name) => fixtures[name]));
    const items = page.locator("#order-list li");
    assert.deepEqual(await items.allTextContents(), ["alfa.pdf Bajar", "beta.pdf SubirBajar", "gamma.pdf Subir"]);

    await page.getByRole("button", { name: "Bajar alfa.pdf" }).click();
    // The focus follows the moved file to its new item's first button.
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Subir alfa.pdf");
    await page.getByRole("button", { name: "Subir gamma.pdf" }).click();
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Subir gamma.pdf");
    const labels = await page.locator("#order-list button").evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")));
    assert.deepEqual(labels, ["Bajar beta.pdf", "Subir gamma.pdf", "Bajar gamma.pdf", "Subir alfa.pdf"]);

    await page.click('button[type="submit"]');
    await page.waitForFunction(() => document.querySelector("#result a") !== null);
    assert.equal(await status(page), TEXT.ready(6));
    assert.equal(await links(page).textContent(), "Descargar PDF");
    const href = await links(page).getAttribute("href");
    const { file, name, url } = await download(page, "unidos");
    assert.equal(name, "documentos-unidos.pdf");
    // The link's click went through the shared save path, which makes its own address.
    assert.match(url, /^blob:/);
    assert.notEqual(url, href);

    await run("qpdf", ["--check", file]);
    assert.deepEqual(await pageWords(file), ["BETA1", "BETA2", "GAMMA1", "ALFA1", "ALFA2", "ALFA3"]);
    assert.deepEqual(await pageShapes(file), [
      { size: [600, 800], rotation: 0 },
      { size: [420, 595], rotation: 180 },
      { size: [400, 400], rotation: 0 },
      { size: [595, 842], rotation: 0 },
      { size: [792, 612], rotation: 90 },
      { size: [300, 500], rotation: 270 },
    ]);
    // Each source's font came over once, however many of its pages use it.
    const { objects } = await pdfObjects(file);
    assert.equal(objects.filter((object) => object.dict?.["/Type"] === "/Font").length, 3);
  });

  test("the controls enabled at the start are disabled while the job runs, and only those come back", async (t) => {
    const page = await openTool(t);
    await page.setInputFiles("#source", [fixtures["alfa.pdf"], fixtures["gamma.pdf"]]);
    // The first load waits until the test lets it go.
    await page.evaluate(() => {
      const load = PDFLib.PDFDocument.load.bind(PDFLib.PDFDocument);
      let release;
      window.__released = new Promise((resolve) => (release = resolve));
      window.__release = release;
      PDFLib.PDFDocument.load = async (...args) => {
        await window.__released;
        return load(...args);
      };
    });
    const disabledControls = () =>
      page.evaluate(() => [...document.querySelector("form").elements].filter((c) => c.disabled).map((c) => c.name || c.textContent));
    await page.click('button[type="submit"]');
    assert.equal(await page.getAttribute("form", "aria-busy"), "true");
    // Each source is named as its pages are copied.
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, TEXT.copying("alfa.pdf", 1, 2));
    assert.deepEqual(await disabledControls(), ["operation", "source", "Bajar", "Subir", "outlineByFile", "pages", "filename", "Preparar PDF"]);
    await page.evaluate(() => window.__release());
    await page.waitForFunction(() => !document.querySelector("form").hasAttribute("aria-busy"));
    assert.equal(await status(page), TEXT.ready(4));
    assert.deepEqual(await disabledControls(), ["pages"]);
  });
});

describe("keeping the manuals' structure", () => {
  // [title, { page, top }] of a manual's bookmarks, its pages shifted by `shift`.
  const entries = (name, shift = 0) =>
    manualPlaces(MANUALS[name]).map(({ title, page, top }) => [title, { page: page + shift, top }]);

  test("a merge keeps every manual's bookmarks, links and labels, though both use the same names", async (t) => {
    const page = await openTool(t);
    assert.equal(await prepare(page, { files: ["manual-a.pdf", "manual-b.pdf"] }), TEXT.ready(42));
    const { file } = await download(page, "manuales");
    await qpdfCheck(file);
    const merged = await readStructureBack(file);
    assert.deepEqual(outlineEntries(merged.outline), [...entries("manual-a.pdf"), ...entries("manual-b.pdf", 30)]);
    // Each contents page leads into its own manual.
    assert.deepEqual(merged.links[30], entries("manual-b.pdf", 30).map(([, place]) => place));
    assert.deepEqual(merged.labels.slice(28, 34), ["27", "28", "i", "ii", "1", "2"]);
    assert.equal(await pageObjectCount(file), 42);
  });

  test("with the box ticked, each manual's bookmarks hang from an entry named after its file", async (t) => {
    const page = await openTool(t);
    await page.check("#outline-by-file");
    await prepare(page, { files: ["manual-b.pdf", "manual-a.pdf"] });
    const merged = await readStructureBack((await download(page, "agrupados")).file);
    assert.deepEqual(
      merged.outline.map((item) => [item.title, item.place.page, item.children.length]),
      [
        ["manual-b", 0, 3],
        ["manual-a", 12, 5],
      ],
    );
  });

  test("an extract keeps the bookmarks of its pages, pointing at their new places", async (t) => {
    const page = await openTool(t);
    // Chapter 2 of manual-a starts on page 7 (from 1), its sections on 7 and 8.
    await prepare(page, { operation: "extract", files: ["manual-a.pdf"], pages: "8, 7" });
    const { file } = await download(page, "capitulo");
    await qpdfCheck(file);
    const out = await readStructureBack(file);
    assert.deepEqual(outlineEntries(out.outline), [
      ["2 Capítulo 2 de MANUALA", { page: 1, top: 800 }],
      ["2.1 Apartado 1 de MANUALA", { page: 1, top: 700 }],
      ["2.2 Apartado 2 de MANUALA", { page: 0, top: 580 }],
    ]);
    assert.deepEqual(out.labels, ["6", "5"]);
    assert.equal(await pageObjectCount(file), 2);
  });
});

describe("extracting", () => {
  const cases = [
    ["5, 1-3", ["PAGINA5", "PAGINA1", "PAGINA2", "PAGINA3"]],
    ["3, 1-5", ["PAGINA3", "PAGINA1", "PAGINA2", "PAGINA4", "PAGINA5"]],
    ["2, 2", ["PAGINA2"]],
  ];
  for (const [pages, words] of cases) {
    test(`"${pages}" gives the pages in the order written`, async (t) => {
      const page = await openTool(t);
      assert.equal(await prepare(page, { operation: "extract", files: ["diez.pdf"], pages }), TEXT.ready(words.length));
      const { file, name } = await download(page, "extraidas");
      assert.equal(name, "paginas-extraidas.pdf");
      assert.deepEqual(await pageWords(file), words);
      await run("qpdf", ["--check", file]);
    });
  }

  test("a name typed after preparing names the download without a new run", async (t) => {
    const page = await openTool(t);
    await prepare(page, { operation: "extract", files: ["diez.pdf"], pages: "1", filename: "primero" });
    // The form, disabled while it ran, dropped the focus: the new link takes it.
    assert.equal(await page.evaluate(() => document.activeElement.className), "download");
    const href = await links(page).getAttribute("href");
    assert.equal(await links(page).getAttribute("download"), "primero.pdf");
    await page.fill("#filename", "  ../informe.PDF ");
    // The attribute follows the field at once, for code that reads it before the click.
    assert.equal(await links(page).getAttribute("download"), "-informe.pdf");
    const { name } = await download(page, "renombrado");
    assert.equal(name, "-informe.pdf");
    assert.equal(await links(page).getAttribute("href"), href);
    assert.equal(await status(page), TEXT.ready(1));
  });
});

test("inside the mobile app the save hook takes the link, under the name typed after preparing", async (t) => {
  const page = await openTool(t, {
    beforeLoad: () => {
      const calls = (window.__bridgeCalls = []);
      window.FolventoAndroid = {
        begin: () => (calls.push(["begin"]), true),
        write: (text) => (calls.push(["write", text.length]), true),
        save: (name, type) => (calls.push(["save", name, type]), true),
        cancel: () => calls.push(["cancel"]),
      };
    },
  });
  const downloads = [];
  page.on("download", (saved) => downloads.push(saved));
  await prepare(page, { operation: "extract", files: ["diez.pdf"], pages: "1-3" });
  // The hook reads the name as the click reaches the document, before the link hears of it.
  await page.fill("#filename", "móvil");
  await links(page).click();
  await page.waitForFunction(() => window.__bridgeCalls.some(([call]) => call === "save"));
  const calls = await page.evaluate(() => window.__bridgeCalls);
  assert.deepEqual(calls[0], ["begin"]);
  assert.deepEqual(calls.at(-1), ["save", "móvil.pdf", "application/pdf"]);
  assert.equal(calls.filter(([call]) => call === "begin").length, 1);
  assert.deepEqual(downloads, []);
});

describe("refusals", () => {
  const cases = [
    ["an encrypted file with a password", { files: ["alfa.pdf", "con-clave.pdf"] }, TEXT.unreadable("con-clave.pdf")],
    ["an encrypted file without one", { files: ["cifrado-sin-clave.pdf", "alfa.pdf"] }, TEXT.unreadable("cifrado-sin-clave.pdf")],
    ["a damaged file", { files: ["alfa.pdf", "dañado.pdf"] }, TEXT.unreadable("dañado.pdf")],
    ["a page tree that loops", { files: ["alfa.pdf", "bucle.pdf"] }, TEXT.unreadable("bucle.pdf")],
    ["a merge of one file", { files: ["alfa.pdf"] }, TEXT.needTwo],
    ["a page list of white space", { operation: "extract", files: ["diez.pdf"], pages: " " }, TEXT.badPages(10)],
    ["a page beyond the end", { operation: "extract", files: ["diez.pdf"], pages: "2, 11" }, TEXT.badPages(10)],
    ["files without pages", { files: ["vacio.pdf", "vacio.pdf"] }, TEXT.noPages],
    // Not "between 1 and 0": there is no page to name.
    ["an extract from a file without pages", { operation: "extract", files: ["vacio.pdf"], pages: "1" }, TEXT.noPages],
    ["an extract from a damaged file", { operation: "extract", files: ["dañado.pdf"], pages: "1" }, TEXT.unreadable("dañado.pdf")],
  ];
  for (const [what, form, message] of cases) {
    test(`${what}: the message, no link, and the form as it was`, async (t) => {
      const page = await openTool(t);
      assert.equal(await prepare(page, form), message);
      assert.equal(await links(page).count(), 0);
      assert.equal(await page.evaluate(() => document.activeElement.type), "submit");
      const names = await page.evaluate(() => pdfFiles.map((file) => file.name));
      assert.deepEqual(names, form.files);
      assert.equal(await page.inputValue("#pages"), form.pages ?? "");
    });
  }

  test("without pdf-lib the job says to reload", async (t) => {
    const page = await openTool(t);
    await page.evaluate(() => delete window.PDFLib);
    assert.equal(await prepare(page, { files: ["alfa.pdf", "beta.pdf"] }), TEXT.noLibrary);
  });

  test("the browser's own check stops an empty page field and an empty file choice", async (t) => {
    const page = await openTool(t);
    await page.click('button[type="submit"]');
    await page.selectOption("#operation", "extract");
    await page.setInputFiles("#source", fixtures["diez.pdf"]);
    await page.click('button[type="submit"]');
    assert.equal(await page.evaluate(() => document.querySelector("#pages:invalid") !== null), true);
    assert.equal(await status(page), "");
    assert.equal(await page.getAttribute("form", "aria-busy"), null);
  });
});

test("changes clear the result, except edits of the name; switching operation empties the choice", async (t) => {
  // Fetching the revoked address fails, as it should.
  const page = await openTool(t, { expected: /ERR_FILE_NOT_FOUND/ });
  const prepared = () => prepare(page, { files: ["alfa.pdf", "beta.pdf"] });
  const hidden = (selector) => page.evaluate((s) => getComputedStyle(document.querySelector(s)).display === "none", selector);
  assert.deepEqual([await hidden("#pages-label"), await page.isDisabled("#pages"), await hidden("#order")], [true, true, true]);
  assert.deepEqual([await hidden("#status"), await hidden("#result")], [true, true]);

  await prepared();
  const href = await links(page).getAttribute("href");
  await page.fill("#filename", "otro");
  await page.dispatchEvent("#filename", "change");
  assert.equal(await links(page).count(), 1);

  // A reordering clears it, and the address is given up.
  await page.getByRole("button", { name: "Subir beta.pdf" }).click();
  assert.equal(await links(page).count(), 0);
  assert.equal(await status(page), "");
  const revoked = await page.evaluate((address) => fetch(address).then(() => false, () => true), href);
  assert.equal(revoked, true);

  await prepared();
  await page.selectOption("#operation", "extract");
  assert.equal(await links(page).count(), 0);
  assert.equal(await status(page), "");
  assert.deepEqual(await page.evaluate(() => [document.querySelector("#source").files.length, pdfFiles.length]), [0, 0]);
  assert.deepEqual(
    [await hidden("#pages-label"), await page.isDisabled("#pages"), await hidden("#order")],
    [false, false, true],
  );
  assert.deepEqual(await page.evaluate(() => [document.querySelector("#pages").required, document.querySelector("#source").multiple]), [true, false]);

  await prepare(page, { operation: "extract", files: ["diez.pdf"], pages: "1-2" });
  assert.equal(await links(page).count(), 1);
  await page.fill("#pages", "3");
  await page.dispatchEvent("#pages", "change");
  assert.equal(await links(page).count(), 0);

  // And back: the choice is emptied again, the list stays away until files are chosen.
  await page.selectOption("#operation", "merge");
  assert.deepEqual(await page.evaluate(() => [document.querySelector("#source").files.length, pdfFiles.length]), [0, 0]);
  assert.deepEqual([await hidden("#pages-label"), await page.isDisabled("#pages")], [true, true]);
});
