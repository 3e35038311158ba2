// The edit-and-sign page in Chromium against the real asset server: opening
// and refusing files (a refused one keeps the open document), turning pages
// by button, page field and Home/End, placing every kind of element by
// pointer and by keyboard, editing, moving, deleting and undoing, preparing,
// saving and sharing, asking before unsaved elements are left behind; and a
// round trip in which the prepared PDF, read by PDF.js and opened again in
// the page, shows the elements where they were placed.
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { pageSession } from "../lib/page-session.mjs";
import { LONG_PAGE_COUNT, makeFirmaFixtures } from "../fixtures/make-firma-fixtures.mjs";
import { TEXT, clickView, drawSignature, editStatus, openPdf, openTool, prepare, saveCopy, waitShown } from "./firma-page.mjs";

let browser;
let server;
let work;
let fixtures;

pageSession((ready) => ({ browser, server, work, fixtures } = ready), {
  folderPrefix: "folvento-firma-",
  makeFixtures: makeFirmaFixtures,
});

const A4 = { W: 595, H: 842 };
const toolWith = async (file, options) => {
  const tool = await openTool(browser, server, options);
  await openPdf(tool.page, file);
  return tool;
};
const itemLabels = (page) => page.locator("#item option").allTextContents();
const count = (page) => page.locator("#count").textContent();
const pressed = (page, id) => page.locator(`#${id}`).getAttribute("aria-pressed");

// Each text of a PDF with the start of its baseline in view units of its page.
async function textsOf(bytes) {
  const doc = await pdfjs.getDocument({ data: new Uint8Array(bytes), verbosity: 0 }).promise;
  const texts = [];
  for (let number = 1; number <= doc.numPages; number += 1) {
    const page = await doc.getPage(number);
    const view = page.getViewport({ scale: 1 });
    for (const { str, transform } of (await page.getTextContent()).items) {
      if (str.trim() === "") continue;
      const [x, y] = view.convertToViewportPoint(transform[4], transform[5]);
      const [x1, y1] = view.convertToViewportPoint(transform[4] + transform[0], transform[5] + transform[1]);
      texts.push({ page: number, str, x, y, size: Math.hypot(x1 - x, y1 - y), rightward: x1 > x && Math.abs(y1 - y) < 0.01 });
    }
  }
  await doc.destroy();
  return texts;
}

