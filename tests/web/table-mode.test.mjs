// The table export mode on the reader page, against the real server: marking
// a table, the detected and corrected divisions, the preview, the workbook as
// LibreOffice reads it, and the guard against overlapping and stale work.
import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";
import { CSV_ALL_SHEETS_TYPED, convertWithLibreOffice, readConverted, typedCsv } from "../lib/libreoffice.mjs";
import { pageSession } from "../lib/page-session.mjs";
import { COMB, RULED, UNRULED, makeTableFixture } from "../fixtures/make-table-fixture.mjs";
import { OFFICE_TABLE, makeOfficeTableFixture } from "../fixtures/make-office-table-fixture.mjs";
import { expandedText } from "../lib/pdf-objects.mjs";
import { marksOf, press } from "../lib/hidden-areas-page.mjs";
import { dropFiles, fixtureFile, openReader } from "./reader-page.mjs";

const TEXT = {
  markCorners: "Toca dos esquinas opuestas de la tabla, incluyendo los encabezados.",
  oppositeCorner: "Toca la esquina opuesta.",
  areaTooSmall: "Elige una zona un poco mayor.",
  detecting: "Detectando líneas de la tabla…",
  counts: (columns, rows) => `${columns} columnas y ${rows} filas. Ajusta las líneas si hace falta.`,
  limit: "Límite: 50 filas o columnas.",
  columnsMode: "Toca entre dos columnas. Toca cerca de una línea para quitarla. Después pulsa Previsualizar tabla.",
  rowsMode: "Toca entre dos filas. Toca cerca de una línea para quitarla. Después pulsa Previsualizar tabla.",
  restored: "Divisiones detectadas restauradas.",
  wrongPage: "Vuelve a la página donde marcaste la tabla.",
  noText: "La zona carece de texto seleccionable.",
  review: "Revisa las celdas y pulsa Guardar Excel.",
  emptyTable: "La tabla está vacía.",
  saved: "Excel preparado.",
  saveFailed: "No se pudo guardar el Excel.",
};

// Detected lines come from a picture of 1400 pixels or less: a pixel or two.
const LINE_TOLERANCE = 0.004;

let browser;
let server;
let work;
let tablePdf;

pageSession((ready) => ({ browser, server, work, fixtures: tablePdf } = ready), {
  folderPrefix: "folvento-table-",
  makeFixtures: makeTableFixture,
});

// Page fractions of the ruled table's edges and inner rules.
const ruledX = RULED.columns.map((x) => x / RULED.size.width);
const ruledY = RULED.rows.map((y) => y / RULED.size.height);
const inner = (list) => list.slice(1, -1);

// The reader with the fixture open on `pageNumber`, in a window tall enough
// that the panel and the page fit without much scrolling.
async function readerOn(pageNumber) {
  const reader = await openReader(browser, server, { viewport: { width: 1000, height: 1100 } });
  await reader.drawnAfter(() => reader.page.setInputFiles("#file", tablePdf), 1);
  for (let shown = 1; shown < pageNumber; shown++) await reader.drawnAfter(() => reader.page.click("#next"), shown + 1);
  return reader;
}

const tableStatus = (page) => page.locator("#table-status").textContent();

async function statusBecomes(page, text) {
  try {
    await page.waitForFunction((wanted) => document.getElementById("table-status").textContent === wanted, text, { timeout: 10000 });
  } catch (timeout) {
    assert.equal(await tableStatus(page), text);
    throw timeout;
  }
}

async function startMode(reader) {
  const { page } = reader;
  if (!(await page.locator("#tool-menu").evaluate((menu) => menu.open))) await page.click("#tool-menu > summary");
  await reader.drawnAfter(() => page.click("#export-table"));
  assert.equal(await tableStatus(page), TEXT.markCorners);
}

// A tap at page fractions (fx, fy) of the canvas as displayed.
async function tap(page, fx, fy) {
  const [width, height] = await page.locator("#canvas").evaluate((canvas) => [canvas.offsetWidth, canvas.offsetHeight]);
  await page.locator("#canvas").click({ position: { x: fx * width, y: fy * height } });
}

