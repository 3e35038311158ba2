// The edit-and-sign page: wires the viewer of the opened PDF, the placed
// elements ("marks") with their undo history, the signature pad and the
// overlay; holds the placing modes, the points chosen on the page, and the
// new PDF the writer makes of the elements.

import { transfer } from "../../device.js";
import { routeDownloadLink } from "../../comun/download-links.js";
import { keepingFocus } from "../../comun/keep-focus.js";
import { exportPDF } from "./export.js";
import {
  ARROWS,
  Refusal,
  constrain,
  highlightBetween,
  markKind,
  movedCursor,
  pointInBox,
  signaturePlacement,
  textPlacement,
} from "./geometry.js";
import { createMarks } from "./marks.js";
import { createOverlay } from "./overlay.js";
import { createPad } from "./pad.js";
import { placedText } from "./pdf-text.js";
import { createViewer } from "./viewer.js";

const TEXT = {
  instruction: {
    text: "Escribe el texto y toca el punto de la página donde debe empezar.",
    date: "Selecciona la fecha y toca el punto donde debe aparecer.",
    signature: "Dibuja la firma arriba y toca el punto donde debe quedar su esquina superior izquierda.",
    highlight: "Marca dos esquinas opuestas del área que quieres resaltar.",
  },
  moveInstruction: "Elige la nueva posición del elemento en la página.",
  oppositeCorner: "Marca la esquina opuesta.",
  noText: "Escribe el texto que quieres colocar.",
  noDate: "Selecciona una fecha.",
  noNewText: "Escribe el texto que quieres guardar.",
  placed: "Elemento colocado.",
  moved: "Elemento movido.",
  textUpdated: "Texto actualizado.",
  removed: "Elemento eliminado.",
  undone: "Último cambio deshecho.",
  changeFailed: "No se pudo hacer este cambio.",
  signatureItem: "Firma",
  highlightItem: "Resaltado",
  count: (n) => `${n}${n === 1 ? " elemento en esta página" : " elementos en esta página"}`,
  preparing: "Preparando PDF…",
  noExporter: "No se pudo cargar la herramienta de exportación.",
  badCharacter:
    "Algún carácter no es compatible con la fuente del PDF. Quita ese elemento y vuelve a colocarlo con texto sencillo.",
  exportFailed: "No se pudo exportar el PDF. Prueba con una copia sin contraseña.",
  ready: "PDF listo para descargar.",
  shared: "PDF copiado para pegarlo como archivo adjunto.",
  shareFailed: "No se pudo copiar el PDF.",
  unsaved: "Los elementos colocados no están guardados. Si sales de la página, se perderán.",
  defaultName: "documento-firmado",
  nameSuffix: "-firmado",
};
const MODES = ["text", "date", "signature", "highlight"];

// Every element the page uses, looked up once: the viewer's and the pad's in
// groups of their own, the rest for this module.
function findControls() {
  const byId = (id) => document.getElementById(id);
  const [preview, overlay, editStatus] = ["preview", "overlay", "edit-status"].map(byId);
  const page = { preview, overlay, editStatus };
  const ids = [
    "text", "font", "date", "signature-size", "instruction", "selection", "item", "edit-text", "item-text",
    "item-size", "apply-text", "move", "remove", "undo", "count", "filename", "save", "download", "share-copy",
  ];
  for (const id of ids) page[id.replace(/-(\w)/g, (_, c) => c.toUpperCase())] = byId(id);
  page.modeButtons = Object.fromEntries(MODES.map((mode) => [mode, byId(`${mode}-mode`)]));
  page.modeOptions = Object.fromEntries(MODES.map((mode) => [mode, byId(`${mode}-options`)]));
  return {
    page,
    viewer: {
      file: byId("pdf"),
      status: byId("status"),
      editor: byId("editor"),
      previous: byId("previous"),
      next: byId("next"),
      field: byId("page-number"),
      total: byId("page-total"),
      page: byId("page"),
      preview,
      sheet: byId("sheet"),
      overlay,
      report: editStatus,
    },
    pad: { canvas: byId("pad"), clear: byId("clear") },
  };
}