describe("opening a document", () => {
  test("a PDF opens at page 1 with its name, the name for the download, and today's date", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    assert.equal(await page.locator("#status").textContent(), "Informe.PDF · 3 páginas");
    assert.equal(await page.locator("#filename").inputValue(), "Informe-firmado");
    assert.equal(await page.locator("#page").textContent(), "Página 1 de 3");
    assert.deepEqual(
      await page.evaluate(() => ["previous", "next", "save", "undo"].map((id) => document.getElementById(id).disabled)),
      [true, false, true, true],
    );
    assert.equal(await page.locator("#selection").isHidden(), true);
    assert.equal(await page.locator("#instruction").textContent(), "Escribe el texto y toca el punto de la página donde debe empezar.");
    const today = await page.evaluate(() => new Date().toLocaleDateString("sv"));
    assert.equal(await page.locator("#date").inputValue(), today);
    // The page turned by 90 degrees shows landscape.
    await page.locator("#next").click();
    await waitShown(page, 2);
    const [width, height] = await page.evaluate(() => [document.getElementById("sheet").width, document.getElementById("sheet").height]);
    assert.equal(width, 1200);
    assert.equal(height, Math.round(595 * (1200 / 842)));
    assert.equal(await page.locator("#next").isDisabled(), false);
    // Off while the page loaded, the button gets the focus back.
    await page.waitForFunction(() => document.activeElement.id === "next", null, { timeout: 3000 });
    await close();
  });

  test("files that cannot be opened are refused in Spanish, and the editor stays hidden", async () => {
    const cases = [
      // [file, status line]
      [fixtures.tooLarge, "Este editor admite PDF de hasta 40 MB."],
      [fixtures.userPassword, "Este PDF tiene contraseña. Usa una copia desbloqueada."],
      // PDF.js says "Invalid PDF structure." here.
      [fixtures.damaged, "No se pudo abrir «roto.pdf». Comprueba que es un PDF sin daños."],
      [fixtures.empty, "El archivo está vacío."],
    ];
    const { page, close } = await openTool(browser, server);
    for (const [file, expected] of cases) {
      await page.setInputFiles("#pdf", file);
      await page.waitForFunction(() => document.getElementById("status").textContent !== "Abriendo documento…");
      assert.equal(await page.locator("#status").textContent(), expected, path.basename(file));
      assert.equal(await page.locator("#editor").isHidden(), true, path.basename(file));
    }
    await close();
  });

  test("a file that fails to open leaves the open document and its elements as they were", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    await page.fill("#text", "Conservado");
    await clickView(page, A4.W, 100, 100);
    await page.locator("#next").click();
    await waitShown(page, 2);
    const cases = [
      // [file, status line]
      [fixtures.damaged, "No se pudo abrir «roto.pdf». Comprueba que es un PDF sin daños."],
      [fixtures.empty, "El archivo está vacío."],
      [fixtures.userPassword, "Este PDF tiene contraseña. Usa una copia desbloqueada."],
      [fixtures.tooLarge, "Este editor admite PDF de hasta 40 MB."],
    ];
    for (const [file, expected] of cases) {
      const what = path.basename(file);
      await page.setInputFiles("#pdf", file);
      await page.waitForFunction(() => document.getElementById("status").textContent !== "Abriendo documento…");
      assert.equal(await page.locator("#status").textContent(), expected, what);
      assert.equal(await page.locator("#editor").isVisible(), true, what);
      assert.equal(await page.locator("#page").textContent(), "Página 2 de 3", what);
      assert.equal(await page.locator("#filename").inputValue(), "Informe-firmado", what);
      // The file field names the document still open.
      assert.deepEqual(await page.evaluate(() => [...document.getElementById("pdf").files].map((f) => f.name)), ["Informe.PDF"], what);
    }
    await page.locator("#previous").click();
    await waitShown(page, 1);
    assert.deepEqual(await itemLabels(page), ["1 · Conservado"]);
    assert.equal(await page.locator("#undo").isDisabled(), false);
    // The kept document is still the one written.
    assert.equal(await prepare(page), TEXT.ready);
    const file = path.join(work, "conservado.pdf");
    await saveCopy(page, file);
    assert.deepEqual((await textsOf(await readFile(file))).map(({ page: n, str }) => [n, str]), [
      [1, "Informe, hoja 1"],
      [1, "Conservado"],
      [2, "Informe, hoja 2"],
      [3, "Informe, hoja 3"],
    ]);
    // A good file after a failed one replaces the document as before.
    await openPdf(page, fixtures.pageKinds);
    assert.equal(await page.locator("#status").textContent(), "paginas.pdf · 6 páginas");
    assert.equal(await count(page), "");
    await close();
  });

  test("failures the page did not foresee are worded in Spanish", async () => {
    // A host whose clipboard functions fail: with its own text, or broken.
    const failingHost = () => {
      window.kwaShareBegin = async () => {
        if (window.__hostBroken) throw new TypeError("Cannot read properties of undefined (reading 'length')");
        throw "No se pudo copiar el archivo al portapapeles.";
      };
      window.kwaShareChunk = async () => {};
      window.kwaShareCommit = async () => {};
      window.kwaShareCancel = async () => {};
    };
    const { page, close } = await toolWith(fixtures.informe, { beforeLoad: failingHost });
    await page.fill("#text", "Uno");
    await clickView(page, A4.W, 100, 100);
    assert.equal(await prepare(page), TEXT.ready);
    const share = async () => {
      await page.evaluate(() => (document.getElementById("edit-status").textContent = ""));
      await page.locator("#share-copy").click();
      await page.waitForFunction(() => document.getElementById("edit-status").textContent !== "");
      return editStatus(page);
    };
    assert.equal(await share(), "No se pudo copiar el archivo al portapapeles.");
    await page.evaluate(() => (window.__hostBroken = true));
    assert.equal(await share(), "No se pudo copiar el PDF.");
    // The browser's canvas failing while a text is measured.
    await page.evaluate(() => {
      CanvasRenderingContext2D.prototype.measureText = () => {
        throw new DOMException("The operation is insecure.", "SecurityError");
      };
    });
    await clickView(page, A4.W, 100, 200);
    assert.equal(await editStatus(page), "No se pudo hacer este cambio.");
    assert.equal(await count(page), "1 elemento en esta página");
    await close();
  });
});