const tapDrawn = (reader, fx, fy) => reader.drawnAfter(() => tap(reader.page, fx, fy));

// Marks the area between two corners and waits for the detection's redraw.
async function markArea(reader, [x1, y1], [x2, y2]) {
  await tapDrawn(reader, x1, y1);
  assert.equal(await tableStatus(reader.page), TEXT.oppositeCorner);
  await tapDrawn(reader, x2, y2);
}

// Positions (page fractions) of the overlay's lines crossing the scan line at
// `at`: vertical lines along a pixel row for "x", horizontal ones along a
// pixel column for "y". Read back from the page canvas itself.
function overlayLines(page, axis, at) {
  return page.evaluate(([axis, at]) => {
    const canvas = document.getElementById("canvas");
    const context = canvas.getContext("2d");
    const across = axis === "x";
    const count = across ? canvas.width : canvas.height;
    const data = across
      ? context.getImageData(0, Math.floor(at * canvas.height), canvas.width, 1).data
      : context.getImageData(Math.floor(at * canvas.width), 0, 1, canvas.height).data;
    // "#008899", allowing for the blending at a line's sides.
    const overlay = (i) => Math.abs(data[i]) < 60 && Math.abs(data[i + 1] - 136) < 60 && Math.abs(data[i + 2] - 153) < 60;
    const lines = [];
    let start = -1;
    for (let p = 0; p <= count; p++) {
      const on = p < count && overlay(p * 4);
      if (on && start < 0) start = p;
      if (!on && start >= 0) {
        lines.push((start + p) / 2 / count);
        start = -1;
      }
    }
    return lines;
  }, [axis, at]);
}

function assertNear(actual, expected, message) {
  assert.equal(actual.length, expected.length, `${message}: ${JSON.stringify(actual)} against ${JSON.stringify(expected)}`);
  actual.forEach((value, i) =>
    assert.ok(Math.abs(value - expected[i]) <= LINE_TOLERANCE, `${message}: line ${i} at ${value}, expected ${expected[i]}`));
}

// Inner overlay lines of the ruled table, scanned through its second row
// (vertical lines) and its second column (horizontal lines).
async function ruledOverlay(page) {
  const midRow = (ruledY[1] + ruledY[2]) / 2;
  const midColumn = (ruledX[1] + ruledX[2]) / 2;
  return { x: inner(await overlayLines(page, "x", midRow)), y: inner(await overlayLines(page, "y", midColumn)) };
}

function previewTexts(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll("#table-scroll tr"),
    (row) => Array.from(row.querySelectorAll("textarea"), (field) => field.value)));
}

async function previewShown(page) {
  return page.evaluate(() => !document.getElementById("table-result").hidden
    && document.querySelector("#table-scroll table") !== null);
}

async function makePreview(page) {
  await page.click("#table-preview");
  await statusBecomes(page, TEXT.review);
  assert.equal(await previewShown(page), true);
  return previewTexts(page);
}

// Fractions just outside the ruled table's frame, so the frame hugs the area's
// border and is not taken for a dividing line.
const FRAME_CORNERS = [
  [ruledX[0] - 0.004, ruledY[0] - 0.003],
  [ruledX.at(-1) + 0.004, ruledY.at(-1) + 0.003],
];

// Page fractions of the rules LibreOffice drew: vertical strokes give the
// columns' edges, horizontal ones the rows' (PDF y counts from the bottom).
async function strokedRules(file, size) {
  const xs = new Set();
  const ys = new Set();
  const stroke = /([\d.]+) ([\d.]+) m\s+([\d.]+) ([\d.]+) l S/g;
  for (const [, x1, y1, x2, y2] of (await expandedText(file)).matchAll(stroke)) {
    if (Math.abs(x1 - x2) < 1) xs.add(Math.round(Number(x1)));
    else if (Math.abs(y1 - y2) < 1) ys.add(Math.round(Number(y1)));
  }
  return {
    x: [...xs].sort((a, b) => a - b).map((x) => x / size.width),
    y: [...ys].map((y) => (size.height - y) / size.height).sort((a, b) => a - b),
  };
}