const parts = findControls();
const ui = parts.page;
const listening = new AbortController();
const { signal } = listening;
const overlay = createOverlay(ui.overlay);
const { measure } = overlay;
const pad = createPad(parts.pad, { signal });
// Made anew for each document.
let marks = createMarks();

const state = {
  mode: "text",
  moving: false,
  corner: null,
  cursor: null,
  changeVersion: 0,
  saving: false,
  downloadURL: null,
  downloadBlob: null,
  // The elements as the prepared PDF holds them, and as the last copy saved held them.
  prepared: null,
  saved: null,
};

// ---- Small helpers -----------------------------------------------------------

function showEdit(text) {
  ui.editStatus.textContent = text;
}

// Runs a change that refuses by throwing a Refusal with the text to show,
// having changed nothing; any other failure is a fault, and the person reads
// a Spanish line, never the browser's own.
function attempt(change) {
  try {
    change();
  } catch (error) {
    if (error instanceof Refusal) {
      showEdit(error.message);
      return;
    }
    console.error(error);
    showEdit(TEXT.changeFailed);
  }
}

// The message of a failure the host or `transfer` words for the person (a
// plain Error); anything the browser raised gives `fallback`.
const shownMessage = (error, fallback) => (error?.constructor === Error && error.message) || fallback;

function localToday() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

// "2024-03-05" as "05/03/2024".
const dateText = (value) => (value ? value.split("-").reverse().join("/") : "");

const withoutPdfExtension = (name) => name.replace(/\.pdf$/i, "");