describe("turning pages", () => {
  test("the page field goes to the page typed, within the document", async () => {
    const { page, close } = await toolWith(fixtures.long);
    const field = page.getByLabel("Página", { exact: true });
    assert.deepEqual(await field.evaluate((input) => [input.type, input.min, input.max]), ["number", "1", String(LONG_PAGE_COUNT)]);
    const cases = [
      // [typed, then, page shown]
      [String(LONG_PAGE_COUNT), "Enter", LONG_PAGE_COUNT],
      ["12", "Tab", 12],
      ["5000", "Enter", LONG_PAGE_COUNT],
      ["0", "Enter", 1],
      ["-7", "Tab", 1],
      ["300", "Enter", 300],
      // Nothing typed: the field shows the page again.
      ["", "Enter", 300],
    ];
    for (const [typed, key, expected] of cases) {
      await field.fill(typed);
      await field.press(key);
      await waitShown(page, expected);
      assert.equal(await page.locator("#page").textContent(), `Página ${expected} de ${LONG_PAGE_COUNT}`, typed);
      assert.equal(await field.inputValue(), String(expected), typed);
    }
    // The page drawn is the one named: its number is printed on it.
    await page.fill("#text", "en la 300");
    await clickView(page, 300, 100, 200);
    assert.equal(await prepare(page), TEXT.ready);
    const file = path.join(work, "largo-firmado.pdf");
    await saveCopy(page, file);
    const onPage300 = (await textsOf(await readFile(file))).filter((text) => text.page === 300).map(({ str }) => str);
    assert.deepEqual(onPage300, ["300", "en la 300"]);
    await close();
  });

  test("Home and End go to the first and last page from the page turners and the preview", async () => {
    const { page, close } = await toolWith(fixtures.long);
    const focused = () => page.evaluate(() => document.activeElement.id);
    await page.locator("#next").focus();
    await page.keyboard.press("End");
    await waitShown(page, LONG_PAGE_COUNT);
    // "Siguiente →" is off at the last page: the focus stays on the turners.
    assert.equal(await focused(), "previous");
    await page.keyboard.press("Home");
    await waitShown(page, 1);
    assert.equal(await focused(), "next");
    await page.locator("#preview").focus();
    await page.keyboard.press("End");
    await waitShown(page, LONG_PAGE_COUNT);
    assert.equal(await focused(), "preview");
    await page.keyboard.press("Home");
    await waitShown(page, 1);
    assert.equal(await focused(), "preview");
    // Elsewhere the keys are the field's own.
    await page.locator("#next").click();
    await waitShown(page, 2);
    await page.fill("#text", "texto");
    await page.locator("#text").press("Home");
    await page.locator("#text").press("End");
    assert.equal(await page.locator("#page").textContent(), `Página 2 de ${LONG_PAGE_COUNT}`);
    await close();
  });
});