describe("a table made by LibreOffice with thin grey rules", () => {
  test("has every rule found, whatever pixel each falls on", async () => {
    const file = await makeOfficeTableFixture(path.join(work, "oficina"));
    const rules = await strokedRules(file, { width: 595.304, height: 841.89 });
    assert.equal(rules.x.length, OFFICE_TABLE.columns + 1, "the PDF's column edges");
    assert.equal(rules.y.length, OFFICE_TABLE.rows + 1, "the PDF's row edges");

    const reader = await openReader(browser, server, { viewport: { width: 1000, height: 1100 } });
    const { page } = reader;
    await reader.drawnAfter(() => page.setInputFiles("#file", file), 1);
    await startMode(reader);
    // Just outside the frame, which then hugs the area's border.
    await markArea(reader, [rules.x[0] - 0.004, rules.y[0] - 0.001], [rules.x.at(-1) + 0.004, rules.y.at(-1) + 0.001]);
    assert.equal(await tableStatus(page), TEXT.counts(OFFICE_TABLE.columns, OFFICE_TABLE.rows));
    const midRow = (rules.y[1] + rules.y[2]) / 2;
    const midColumn = (rules.x[1] + rules.x[2]) / 2;
    assertNear(inner(await overlayLines(page, "x", midRow)), inner(rules.x), "detected columns");
    assertNear(inner(await overlayLines(page, "y", midColumn)), inner(rules.y), "detected rows");
    await reader.close();
  });
});

