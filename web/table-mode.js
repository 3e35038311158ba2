// Table export mode: the user marks one table of the shown page with two
// taps, corrects the detected column and row divisions, previews the cells
// read from the page's text layer and saves them as a workbook. Positions are
// fractions of the page as displayed (rotation applied), from its top-left
// corner, so they do not depend on the zoom.

import { library } from "./comun/classic-libraries.js";
import { officeFile } from "./convert.js";
import { drawPage } from "./comun/pdf-engine.js";
import { transfer } from "./device.js";
import { cellsFrom, cleanTable, excelValue, gridLines } from "./table-grid.js";
import { darkestPooled, fineFactor } from "./lector/table-pixels.js";

const TEXT = {
  markCorners: "Toca dos esquinas opuestas de la tabla, incluyendo los encabezados.",
  oppositeCorner: "Toca la esquina opuesta.",
  areaTooSmall: "Elige una zona un poco mayor.",
  detecting: "Detectando líneas de la tabla…",
  columnsAnd: " columnas y ",
  rowsAdjust: " filas. Ajusta las líneas si hace falta.",
  limit: "Límite: 50 filas o columnas.",
  tapPrefix: "Toca ",
  betweenColumns: "entre dos columnas",
  betweenRows: "entre dos filas",
  tapSuffix: ". Toca cerca de una línea para quitarla. Después pulsa Previsualizar tabla.",
  restored: "Divisiones detectadas restauradas.",
  wrongPage: "Vuelve a la página donde marcaste la tabla.",
  noText: "La zona carece de texto seleccionable.",
  review: "Revisa las celdas y pulsa Guardar Excel.",
  previewFailed: "No se pudo preparar la vista previa.",
  emptyTable: "La tabla está vacía.",
  saved: "Excel preparado.",
  saveFailed: "No se pudo guardar el Excel.",
  rowLabel: "Fila ",
  columnLabel: ", columna ",
};

const MIN_AREA_SIDE = 0.035;
// Detection picture: the longer side at 1400 pixels, never above twice the page.
const DETECTION_LONG_SIDE = 1400;
const DETECTION_MAX_SCALE = 2;
// 49 inner lines and the two edges: the 51 entries of 50 columns or rows.
const MAX_DETECTED_LINES = 49;
const MAX_CUT_ENTRIES = 51;
// A tap this close inside the area's edge belongs to the edge, not the table.
const EDGE_MARGIN = 0.005;
const REMOVE_DISTANCE = 0.012;

const OVERLAY_COLOUR = "#008899";
const OVERLAY_MIN_LINE = 2;
const OVERLAY_LINE_SHARE = 0.002;
const CORNER_MARK = 8;

const PREVIEW_ROWS = 2;
const WORKBOOK_NAME_PREFIX = "Tabla_pagina_";

// Whatever the hidden-area marking listens to on the canvas, the mode takes
// it first while it is current; "click" is the tap the mode itself acts on.
const TAP_EVENT = "click";
const CONSUMED_EVENTS = ["pointerdown", "pointerup", "mousedown", "mouseup", "touchstart", "touchend", TAP_EVENT];

const state = {
  owner: null,
  number: 0,
  corner: null,
  area: null,
  cuts: null,
  automatic: null,
  mode: null,
  busy: false,
  generation: 0,
};

let viewer = null;
let ui = null;

function findControls() {
  const byId = (id) => document.getElementById(id);
  return {
    start: byId("export-table"),
    toolMenu: byId("tool-menu"),
    file: byId("file"),
    canvas: byId("canvas"),
    panel: byId("table-panel"),
    close: byId("table-close"),
    status: byId("table-status"),
    controls: byId("table-controls"),
    again: byId("table-area"),
    columns: byId("table-column"),
    rows: byId("table-row"),
    reset: byId("table-reset"),
    preview: byId("table-preview"),
    result: byId("table-result"),
    scroll: byId("table-scroll"),
    save: byId("table-save"),
  };
}

function say(text) {
  ui.status.textContent = text;
}