describe("placing elements", () => {
  test("each kind by pointer, with its refusals", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    const { W } = A4;
    // Text: refused while empty, placed once written.
    await clickView(page, W, 100, 200);
    assert.equal(await editStatus(page), "Escribe el texto que quieres colocar.");
    await page.fill("#text", "  Ana Pérez  ");
    await clickView(page, W, 100, 200);
    assert.equal(await editStatus(page), TEXT.placed);
    assert.equal(await page.locator("#save").isDisabled(), false);

    // Date: shown day/month/year; refused while empty.
    await page.locator("#date-mode").click();
    assert.deepEqual([await pressed(page, "date-mode"), await pressed(page, "text-mode")], ["true", "false"]);
    assert.equal(await page.locator("#text-options").isHidden(), true);
    await page.fill("#date", "");
    await clickView(page, W, 100, 250);
    assert.equal(await editStatus(page), "Selecciona una fecha.");
    await page.fill("#date", "2024-03-05");
    await clickView(page, W, 100, 250);

    // Highlight: two corners; too close a second corner keeps the first.
    await page.locator("#highlight-mode").click();
    await clickView(page, W, 100, 300);
    assert.equal(await editStatus(page), "Marca la esquina opuesta.");
    await clickView(page, W, 102, 400);
    assert.equal(await editStatus(page), "Separa un poco más las dos esquinas.");
    await clickView(page, W, 300, 340);
    assert.equal(await editStatus(page), TEXT.placed);

    // Signature: refused without a drawing, and with only a dot.
    await page.locator("#signature-mode").click();
    assert.equal(await page.locator("#signature-options").isVisible(), true);
    assert.equal(await page.getByText("La firma se incorpora como imagen al PDF.").isVisible(), true);
    await clickView(page, W, 100, 500);
    assert.equal(await editStatus(page), "Dibuja tu firma antes de colocarla.");
    await page.locator("#pad").scrollIntoViewIfNeeded();
    const pad = await page.locator("#pad").boundingBox();
    await page.mouse.click(pad.x + 50, pad.y + 50);
    await clickView(page, W, 100, 500);
    assert.equal(await editStatus(page), "Dibuja tu firma antes de colocarla.");
    await drawSignature(page);
    // Close to the bottom-right corner: pushed inside the page.
    await clickView(page, W, 590, 838);
    assert.equal(await editStatus(page), TEXT.placed);

    assert.deepEqual(await itemLabels(page), ["1 · Ana Pérez", "2 · 05/03/2024", "3 · Resaltado", "4 · Firma"]);
    assert.equal(await count(page), "4 elementos en esta página");
    // The newest is selected; only text elements can have their text changed.
    assert.equal(await page.locator("#item").inputValue(), "3");
    assert.equal(await page.locator("#edit-text").isHidden(), true);

    // The overlay shows the highlight and, inside the page, the signature's ink.
    const overlay = await page.evaluate(() => {
      const canvas = document.getElementById("overlay");
      const scale = canvas.width / 595;
      const pixel = (x, y) => [...canvas.getContext("2d").getImageData(Math.round(x * scale), Math.round(y * scale), 1, 1).data];
      let inkRight = 0;
      let inkBottom = 0;
      const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      for (let y = Math.round(700 * scale); y < canvas.height; y += 1) {
        for (let x = Math.round(400 * scale); x < canvas.width; x += 1) {
          const i = (y * canvas.width + x) * 4;
          if (data[i + 3] > 200 && data[i] < 60) {
            inkRight = Math.max(inkRight, x / scale);
            inkBottom = Math.max(inkBottom, y / scale);
          }
        }
      }
      return { highlight: pixel(200, 320), inkRight, inkBottom };
    });
    // Premultiplied alpha rounds a unit off.
    assert.ok(overlay.highlight.slice(0, 3).every((v, i) => Math.abs(v - [255, 212, 55][i]) <= 1), `highlight ${overlay.highlight}`);
    assert.ok(overlay.inkRight > 560 && overlay.inkRight < 595, `ink reaches x ${overlay.inkRight}`);
    assert.ok(overlay.inkBottom > 800 && overlay.inkBottom < 842, `ink reaches y ${overlay.inkBottom}`);

    // Too long for the page.
    await page.locator("#text-mode").click();
    await page.fill("#text", "W".repeat(60));
    await page.selectOption("#font", "19");
    await clickView(page, W, 10, 100);
    assert.equal(await editStatus(page), "El texto es demasiado largo para esta página. Divídelo en partes.");
    assert.equal(await count(page), "4 elementos en esta página");
    await close();
  });

  test("characters the PDF's font cannot write are refused at placing, each named once", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    const refused = [
      // [text, status line]
      ["Firmado 🙂", "«🙂» no se puede escribir con la fuente del PDF."],
      ["Łukasz Łoś", "«Ł» y «ś» no se pueden escribir con la fuente del PDF."],
      // A heart with its emoji selector is one character to the person typing it.
      ["Ω ≈ ❤️ Ω", "«Ω», «≈» y «❤️» no se pueden escribir con la fuente del PDF."],
      ["a\u200bb", "«U+200B» no se puede escribir con la fuente del PDF."],
    ];
    for (const [text, expected] of refused) {
      await page.fill("#text", text);
      await clickView(page, A4.W, 100, 100);
      assert.equal(await editStatus(page), expected, text);
      assert.equal(await count(page), "", text);
    }
    // Written as typed: Windows-1252's extras, and an accent typed as its own mark.
    const accepted = ["€ — “sí” … ‰", "Jose\u0301 Ñúñez"];
    for (const [index, text] of accepted.entries()) {
      await page.fill("#text", text);
      await clickView(page, A4.W, 100, 100 + 50 * index);
      assert.equal(await editStatus(page), TEXT.placed, text);
    }
    // Changing a text is checked the same way.
    await page.fill("#item-text", "Żaneta");
    await page.locator("#apply-text").click();
    assert.equal(await editStatus(page), "«Ż» no se puede escribir con la fuente del PDF.");
    assert.deepEqual(await itemLabels(page), ["1 · € — “sí” … ‰", "2 · José Ñúñez"]);

    assert.equal(await prepare(page), TEXT.ready);
    const file = path.join(work, "caracteres.pdf");
    await saveCopy(page, file);
    const written = (await textsOf(await readFile(file))).filter((text) => text.page === 1).map(({ str }) => str);
    assert.deepEqual(written, ["Informe, hoja 1", "€ — “sí” … ‰", "José Ñúñez"]);
    await close();
  });

  test("the preview stays where it is when the mode changes, at any width", async () => {
    for (const width of [1000, 560, 380]) {
      const { page, close } = await toolWith(fixtures.informe, { viewport: { width, height: 900 } });
      // Where the preview's top is in the document, whatever the scrolling.
      const previewTop = () => page.evaluate(() => document.getElementById("preview").getBoundingClientRect().top + window.scrollY);
      const start = await previewTop();
      for (const mode of ["signature", "date", "highlight", "text", "signature"]) {
        await page.locator(`#${mode}-mode`).click();
        assert.equal(await previewTop(), start, `${mode} at ${width} px`);
      }
      // Moving an element writes its own instruction.
      await page.locator("#text-mode").click();
      await page.fill("#text", "Uno");
      await page.locator("#preview").focus();
      await page.keyboard.press("Enter");
      await page.locator("#move").click();
      assert.equal(await previewTop(), start, `moving at ${width} px`);
      await close();
    }
  });

  test("by keyboard: arrows move a cursor from the centre, Shift by one unit, Enter places; other keys pass", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    await page.fill("#text", "Teclado");
    await page.locator("#preview").focus();
    for (const key of ["ArrowRight", "ArrowRight", "Shift+ArrowDown", "Enter"]) await page.keyboard.press(key);
    assert.equal(await editStatus(page), TEXT.placed);
    // Highlight corners by keyboard: the first at the centre.
    await page.locator("#highlight-mode").click();
    await page.locator("#preview").focus();
    await page.keyboard.press("Enter");
    assert.equal(await editStatus(page), "Marca la esquina opuesta.");
    for (const key of ["ArrowRight", "ArrowRight", "ArrowDown", "ArrowDown", "Enter"]) await page.keyboard.press(key);
    assert.equal(await editStatus(page), TEXT.placed);
    assert.deepEqual(await itemLabels(page), ["1 · Teclado", "2 · Resaltado"]);
    // The page leaves Tab to the browser.
    await page.locator("#preview").focus();
    await page.keyboard.press("Tab");
    assert.notEqual(await page.evaluate(() => document.activeElement.id), "preview");

    assert.equal(await prepare(page), TEXT.ready);
    const file = path.join(work, "teclado.pdf");
    await saveCopy(page, file);
    const text = (await textsOf(await readFile(file))).find(({ str }) => str === "Teclado");
    assert.ok(Math.abs(text.x - (297.5 + 20)) < 0.01 && Math.abs(text.y - (421 + 1)) < 0.01, `baseline at ${text.x}, ${text.y}`);
    await close();
  });
});