describe("a ruled table", () => {
  test("is detected, corrected, previewed and saved as a workbook LibreOffice reads with numbers", async () => {
    const reader = await readerOn(RULED.page);
    const { page } = reader;
    const downloads = [];
    page.on("download", (download) => downloads.push(download));

    await startMode(reader);
    assert.equal(await page.locator("#tool-menu").evaluate((menu) => menu.open), false, "the tool menu closes");
    assert.equal(await page.locator("#table-panel").isVisible(), true);
    assert.equal(await page.locator("#table-controls").isVisible(), false);

    // Corners tapped bottom-right first: the area is the same.
    await markArea(reader, FRAME_CORNERS[1], FRAME_CORNERS[0]);
    assert.equal(await tableStatus(page), TEXT.counts(5, 10));
    assert.equal(await page.locator("#table-controls").isVisible(), true);
    assertNear((await ruledOverlay(page)).x, inner(ruledX), "detected columns");
    assertNear((await ruledOverlay(page)).y, inner(ruledY), "detected rows");

    assert.deepEqual(await makePreview(page), RULED.cells);
    assert.equal(await page.getByLabel("Fila 2, columna 4").inputValue(), "1234,56 €");

    // Taking out the line between "Concepto" and "Cantidad" hides the preview
    // and merges the two columns in the next one.
    await page.click("#table-column");
    assert.equal(await tableStatus(page), TEXT.columnsMode);
    const between = ruledX[2];
    await tapDrawn(reader, between + 0.006, 0.5 * (ruledY[3] + ruledY[4]));
    assert.equal(await previewShown(page), false, "a change of divisions hides the preview");
    assert.equal(await tableStatus(page), TEXT.columnsMode, "the instruction stays");
    assertNear((await ruledOverlay(page)).x, [ruledX[1], ruledX[3], ruledX[4]], "after removing a line");
    await page.locator("#table-save").evaluate((button) => button.click());
    assert.equal(await tableStatus(page), TEXT.columnsMode, "no preview, no saving");

    const merged = RULED.cells.map(([code, concept, quantity, amount, note]) => [code, `${concept} ${quantity}`, amount, note]);
    assert.deepEqual(await makePreview(page), merged);

    // Put back by hand; a preview leaves no tap mode, so choose it again.
    await page.click("#table-column");
    await tapDrawn(reader, between, 0.5 * (ruledY[5] + ruledY[6]));
    assertNear((await ruledOverlay(page)).x, inner(ruledX), "after adding the line back");
    assert.deepEqual(await makePreview(page), RULED.cells);

    // Corrections in the fields: a text, an amount, and the whole "Nota" column emptied.
    await page.getByLabel("Fila 3, columna 2").fill("Tuercas M8");
    await page.getByLabel("Fila 5, columna 4").fill(" 1234,5 € ");
    await page.getByLabel("Fila 1, columna 5").fill("");
    await page.getByLabel("Fila 2, columna 5").fill("");
    await page.getByLabel("Fila 7, columna 5").fill("");

    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#table-save")]);
    await statusBecomes(page, TEXT.saved);
    assert.equal(download.suggestedFilename(), "Tabla_pagina_2.xlsx");
    assert.equal(await previewShown(page), true, "saving keeps the preview");
    const workbook = path.join(work, "Tabla_pagina_2.xlsx");
    await download.saveAs(workbook);

    const converted = await convertWithLibreOffice(workbook, CSV_ALL_SHEETS_TYPED);
    try {
      assert.deepEqual(converted.files.map((file) => path.basename(file)), ["Tabla_pagina_2-Página 1.csv"]);
      assert.deepEqual(typedCsv(await readConverted(converted.files[0])), [
        ["Código", "Concepto", "Cantidad", "Importe"],
        // Codes with leading zeros stay text; the others are plain integers.
        ["007", "Tornillos de acero", 12, 1234.56],
        ["0450", "Tuercas M8", 3, 89.9],
        ["0099", "Arandelas", 250, -7],
        [1200, "Portes", 1, 1234.5],
        ["0031", "Brocas", 8, 42.5],
        ["0500", "Pintura", 2, 31.2],
        [2750, "Cola blanca", 40, 3.75],
        ["0008", "Lija fina", 100, 0.99],
        [3001, "Guantes", 6, 12],
      ]);
    } finally {
      await rm(converted.dir, { recursive: true, force: true });
    }

    // A failing archive library: its message, or the fallback text without
    // one; the table stays for another try.
    for (const [message, shown] of [["Sin memoria.", "Sin memoria."], ["", TEXT.saveFailed]]) {
      await page.evaluate((text) => {
        window.JSZip.prototype.generateAsync = () => Promise.reject(new Error(text));
      }, message);
      await page.click("#table-save");
      await statusBecomes(page, shown);
      assert.equal(await previewShown(page), true);
    }
    assert.equal(downloads.length, 1, "one workbook was saved");
    await reader.close();
  });

  test("marked with a wide margin, the frame's rules divide and the empty strips are dropped", async () => {
    const reader = await readerOn(RULED.page);
    const { page } = reader;
    await startMode(reader);
    await markArea(reader, [ruledX[0] - 0.04, ruledY[0] - 0.03], [ruledX.at(-1) + 0.04, ruledY.at(-1) + 0.03]);
    assert.equal(await tableStatus(page), TEXT.counts(7, 12));
    assertNear((await ruledOverlay(page)).x, ruledX, "frame and inner columns");
    assert.deepEqual(await makePreview(page), RULED.cells);

    // Every field emptied: nothing to save.
    for (const field of await page.locator("#table-scroll textarea").all()) await field.fill("");
    await page.click("#table-save");
    assert.equal(await tableStatus(page), TEXT.emptyTable);
    await reader.close();
  });
});