// The download name from the name field: a safe file name ending in ".pdf".
function downloadName(value) {
  const cleaned = withoutPdfExtension(value.trim())
    // eslint-disable-next-line no-control-regex
    .replace(/[\\/:*?"<>|\u0000-\u001f]/g, "-")
    .replace(/^[.\s]+|[.\s]+$/g, "");
  return `${cleaned || TEXT.defaultName}.pdf`;
}

function itemLabel(mark, index) {
  const kind = markKind(mark);
  const name = kind === "signature" ? TEXT.signatureItem : kind === "highlight" ? TEXT.highlightItem : mark.text;
  return `${index + 1} · ${name}`;
}

// ---- Output ------------------------------------------------------------------

// A prepared PDF always matches the elements as they are: any change withdraws it.
function invalidateDownload() {
  state.changeVersion += 1;
  if (state.downloadURL) URL.revokeObjectURL(state.downloadURL);
  state.downloadURL = null;
  state.downloadBlob = null;
  state.prepared = null;
  ui.download.hidden = true;
  ui.shareCopy.hidden = true;
  ui.download.removeAttribute("href");
}

function exportFailureText(error) {
  const message = String(error?.message ?? "");
  if (/cannot encode/i.test(message)) return TEXT.badCharacter;
  if (message === TEXT.noExporter) return TEXT.noExporter;
  return TEXT.exportFailed;
}

async function prepare() {
  if (state.saving || !viewer.hasDocument || marks.empty) return;
  invalidateDownload();
  const mine = state.changeVersion;
  const snapshot = marks.snapshot();
  state.saving = true;
  updateControls();
  showEdit(TEXT.preparing);
  try {
    if (!window.PDFLib) throw new Error(TEXT.noExporter);
    const bytes = await exportPDF(viewer.source, snapshot, window.PDFLib);
    // An element changed or another file was chosen meanwhile: this PDF is already out of date.
    if (mine !== state.changeVersion) return;
    state.downloadBlob = new Blob([bytes], { type: "application/pdf" });
    state.downloadURL = URL.createObjectURL(state.downloadBlob);
    state.prepared = snapshot;
    ui.download.href = state.downloadURL;
    ui.download.download = downloadName(ui.filename.value);
    ui.download.hidden = false;
    ui.shareCopy.hidden = false;
    showEdit(TEXT.ready);
  } catch (error) {
    if (mine !== state.changeVersion) return;
    showEdit(exportFailureText(error));
  } finally {
    state.saving = false;
    if (viewer.hasDocument) updateControls();
    guardLeaving();
  }
}

async function shareCopy() {
  if (!state.downloadBlob) return;
  try {
    await transfer(state.downloadBlob, { action: "share", name: ui.download.download });
    showEdit(TEXT.shared);
  } catch (error) {
    showEdit(shownMessage(error, TEXT.shareFailed));
  }
}

// ---- Leaving -------------------------------------------------------------------

// Leaving discards everything: while it would lose elements no saved copy
// holds, or a preparation under way, the browser asks first.
const unsaved = () => state.saving || (!marks.empty && !(state.saved && marks.matches(state.saved)));

function askBeforeLeaving(event) {
  event.preventDefault();
  // Engines older than preventDefault here ask when given a text; a host's own dialog may show it.
  event.returnValue = TEXT.unsaved;
}

// Listened to only while needed: a page that asks keeps some browsers from
// holding it for the back button.
let guarding = false;
function guardLeaving() {
  const needed = unsaved();
  if (needed === guarding) return;
  guarding = needed;
  if (needed) window.addEventListener("beforeunload", askBeforeLeaving);
  else window.removeEventListener("beforeunload", askBeforeLeaving);
}

// ---- Controls and overlay -------------------------------------------------------

function updateControls() {
  const shown = viewer.pageShown;
  ui.undo.disabled = !shown || !marks.canUndo;
  ui.save.disabled = !shown || marks.empty || state.saving;

  const { list, selected } = marks;
  ui.selection.hidden = !shown || list.length === 0;
  ui.item.replaceChildren(...list.map((mark, index) => new Option(itemLabel(mark, index), String(index))));
  if (selected >= 0) ui.item.value = String(selected);
  const mark = marks.selectedMark;
  const editable = mark !== undefined && markKind(mark) === "text";
  ui.editText.hidden = !editable;
  if (editable) {
    ui.itemText.value = mark.text;
    ui.itemSize.value = String(mark.size);
  }
  ui.count.textContent = list.length === 0 ? "" : TEXT.count(list.length);
  guardLeaving();
}

function drawOverlay() {
  const { corner, cursor } = state;
  overlay.draw({ viewport: viewer.viewport, list: marks.list, selected: marks.selectedMark, corner, cursor });
}

// Ends moving, forgets the pending corner and the keyboard cursor, and shows
// the chosen mode's buttons, options and instruction.
function resetPassing() {
  state.moving = false;
  ui.move.setAttribute("aria-pressed", "false");
  state.corner = null;
  state.cursor = null;
  for (const mode of MODES) {
    ui.modeButtons[mode].setAttribute("aria-pressed", String(mode === state.mode));
    ui.modeOptions[mode].hidden = mode !== state.mode;
  }
  ui.instruction.textContent = TEXT.instruction[state.mode];
  drawOverlay();
}

function setMode(mode) {
  state.mode = mode;
  resetPassing();
}

// ---- Changes -------------------------------------------------------------------

// After every change of the elements: resetPassing draws them anew.
function afterChange(message) {
  invalidateDownload();
  resetPassing();
  updateControls();
  showEdit(message);
}

function newMark(point, W, H) {
  const { viewport } = viewer;
  if (state.mode === "signature") {
    const { image, width, height } = pad.signature();
    const box = signaturePlacement(point, width, height, Number(ui.signatureSize.value), W, H);
    return { ...box, image, viewport };
  }
  const text = state.mode === "date" ? dateText(ui.date.value) : placedText(ui.text.value);
  if (!text) throw new Refusal(state.mode === "date" ? TEXT.noDate : TEXT.noText);
  const size = Number(ui.font.value);
  return { ...textPlacement(point, measure(text, size), size, W, H), text, size, viewport };
}

// What a chosen point does; failures throw with the text to show and change nothing.
function place(point) {
  const { viewport } = viewer;
  const { width: W, height: H } = viewport;
  const selected = marks.selectedMark;
  if (state.moving && selected) {
    marks.replaceSelected(constrain({ ...selected, x: point.x, y: point.y }, W, H, measure));
    afterChange(TEXT.moved);
    return;
  }
  if (state.mode === "highlight" && !state.corner) {
    state.corner = point;
    drawOverlay();
    showEdit(TEXT.oppositeCorner);
    return;
  }
  const mark = state.mode === "highlight" ? { ...highlightBetween(state.corner, point), viewport } : newMark(point, W, H);
  marks.place(constrain(mark, W, H, measure));
  afterChange(TEXT.placed);
}

function choosePoint(point) {
  if (!viewer.viewport) return;
  attempt(() => place(point));
}

function applyText() {
  const mark = marks.selectedMark;
  const view = viewer.viewport;
  if (!view || !mark) return;
  attempt(() => {
    const text = placedText(ui.itemText.value);
    if (!text) throw new Refusal(TEXT.noNewText);
    marks.replaceSelected(constrain({ ...mark, text, size: Number(ui.itemSize.value) }, view.width, view.height, measure));
    afterChange(TEXT.textUpdated);
  });
}

function removeSelected() {
  if (!viewer.viewport || !marks.selectedMark) return;
  marks.removeSelected();
  afterChange(TEXT.removed);
}

function undo() {
  if (!viewer.viewport || !marks.undo()) return;
  afterChange(TEXT.undone);
}

function startMoving() {
  if (!viewer.viewport || !marks.selectedMark) return;
  resetPassing();
  state.moving = true;
  ui.move.setAttribute("aria-pressed", "true");
  ui.instruction.textContent = TEXT.moveInstruction;
  ui.preview.focus({ preventScroll: true });
}

// ---- Wiring ----------------------------------------------------------------------

const viewer = createViewer(
  parts.viewer,
  {
    opened(name) {
      ui.filename.value = `${withoutPdfExtension(name)}${TEXT.nameSuffix}`;
      ui.download.download = downloadName(ui.filename.value);
      showEdit("");
    },
    closed() {
      marks = createMarks();
      state.saved = null;
      invalidateDownload();
      guardLeaving();
    },
    turning() {
      marks.turnTo(viewer.pageNumber);
      resetPassing();
      updateControls();
    },
    settled() {
      updateControls();
      drawOverlay();
    },
  },
  { signal },
);

function onPreviewKey(event) {
  const view = viewer.viewport;
  if (!view || (!(event.key in ARROWS) && event.key !== "Enter")) return;
  event.preventDefault();
  if (event.key === "Enter") {
    state.cursor ??= { x: view.width / 2, y: view.height / 2 };
    choosePoint(state.cursor);
    return;
  }
  state.cursor = movedCursor(state.cursor, event.key, event.shiftKey, view.width, view.height);
  drawOverlay();
}

function onPreviewClick(event) {
  const view = viewer.viewport;
  if (!view) return;
  state.cursor = null;
  choosePoint(pointInBox(event.clientX, event.clientY, ui.preview.getBoundingClientRect(), view.width, view.height));
}

function start() {
  const on = (target, type, handler) => target.addEventListener(type, handler, { signal });
  ui.date.value = localToday();
  // Unseen copies of every instruction hold the room of the longest at any width.
  const sizers = [...Object.values(TEXT.instruction), TEXT.moveInstruction].map((text) => {
    const sizer = document.createElement("p");
    sizer.className = "sizer";
    sizer.setAttribute("aria-hidden", "true");
    sizer.textContent = text;
    return sizer;
  });
  ui.instruction.after(...sizers);
  for (const mode of MODES) on(ui.modeButtons[mode], "click", () => setMode(mode));
  on(ui.preview, "click", onPreviewClick);
  on(ui.preview, "keydown", onPreviewKey);
  on(ui.item, "change", () => {
    marks.select(Number(ui.item.value));
    resetPassing();
    updateControls();
  });
  on(ui.applyText, "click", applyText);
  on(ui.move, "click", startMoving);
  on(ui.remove, "click", removeSelected);
  on(ui.undo, "click", undo);
  on(ui.filename, "input", () => {
    ui.download.download = downloadName(ui.filename.value);
  });
  // Once the prepared PDF is saved, leaving loses nothing of its elements.
  on(ui.download, "click", () => {
    if (!state.prepared) return;
    state.saved = state.prepared;
    guardLeaving();
  });
  // The copy leaves through `transfer`, its report on the status line beside the buttons.
  routeDownloadLink(ui.download, { statusLine: ui.editStatus, signal });
  on(ui.save, "click", () => keepingFocus(ui.save, prepare));
  on(ui.shareCopy, "click", shareCopy);
  on(window, "pagehide", (event) => {
    // A page kept for the back button comes back as it was; else every
    // listener goes, and the viewer drops its document with them.
    if (!event.persisted) listening.abort();
  });
  setMode("text");
}

start();