function redraw() {
  viewer.redraw();
}

function isCurrent() {
  const shown = viewer.getDocument();
  return state.owner !== null && state.owner === shown && state.number === viewer.getPage();
}

function copyCuts(cuts) {
  return { x: [...cuts.x], y: [...cuts.y] };
}

function hidePreview() {
  ui.result.hidden = true;
  ui.scroll.replaceChildren();
}

function countsText(cuts) {
  return `${cuts.x.length - 1}${TEXT.columnsAnd}${cuts.y.length - 1}${TEXT.rowsAdjust}`;
}

// ---- Starting and closing ------------------------------------------------

function start() {
  const shown = viewer.getDocument();
  // Without a document there is no page to mark; the panel stays as it is.
  if (!shown) return;
  state.generation++;
  state.owner = shown;
  state.number = viewer.getPage();
  state.mode = "area";
  state.corner = null;
  state.area = null;
  state.cuts = null;
  state.automatic = null;
  ui.panel.hidden = false;
  ui.controls.hidden = true;
  hidePreview();
  ui.toolMenu.open = false;
  say(TEXT.markCorners);
  redraw();
}

function close() {
  state.generation++;
  state.owner = null;
  state.mode = null;
  state.corner = null;
  ui.panel.hidden = true;
  hidePreview();
  redraw();
}

// ---- Taps on the page ----------------------------------------------------

const clamp01 = (value) => Math.min(1, Math.max(0, value));

function tapPosition(event) {
  const box = ui.canvas.getBoundingClientRect();
  return {
    x: clamp01((event.clientX - box.left) / box.width),
    y: clamp01((event.clientY - box.top) / box.height),
  };
}

// Capture phase on the window: runs before any handler on the canvas itself.
function takeCanvasEvent(event) {
  if (event.target !== ui.canvas || !isCurrent()) return;
  event.stopImmediatePropagation();
  if (event.type !== TAP_EVENT || state.busy || !state.mode) return;
  const point = tapPosition(event);
  if (state.mode === "area") tapCorner(point);
  else editCuts(state.mode, state.mode === "x" ? point.x : point.y);
}

function tapCorner(point) {
  if (!state.corner) {
    state.corner = point;
    say(TEXT.oppositeCorner);
    redraw();
    return;
  }
  const left = Math.min(state.corner.x, point.x);
  const right = Math.max(state.corner.x, point.x);
  const top = Math.min(state.corner.y, point.y);
  const bottom = Math.max(state.corner.y, point.y);
  if (right - left < MIN_AREA_SIDE || bottom - top < MIN_AREA_SIDE) {
    say(TEXT.areaTooSmall);
    return;
  }
  state.area = { left, top, right, bottom };
  state.corner = null;
  state.mode = null;
  state.cuts = { x: [left, right], y: [top, bottom] };
  detectLines();
}

function editCuts(axis, v) {
  const list = state.cuts[axis];
  const first = list[0];
  const last = list[list.length - 1];
  if (v <= first + EDGE_MARGIN || v >= last - EDGE_MARGIN) return;
  // Checked before removal too, so at the limit no tap changes the lines.
  if (list.length >= MAX_CUT_ENTRIES) {
    say(TEXT.limit);
    return;
  }
  const near = list.findIndex((entry, index) =>
    index > 0 && index < list.length - 1 && Math.abs(entry - v) < REMOVE_DISTANCE);
  if (near >= 0) list.splice(near, 1);
  else list.push(v);
  list.sort((a, b) => a - b);
  hidePreview();
  redraw();
}

// ---- Line detection ------------------------------------------------------