describe("marking and editing", () => {
  test("an unruled table is one cell until lines are added; too small and textless areas are refused", async () => {
    const reader = await readerOn(UNRULED.page);
    const { page } = reader;
    const width = UNRULED.size.width;
    const height = UNRULED.size.height;
    await startMode(reader);

    // Corners 2 % apart: refused, and the first corner stays for the next tap.
    const first = [(UNRULED.left - 10) / width, (UNRULED.top - 20) / height];
    await tapDrawn(reader, ...first);
    await tap(page, first[0] + 0.02, first[1] + 0.3);
    assert.equal(await tableStatus(page), TEXT.areaTooSmall);
    const area = { left: first[0], top: first[1], right: 0.8, bottom: (UNRULED.top + 3 * UNRULED.lineGap) / height };
    await tapDrawn(reader, area.right, area.bottom);
    assert.equal(await tableStatus(page), TEXT.counts(1, 1));
    const middleY = (area.top + area.bottom) / 2;
    assertNear(await overlayLines(page, "x", middleY), [area.left, area.right], "only the frame");

    // Taps at the edge are ignored; one between the two columns of text adds a line.
    await page.click("#table-column");
    await tap(page, area.left + 0.003, middleY);
    await tap(page, area.right - 0.003, middleY);
    await tap(page, 0.95, middleY);
    assertNear(await overlayLines(page, "x", middleY), [area.left, area.right], "edge taps change nothing");
    const gap = (UNRULED.right - 8) / width;
    await tapDrawn(reader, gap, middleY);
    assertNear(await overlayLines(page, "x", middleY), [area.left, gap, area.right], "one line added");

    // One row: each cell holds its column's lines.
    assert.deepEqual(await makePreview(page), [
      [UNRULED.lines.map(([label]) => label).join("\n"), UNRULED.lines.map(([, value]) => value).join("\n")],
    ]);

    // Restoring goes back to the frame alone and hides the preview.
    await reader.drawnAfter(() => page.click("#table-reset"));
    assert.equal(await tableStatus(page), TEXT.restored);
    assert.equal(await previewShown(page), false);
    assertNear(await overlayLines(page, "x", middleY), [area.left, area.right], "restored");

    // A fresh area over blank paper has no text to preview.
    await reader.drawnAfter(() => page.click("#table-area"));
    assert.equal(await tableStatus(page), TEXT.markCorners);
    assert.equal(await page.locator("#table-controls").isVisible(), false);
    const { blank } = UNRULED;
    await markArea(reader, [blank.left, blank.top], [blank.right, blank.bottom]);
    assert.equal(await tableStatus(page), TEXT.counts(1, 1));
    await page.click("#table-preview");
    await statusBecomes(page, TEXT.noText);
    assert.equal(await previewShown(page), false);
    await reader.close();
  });

  test("52 detected rules keep the first 49, and at 50 columns every tap meets the limit", async () => {
    const reader = await readerOn(COMB.page);
    const { page } = reader;
    const { width, height } = COMB.size;
    const ruleX = (k) => (COMB.first + COMB.step * k) / width;
    await startMode(reader);
    const area = { left: (COMB.first - 15) / width, top: (COMB.top - 10) / height, right: ruleX(COMB.count - 1) + 15 / width, bottom: (COMB.bottom + 10) / height };
    await markArea(reader, [area.left, area.top], [area.right, area.bottom]);
    assert.equal(await tableStatus(page), TEXT.counts(50, 1));
    const middleY = (area.top + area.bottom) / 2;
    assertNear(inner(await overlayLines(page, "x", middleY)), Array.from({ length: 49 }, (_, k) => ruleX(k)), "the first 49 rules");

    await page.click("#table-column");
    // Between two lines, and right on one: at the limit neither adds nor removes.
    for (const fx of [(ruleX(10) + ruleX(11)) / 2, ruleX(20)]) {
      await page.evaluate(() => { document.getElementById("table-status").textContent = ""; });
      await tap(page, fx, middleY);
      assert.equal(await tableStatus(page), TEXT.limit);
    }
    assert.equal(inner(await overlayLines(page, "x", middleY)).length, 49);

    // The detection itself left 51 entries, so restoring stays at the limit.
    await reader.drawnAfter(() => page.click("#table-reset"));
    await page.click("#table-column");
    await tap(page, (ruleX(30) + ruleX(31)) / 2, middleY);
    assert.equal(await tableStatus(page), TEXT.limit);

    // The other axis is not at its limit.
    await page.click("#table-row");
    assert.equal(await tableStatus(page), TEXT.rowsMode);
    await tapDrawn(reader, (ruleX(3) + ruleX(4)) / 2, middleY);
    assertNear(inner(await overlayLines(page, "y", (ruleX(3) + ruleX(4)) / 2)), [middleY], "a row line added");
    await reader.close();
  });
});