describe("working on placed elements", () => {
  test("edit text and size, move, delete, undo per page; a prepared PDF is withdrawn by any change", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    const { W } = A4;
    await page.fill("#text", "Primero");
    await clickView(page, W, 100, 100);
    await page.fill("#text", "Segundo");
    await clickView(page, W, 100, 200);

    await page.selectOption("#item", "0");
    assert.equal(await page.locator("#item-text").inputValue(), "Primero");
    await page.fill("#item-text", "   ");
    await page.locator("#apply-text").click();
    assert.equal(await editStatus(page), "Escribe el texto que quieres guardar.");
    await page.fill("#item-text", "Cambiado");
    await page.selectOption("#item-size", "19");
    await page.locator("#apply-text").click();
    assert.equal(await editStatus(page), "Texto actualizado.");
    assert.deepEqual(await itemLabels(page), ["1 · Cambiado", "2 · Segundo"]);
    assert.equal(await page.locator("#item-size").inputValue(), "19");

    assert.equal(await prepare(page), TEXT.ready);
    assert.equal(await page.locator("#download").isVisible(), true);
    assert.equal(await page.locator("#share-copy").isVisible(), true);

    await page.locator("#move").click();
    assert.equal(await pressed(page, "move"), "true");
    assert.equal(await page.locator("#instruction").textContent(), "Elige la nueva posición del elemento en la página.");
    assert.equal(await page.evaluate(() => document.activeElement.id), "preview");
    // Only a change withdraws the prepared PDF.
    assert.equal(await page.locator("#download").isVisible(), true);
    await clickView(page, W, 300, 841);
    assert.equal(await editStatus(page), "Elemento movido.");
    assert.deepEqual([await page.locator("#download").isHidden(), await page.locator("#share-copy").isHidden()], [true, true]);
    assert.equal(await pressed(page, "move"), "false");

    await page.locator("#remove").click();
    assert.equal(await editStatus(page), "Elemento eliminado.");
    assert.deepEqual(await itemLabels(page), ["1 · Segundo"]);
    assert.equal(await page.locator("#item").inputValue(), "0");

    // Page 2 keeps a stack of its own.
    await page.locator("#next").click();
    await waitShown(page, 2);
    assert.equal(await page.locator("#undo").isDisabled(), true);
    assert.equal(await page.locator("#selection").isHidden(), true);
    assert.equal(await count(page), "");
    await page.locator("#previous").click();
    await waitShown(page, 1);

    const undoTo = async (labels) => {
      await page.locator("#undo").click();
      assert.equal(await editStatus(page), "Último cambio deshecho.");
      assert.deepEqual(await itemLabels(page), labels);
    };
    await undoTo(["1 · Cambiado", "2 · Segundo"]); // the removal
    await undoTo(["1 · Cambiado", "2 · Segundo"]); // the move
    await undoTo(["1 · Primero", "2 · Segundo"]); // the change of text
    await undoTo(["1 · Primero"]);
    await page.locator("#undo").click();
    // Nothing left on any page: nothing to prepare, nothing more to undo.
    assert.equal(await page.locator("#selection").isHidden(), true);
    assert.deepEqual(await page.evaluate(() => ["undo", "save"].map((id) => document.getElementById(id).disabled)), [true, true]);
    await close();
  });

  test("fifty-one changes on one page leave fifty undo steps", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    await page.fill("#text", "x");
    await page.locator("#preview").focus();
    for (let i = 0; i < 51; i += 1) await page.keyboard.press("Enter");
    assert.equal(await count(page), "51 elementos en esta página");
    for (let i = 0; i < 50; i += 1) await page.locator("#undo").click();
    assert.equal(await count(page), "1 elemento en esta página");
    assert.equal(await page.locator("#undo").isDisabled(), true);
    await close();
  });
});