// The area's crop of the detection picture (the page at the detection scale,
// its size rounded up to whole pixels), drawn finer and pooled back to that
// picture's pixels so that thin grey rules stay dark.
async function areaPixels(doc, number, area) {
  const pdfPage = await doc.getPage(number);
  const natural = pdfPage.getViewport({ scale: 1 });
  const scale = Math.min(DETECTION_MAX_SCALE, DETECTION_LONG_SIDE / Math.max(natural.width, natural.height));
  const full = pdfPage.getViewport({ scale });
  const width = Math.ceil(full.width);
  const height = Math.ceil(full.height);
  const left = Math.floor(area.left * width);
  const top = Math.floor(area.top * height);
  const cropWidth = Math.max(1, Math.floor(area.right * width) - left);
  const cropHeight = Math.max(1, Math.floor(area.bottom * height) - top);

  const factor = fineFactor(cropWidth, cropHeight);
  const canvas = document.createElement("canvas");
  try {
    await drawPage(pdfPage, canvas, {
      scale: scale * factor,
      offsetX: -left * factor,
      offsetY: -top * factor,
      width: cropWidth * factor,
      height: cropHeight * factor,
      context: { alpha: false, willReadFrequently: true },
    });
    const context = canvas.getContext("2d");
    const fine = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const pixels = factor === 1 ? fine : darkestPooled(fine, canvas.width, canvas.height, factor);
    return { pixels, width, height, left, top, cropWidth, cropHeight };
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}

// Detected lines of one axis, as page fractions, between the area's edges.
function linesOnPage(pixels, width, height, vertical, offset, span, imageSide) {
  return gridLines(pixels, width, height, vertical)
    .slice(0, MAX_DETECTED_LINES)
    .map((p) => (offset + p * span) / imageSide);
}

function detectInCrop({ pixels, width, height, left, top, cropWidth, cropHeight }) {
  return {
    x: linesOnPage(pixels, cropWidth, cropHeight, true, left, cropWidth, width),
    y: linesOnPage(pixels, cropWidth, cropHeight, false, top, cropHeight, height),
  };
}

async function detectLines() {
  const mine = state.generation;
  const { owner, number, area } = state;
  state.busy = true;
  say(TEXT.detecting);
  let found = null;
  try {
    const crop = await areaPixels(owner, number, area);
    // The mode was restarted or closed while the page was drawn.
    if (mine === state.generation) found = detectInCrop(crop);
  } catch {
    // A failed detection is not reported: the area keeps its frame as one
    // column and one row, and the user adds the lines by hand.
    found = null;
  }
  state.busy = false;
  if (mine !== state.generation) return;

  if (found) {
    state.cuts.x.splice(1, 0, ...found.x);
    state.cuts.y.splice(1, 0, ...found.y);
  }
  state.automatic = copyCuts(state.cuts);
  ui.controls.hidden = false;
  say(countsText(state.cuts));
  redraw();
}

// ---- Division buttons ----------------------------------------------------

function chooseAxis(axis) {
  if (!isCurrent() || !state.cuts || state.busy) return;
  state.mode = axis;
  say(`${TEXT.tapPrefix}${axis === "x" ? TEXT.betweenColumns : TEXT.betweenRows}${TEXT.tapSuffix}`);
}

function restoreDetected() {
  if (!isCurrent() || !state.automatic || state.busy) return;
  state.cuts = copyCuts(state.automatic);
  state.mode = null;
  hidePreview();
  redraw();
  say(TEXT.restored);
}

// ---- Preview -------------------------------------------------------------

function previewTable(grid) {
  const table = document.createElement("table");
  const body = document.createElement("tbody");
  grid.forEach((row, i) => {
    const line = document.createElement("tr");
    row.forEach((text, j) => {
      const cell = document.createElement("td");
      const field = document.createElement("textarea");
      field.rows = PREVIEW_ROWS;
      field.value = text;
      field.setAttribute("aria-label", `${TEXT.rowLabel}${i + 1}${TEXT.columnLabel}${j + 1}`);
      cell.append(field);
      line.append(cell);
    });
    body.append(line);
  });
  table.append(body);
  return table;
}

async function readGrid(doc, number, cuts) {
  const pdfPage = await doc.getPage(number);
  const content = await pdfPage.getTextContent();
  const viewport = pdfPage.getViewport({ scale: 1 });
  return cleanTable(cellsFrom(content.items, viewport, cuts.x, cuts.y));
}

async function preview() {
  if (!isCurrent() || state.busy || !state.cuts) {
    say(TEXT.wrongPage);
    return;
  }
  const mine = state.generation;
  state.busy = true;
  state.mode = null;
  hidePreview();
  try {
    const grid = await readGrid(state.owner, state.number, copyCuts(state.cuts));
    // The mode was restarted or closed while the text was read.
    if (mine !== state.generation) return;
    if (grid.length === 0) {
      say(TEXT.noText);
      return;
    }
    ui.scroll.replaceChildren(previewTable(grid));
    ui.result.hidden = false;
    say(TEXT.review);
  } catch {
    if (mine === state.generation) say(TEXT.previewFailed);
  } finally {
    state.busy = false;
  }
}

// ---- Saving --------------------------------------------------------------

function correctedTexts() {
  return Array.from(ui.scroll.querySelectorAll("tr"), (line) =>
    Array.from(line.querySelectorAll("textarea"), (field) => field.value));
}

async function save() {
  if (!isCurrent() || state.busy || !ui.scroll.querySelector("table")) return;
  const mine = state.generation;
  const number = state.number;
  state.busy = true;
  try {
    const rows = cleanTable(correctedTexts()).map((row) => row.map((text) => [excelValue(text)]));
    if (rows.length === 0) {
      say(TEXT.emptyTable);
      return;
    }
    const workbook = await officeFile("xlsx", [rows], await library("JSZip"));
    // Closed or restarted while the workbook was built: that table is gone.
    if (mine !== state.generation) return;
    await transfer(workbook, { name: `${WORKBOOK_NAME_PREFIX}${number}.xlsx`, action: "save" });
    if (mine === state.generation) say(TEXT.saved);
  } catch (failure) {
    if (mine === state.generation) say(failure?.message || TEXT.saveFailed);
  } finally {
    state.busy = false;
  }
}

// ---- Overlay -------------------------------------------------------------

function paintTable(context, doc, pageNumber) {
  if (state.owner === null || state.owner !== doc || state.number !== pageNumber) return;
  const { width, height } = context.canvas;
  context.save();
  context.strokeStyle = OVERLAY_COLOUR;
  context.fillStyle = OVERLAY_COLOUR;
  context.lineWidth = Math.max(OVERLAY_MIN_LINE, OVERLAY_LINE_SHARE * width);
  if (state.area) {
    const { left, top, right, bottom } = state.area;
    context.strokeRect(left * width, top * height, (right - left) * width, (bottom - top) * height);
    context.beginPath();
    for (const x of state.cuts.x) {
      if (x <= left || x >= right) continue;
      context.moveTo(x * width, top * height);
      context.lineTo(x * width, bottom * height);
    }
    for (const y of state.cuts.y) {
      if (y <= top || y >= bottom) continue;
      context.moveTo(left * width, y * height);
      context.lineTo(right * width, y * height);
    }
    context.stroke();
  }
  if (state.corner) {
    const half = CORNER_MARK / 2;
    context.fillRect(state.corner.x * width - half, state.corner.y * height - half, CORNER_MARK, CORNER_MARK);
  }
  context.restore();
}

// ---- Wiring --------------------------------------------------------------

function connectTable(viewerHooks) {
  viewer = viewerHooks;
  ui = findControls();
  ui.start.addEventListener("click", start);
  ui.again.addEventListener("click", start);
  ui.close.addEventListener("click", close);
  ui.columns.addEventListener("click", () => chooseAxis("x"));
  ui.rows.addEventListener("click", () => chooseAxis("y"));
  ui.reset.addEventListener("click", restoreDetected);
  ui.preview.addEventListener("click", preview);
  ui.save.addEventListener("click", save);
  ui.file.addEventListener("change", () => {
    if (state.owner !== null) close();
  });
  for (const type of CONSUMED_EVENTS) window.addEventListener(type, takeCanvasEvent, { capture: true });
}

export { connectTable, paintTable };