describe("the mode belongs to its page and document", () => {
  test("with marking on, taps on the table's page are the mode's alone; on another page or document they go to the marking", async () => {
    const reader = await readerOn(RULED.page);
    const { page } = reader;
    // The hidden-area marking listens to taps on the same canvas.
    await reader.drawnAfter(() => press(page, "mask"));
    const markingCorner = async () => (await marksOf(page)).corner;
    // Clicks land on whole CSS pixels.
    const cornerAt = (corner, pageNumber, x, y) =>
      corner?.page === pageNumber && Math.abs(corner.x - x) < 0.002 && Math.abs(corner.y - y) < 0.002;

    await startMode(reader);
    await markArea(reader, ...FRAME_CORNERS);
    assert.equal(await markingCorner(), null, "taps on the table's page are consumed");
    const before = await ruledOverlay(page);

    await reader.drawnAfter(() => page.click("#next"), 3);
    assert.deepEqual(await overlayLines(page, "x", 0.5), [], "no overlay on another page");
    await page.click("#table-column");
    await tapDrawn(reader, 0.5, 0.5);
    assert.equal((await markingCorner())?.page, 3, "the tap reached the marking");
    assert.equal(await tableStatus(page), TEXT.counts(5, 10), "division buttons do nothing");
    await page.click("#table-preview");
    assert.equal(await tableStatus(page), TEXT.wrongPage);

    await reader.drawnAfter(() => page.click("#prev"), 2);
    assert.deepEqual(await ruledOverlay(page), before, "the same lines are back");
    assert.deepEqual(await makePreview(page), RULED.cells);
    await tap(page, 0.5, 0.5);
    assert.equal((await markingCorner())?.page, 3, "the mode keeps its page's taps");

    // A dropped document leaves the panel shown but inert, even on the same page.
    await reader.drawnAfter(async () => dropFiles(page, [await fixtureFile(tablePdf)]), 1);
    await reader.drawnAfter(() => press(page, "mask"));
    await reader.drawnAfter(() => page.click("#next"), 2);
    assert.equal(await page.locator("#table-panel").isVisible(), true);
    assert.deepEqual(await ruledOverlay(page), { x: [], y: [] }, "no overlay on the new document");
    await tapDrawn(reader, 0.5, 0.5);
    assert.ok(cornerAt(await markingCorner(), 2, 0.5, 0.5), "the tap reached the marking");
    await page.click("#table-preview");
    assert.equal(await tableStatus(page), TEXT.wrongPage);

    // Marking anew takes the new document; closing hands the taps back.
    await reader.drawnAfter(() => page.click("#table-area"));
    assert.equal(await tableStatus(page), TEXT.markCorners);
    await tapDrawn(reader, 0.3, 0.3);
    assert.equal(await tableStatus(page), TEXT.oppositeCorner);
    assert.ok(cornerAt(await markingCorner(), 2, 0.5, 0.5), "the marking did not see it");
    await reader.drawnAfter(() => page.click("#table-close"));
    assert.equal(await page.locator("#table-panel").isVisible(), false);
    assert.deepEqual(await overlayLines(page, "x", 0.5 * (ruledY[1] + ruledY[2])), []);
    await tapDrawn(reader, 0.3, 0.3);
    assert.deepEqual(Object.keys((await marksOf(page)).masks), ["2"], "the marking made its area");
    await reader.close();
  });
});

// Holds every getPage of the shown document until released, so that a test
// can act while a detection or a preview waits for its page.
async function holdPages(page) {
  await page.evaluate(() => {
    const doc = window.__table.getDocument();
    const original = doc.getPage;
    const held = [];
    doc.getPage = (number) => new Promise((resolve, reject) => {
      // A destroyed document throws at once; that too reaches the caller.
      held.push(() => Promise.resolve().then(() => original.call(doc, number)).then(resolve, reject));
    });
    window.__heldCount = () => held.length;
    // Resolves once every held call has settled and the work that was
    // waiting for it has run as far as its next wait.
    window.__releasePages = () => {
      doc.getPage = original;
      const settled = Promise.allSettled(held.splice(0).map((release) => release()));
      return settled.then(() => new Promise((resolve) => setTimeout(resolve, 0)));
    };
  });
}