describe("preparing, saving and sharing", () => {
  test("download names from the name field", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    const cases = [
      // [field, download name]
      ["  ..mi:doc..  ", "mi-doc.pdf"],
      ["", "documento-firmado.pdf"],
      ["Contrato FINAL.PDF", "Contrato FINAL.pdf"],
      ['a\\b/c*d?e"f<g>h|i', "a-b-c-d-e-f-g-h-i.pdf"],
      [" . . ", "documento-firmado.pdf"],
    ];
    for (const [field, expected] of cases) {
      await page.fill("#filename", field);
      assert.equal(await page.locator("#download").getAttribute("download"), expected, JSON.stringify(field));
    }
    await close();
  });

  test("an encrypted PDF is refused at preparing, and the elements stay for another try", async () => {
    const { page, close } = await toolWith(fixtures.ownerOnly);
    await page.fill("#text", "Firmado");
    await clickView(page, A4.W, 100, 100);
    assert.equal(await prepare(page), "No se pudo exportar el PDF. Prueba con una copia sin contraseña.");
    assert.equal(await page.locator("#download").isHidden(), true);
    assert.equal(await count(page), "1 elemento en esta página");
    assert.equal(await page.locator("#save").isDisabled(), false);
    await close();
  });

  test("a change or another file during a preparation drops its result; without pdf-lib the page says so", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    // Holds pdf-lib's loading until the test lets it go, and counts finished saves.
    const holdLoading = () =>
      page.evaluate(() => {
        const { PDFDocument } = window.PDFLib;
        const load = PDFDocument.load;
        PDFDocument.load = (...args) => new Promise((resolve) => (window.__release = () => resolve(load.apply(PDFDocument, args))));
        const save = PDFDocument.prototype.save;
        window.__saves = 0;
        PDFDocument.prototype.save = async function countedSave(...args) {
          const bytes = await save.apply(this, args);
          window.__saves += 1;
          return bytes;
        };
      });
    // The page's own continuation runs before the next task.
    const releaseAndSettle = async () => {
      const saves = await page.evaluate(() => window.__saves);
      await page.evaluate(() => window.__release());
      await page.waitForFunction((n) => window.__saves > n, saves);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    };
    await holdLoading();
    await page.fill("#text", "Uno");
    await clickView(page, A4.W, 100, 100);
    await page.locator("#save").click();
    assert.equal(await editStatus(page), "Preparando PDF…");
    assert.equal(await page.locator("#save").isDisabled(), true);
    // Placing still works meanwhile, and makes the PDF under way out of date.
    await clickView(page, A4.W, 100, 200);
    assert.equal(await editStatus(page), TEXT.placed);
    await releaseAndSettle();
    assert.equal(await page.locator("#save").isDisabled(), false);
    assert.equal(await editStatus(page), TEXT.placed);
    assert.equal(await page.locator("#download").isHidden(), true);

    // Another file chosen during a preparation: nothing of the old one shows.
    await page.locator("#save").click();
    await openPdf(page, fixtures.pageKinds);
    await releaseAndSettle();
    assert.equal(await editStatus(page), "");
    assert.equal(await page.locator("#download").isHidden(), true);
    assert.equal(await count(page), "");
    await close();

    const bare = await toolWith(fixtures.informe, { withoutPdfLib: true });
    await bare.page.fill("#text", "Uno");
    await clickView(bare.page, A4.W, 100, 100);
    assert.equal(await prepare(bare.page), "No se pudo cargar la herramienta de exportación.");
    // The refused library file is the one expected error of this page.
    await bare.page.context().close();
  });

  test("Copiar PDF para compartir hands the prepared PDF to the host; without a host it says so", async () => {
    // Records what the host's share functions receive.
    const fakeHost = () => {
      const share = (window.__share = { calls: [], data: "" });
      window.kwaShareBegin = async (name) => void share.calls.push(["begin", name]);
      window.kwaShareChunk = async (text) => {
        share.calls.push(["chunk"]);
        share.data += atob(text);
      };
      window.kwaShareCommit = async () => void share.calls.push(["commit"]);
      window.kwaShareCancel = async () => void share.calls.push(["cancel"]);
    };
    for (const withHost of [true, false]) {
      const { page, close } = await toolWith(fixtures.informe, withHost ? { beforeLoad: fakeHost } : {});
      await page.fill("#text", "Compartido");
      await clickView(page, A4.W, 100, 100);
      await page.fill("#filename", "para enviar");
      assert.equal(await prepare(page), TEXT.ready);
      await page.locator("#share-copy").click();
      await page.waitForFunction(() => document.getElementById("edit-status").textContent !== "PDF listo para descargar.");
      if (!withHost) {
        assert.equal(await editStatus(page), "Portapapeles no disponible.");
      } else {
        assert.equal(await editStatus(page), "PDF copiado para pegarlo como archivo adjunto.");
        const { calls, data } = await page.evaluate(() => window.__share);
        assert.deepEqual(calls, [["begin", "para enviar.pdf"], ["chunk"], ["commit"]]);
        const saved = path.join(work, "compartido.pdf");
        await saveCopy(page, saved);
        assert.deepEqual(Buffer.from(data, "latin1"), await readFile(saved));
      }
      await close();
    }
  });

  test("round trip: the prepared PDF shows every element where it was placed, also on a turned page", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    const { W } = A4;
    await page.fill("#text", "Ana Pérez, conforme");
    await clickView(page, W, 80, 150);
    await page.locator("#highlight-mode").click();
    await clickView(page, W, 60, 250);
    await clickView(page, W, 360, 300);
    await page.locator("#signature-mode").click();
    await drawSignature(page);
    await clickView(page, W, 300, 400);
    await page.locator("#date-mode").click();
    await page.fill("#date", "2024-03-05");
    await clickView(page, W, 80, 600);
    // On the page turned by 90 degrees, near its displayed top-left corner.
    await page.locator("#next").click();
    await waitShown(page, 2);
    await page.locator("#text-mode").click();
    await page.fill("#text", "Hoja girada");
    await clickView(page, 842, 30, 40);
    await page.locator("#previous").click();
    await waitShown(page, 1);

    // What the preview shows of page 1: the page with the elements over it.
    // The selected element's frame lies outside its box, which is what is compared.
    await page.evaluate(() => {
      const sheet = document.getElementById("sheet");
      const composite = document.createElement("canvas");
      [composite.width, composite.height] = [sheet.width, sheet.height];
      const context = composite.getContext("2d");
      context.drawImage(sheet, 0, 0);
      context.drawImage(document.getElementById("overlay"), 0, 0);
      window.__before = context.getImageData(0, 0, composite.width, composite.height);
    });

    assert.equal(await prepare(page), TEXT.ready);
    const file = path.join(work, "ida-y-vuelta.pdf");
    assert.equal(await saveCopy(page, file), "Informe-firmado.pdf");

    const texts = await textsOf(await readFile(file));
    // Points come from whole-pixel clicks: within a unit of the aim.
    const placed = [
      // [page, text, baseline start in view units]
      [1, "Ana Pérez, conforme", 80, 150],
      [1, "05/03/2024", 80, 600],
      [2, "Hoja girada", 30, 40],
    ];
    for (const [number, str, x, y] of placed) {
      const found = texts.find((t) => t.page === number && t.str === str);
      assert.ok(found, `${str} on page ${number}`);
      assert.ok(Math.abs(found.x - x) <= 1 && Math.abs(found.y - y) <= 1, `${str} at ${found.x}, ${found.y}`);
      assert.ok(found.rightward && Math.abs(found.size - 14) < 0.01, `${str} reads left to right at size 14`);
    }

    // Opened again, page 1 looks as the preview did, inside each element's box.
    await openPdf(page, file);
    const differences = await page.evaluate(() => {
      const sheet = document.getElementById("sheet");
      const after = sheet.getContext("2d").getImageData(0, 0, sheet.width, sheet.height);
      const before = window.__before;
      const scale = sheet.width / 595;
      const meanDifference = ([left, top, right, bottom]) => {
        let sum = 0;
        let n = 0;
        for (let y = Math.round(top * scale); y < Math.round(bottom * scale); y += 1) {
          for (let x = Math.round(left * scale); x < Math.round(right * scale); x += 1) {
            const i = (y * sheet.width + x) * 4;
            for (let c = 0; c < 3; c += 1) sum += Math.abs(after.data[i + c] - before.data[i + c]);
            n += 3;
          }
        }
        return sum / n;
      };
      // Text-coloured pixels of a region in one image (not the selection
      // frame's blue-green): their bounding box in view units.
      const inkBox = (image, [left, top, right, bottom]) => {
        const box = [Infinity, Infinity, -Infinity, -Infinity];
        for (let y = Math.round(top * scale); y < Math.round(bottom * scale); y += 1) {
          for (let x = Math.round(left * scale); x < Math.round(right * scale); x += 1) {
            const i = (y * sheet.width + x) * 4;
            if (image.data[i + 1] < 80 && image.data[i + 2] < 100) {
              box[0] = Math.min(box[0], x / scale);
              box[1] = Math.min(box[1], y / scale);
              box[2] = Math.max(box[2], x / scale);
              box[3] = Math.max(box[3], y / scale);
            }
          }
        }
        return box;
      };
      const textRegion = [70, 130, 400, 158];
      return {
        highlight: meanDifference([62, 252, 358, 298]),
        signature: meanDifference([301, 401, 420, 470]),
        textBefore: inkBox(before, textRegion),
        textAfter: inkBox(after, textRegion),
      };
    });
    assert.ok(differences.highlight < 3, `highlight differs by ${differences.highlight}`);
    assert.ok(differences.signature < 12, `signature differs by ${differences.signature}`);
    // Arial (or its stand-in) on screen, Helvetica in the PDF: the same start
    // and baseline; the PDF's text ends no further right than the 3 units
    // of room the placing keeps.
    const [b, a] = [differences.textBefore, differences.textAfter];
    assert.ok(Math.abs(a[0] - b[0]) < 1.5 && Math.abs(a[3] - b[3]) < 1.5 && a[2] < b[2] + 3, `text ink ${a} against ${b}`);
    await close();
  });
});