const releasePages = (page) => page.evaluate(() => window.__releasePages());

// Taps until the mode takes a first corner: proves that the work which held
// `busy` has ended, whatever it did with its result.
async function tapUntilTaken(page, fx, fy) {
  for (let attempt = 0; attempt < 100; attempt++) {
    await tap(page, fx, fy);
    if ((await tableStatus(page)) === TEXT.oppositeCorner) return;
    await page.waitForTimeout(50);
  }
  assert.fail(`the mode never took a tap; status "${await tableStatus(page)}"`);
}

// The ruled table marked, its detection waiting for the page.
async function detectionHeld() {
  const reader = await readerOn(RULED.page);
  const { page } = reader;
  await startMode(reader);
  await tapDrawn(reader, ...FRAME_CORNERS[0]);
  await holdPages(page);
  await tap(page, ...FRAME_CORNERS[1]);
  await page.waitForFunction(() => window.__heldCount() >= 1);
  return reader;
}

describe("one job at a time, and stale results are dropped", () => {
  test("taps while detecting are ignored, and a restart drops the detection's result", async () => {
    const reader = await detectionHeld();
    const { page } = reader;
    assert.equal(await tableStatus(page), TEXT.detecting);

    // A second tap sequence while busy: consumed and ignored.
    await tap(page, 0.3, 0.3);
    await tap(page, 0.6, 0.6);
    assert.equal(await tableStatus(page), TEXT.detecting);

    // Starting anew while the detection waits.
    await page.click("#tool-menu > summary");
    await page.click("#export-table");
    assert.equal(await tableStatus(page), TEXT.markCorners);
    await tap(page, 0.3, 0.3);
    assert.equal(await tableStatus(page), TEXT.markCorners, "still busy with the old detection");

    await releasePages(page);
    await tapUntilTaken(page, ...FRAME_CORNERS[0]);
    assert.equal(await page.locator("#table-controls").isVisible(), false, "the old result was dropped");
    await tap(page, ...FRAME_CORNERS[1]);
    await statusBecomes(page, TEXT.counts(5, 10));
    await reader.close();
  });

  test("choosing another file closes the mode, and the detection of the old document stays silent", async () => {
    const reader = await detectionHeld();
    const { page } = reader;

    await reader.drawnAfter(() => page.setInputFiles("#file", tablePdf), 1);
    assert.equal(await page.locator("#table-panel").isVisible(), false);
    // The old document is gone, so its page fails at once and the detection ends here.
    await releasePages(page);
    assert.equal(await page.locator("#table-controls").evaluate((controls) => controls.hidden), true);
    assert.equal(await tableStatus(page), TEXT.detecting, "no message from the dropped detection");

    // The new document: the mode starts on it once the old detection has ended.
    await startMode(reader);
    await tapUntilTaken(page, ...FRAME_CORNERS[0]);
    assert.equal(await page.locator("#table-controls").isVisible(), false);
    // Page 1 of the new document, without rules.
    await tap(page, 0.6, 0.4);
    await statusBecomes(page, TEXT.counts(1, 1));
    await reader.close();
  });

  test("a preview overtaken by a restart shows nothing", async () => {
    const reader = await readerOn(RULED.page);
    const { page } = reader;
    await startMode(reader);
    await markArea(reader, ...FRAME_CORNERS);
    await holdPages(page);
    await page.click("#table-preview");
    await page.waitForFunction(() => window.__heldCount() >= 1);
    await page.click("#table-preview");
    assert.equal(await tableStatus(page), TEXT.wrongPage, "a second preview while busy");

    await page.click("#table-area");
    assert.equal(await tableStatus(page), TEXT.markCorners);
    await releasePages(page);
    await tapUntilTaken(page, ...FRAME_CORNERS[0]);
    assert.equal(await previewShown(page), false);
    assert.equal(await page.locator("#table-result").isVisible(), false);
    await reader.close();
  });
});