describe("leaving the page", () => {
  test("the page asks first while it holds unsaved elements or prepares a PDF", async () => {
    const { page, close } = await toolWith(fixtures.informe);
    const dialogs = [];
    page.on("dialog", (dialog) => {
      dialogs.push(dialog.type());
      dialog.dismiss();
    });
    const toolAddress = page.url();
    // Follows "← Visor de PDF"; true when the page asked and, told to stay, stayed.
    const leavingAsks = async () => {
      const before = dialogs.length;
      await page.locator("a.back").click();
      await page.waitForFunction(() => document.readyState === "complete");
      if (dialogs.length === before) return false;
      assert.deepEqual(dialogs.slice(before), ["beforeunload"]);
      assert.equal(page.url(), toolAddress);
      return true;
    };
    // What the page would answer, without leaving it.
    const wouldAsk = () => page.evaluate(() => !window.dispatchEvent(new Event("beforeunload", { cancelable: true })));

    assert.equal(await wouldAsk(), false, "nothing placed");
    await page.fill("#text", "Uno");
    await clickView(page, A4.W, 100, 100);
    assert.equal(await leavingAsks(), true, "placed");
    assert.deepEqual(await itemLabels(page), ["1 · Uno"]);
    assert.equal(await prepare(page), TEXT.ready);
    assert.equal(await leavingAsks(), true, "prepared, not saved");
    await saveCopy(page, path.join(work, "uno.pdf"));
    assert.equal(await wouldAsk(), false, "saved");
    await clickView(page, A4.W, 100, 200);
    assert.equal(await leavingAsks(), true, "placed after saving");
    // Undone back to what the saved copy holds.
    await page.locator("#undo").click();
    assert.equal(await wouldAsk(), false, "back to the saved elements");

    // A preparation under way, its library held until the test lets it go.
    await page.evaluate(() => {
      const { PDFDocument } = window.PDFLib;
      const load = PDFDocument.load;
      PDFDocument.load = (...args) => new Promise((resolve) => (window.__release = () => resolve(load.apply(PDFDocument, args))));
    });
    await page.locator("#save").click();
    assert.equal(await leavingAsks(), true, "preparing");
    await page.evaluate(() => window.__release());
    await page.waitForFunction(() => document.getElementById("edit-status").textContent === "PDF listo para descargar.");
    assert.equal(await wouldAsk(), false, "prepared again, nothing new");

    // Nothing to lose: the link leaves at once.
    await page.locator("a.back").click();
    await page.waitForURL(new URL("../../", toolAddress).href);
    assert.equal(dialogs.length, 4);
    await close();
  });
});
