// The edit-and-sign page: opens one PDF, shows it page by page, lets the user
// place text, dates, highlights and a drawn signature, edit, move, delete and
// undo them per page, and has the writer put them into a new PDF.

import { transfer } from "../../device.js";
import { keepingFocus } from "../../comun/keep-focus.js";
import { openDocument } from "../../comun/pdf-engine.js";
import { exportPDF } from "./export.js";
import {
  ARROWS,
  PAD_HEIGHT,
  PAD_WIDTH,
  constrain,
  dimensions,
  growInk,
  highlightBetween,
  markKind,
  movedCursor,
  pointInBox,
  signatureCrop,
  signaturePlacement,
  textPlacement,
} from "./geometry.js";

const TEXT = {
  opening: "Abriendo documento…",
  tooLarge: "Este editor admite PDF de hasta 40 MB.",
  password: "Este PDF tiene contraseña. Usa una copia desbloqueada.",
  openFailed: "No se pudo abrir el PDF.",
  opened: (name, count) => `${name} · ${count}${count === 1 ? " página" : " páginas"}`,
  pageOf: (number, count) => `Página ${number} de ${count}`,
  pageFailed: "No se pudo mostrar esta página.",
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
  defaultName: "documento-firmado",
  nameSuffix: "-firmado",
};

const MAX_FILE_BYTES = 40 * 1024 * 1024;
const UNDO_STEPS = 50;
// The page is drawn at most this many bitmap pixels across and down, and
// shown at most PREVIEW_MAX_WIDTH CSS pixels wide.
const DRAW_MAX_WIDTH = 1200;
const DRAW_MAX_HEIGHT = 1650;
const PREVIEW_MAX_WIDTH = 780;
const FONT_TAIL = "px Arial, sans-serif";
const STYLE = {
  text: "#18233a",
  highlight: "rgba(255,212,55,.39)",
  frame: "#137b99",
  cross: "#1d92ab",
  ink: "#172848",
};
const PEN_WIDTH = 5;
const DOT_RADIUS = 2.5;
// The pad's bitmap holds at least two pixels per pad pixel, so that a placed
// signature stays sharp in the PDF on any screen.
const PAD_DENSITY = Math.min(3, Math.max(2, window.devicePixelRatio || 1));
const MODES = ["text", "date", "signature", "highlight"];

function findControls() {
  const byId = (id) => document.getElementById(id);
  const ids = [
    "pdf", "status", "editor", "previous", "page", "next", "text-options", "text", "font", "date-options",
    "date", "signature-options", "pad", "clear", "signature-size", "highlight-options", "instruction",
    "preview", "sheet", "overlay", "selection", "item", "edit-text", "item-text", "item-size", "apply-text",
    "move", "remove", "undo", "count", "filename", "save", "download", "share-copy", "edit-status",
  ];
  const ui = {};
  for (const id of ids) ui[id.replace(/-(\w)/g, (_, c) => c.toUpperCase())] = byId(id);
  ui.modeButtons = Object.fromEntries(MODES.map((mode) => [mode, byId(`${mode}-mode`)]));
  ui.modeOptions = Object.fromEntries(MODES.map((mode) => [mode, byId(`${mode}-options`)]));
  return ui;
}

const ui = findControls();
const sheetContext = ui.sheet.getContext("2d");
const overlayContext = ui.overlay.getContext("2d");
const padContext = ui.pad.getContext("2d");

const state = {
  // page number → that page's elements in placing order; never changed in place.
  marks: new Map(),
  // page number → the lists the page had before each change.
  history: new Map(),
  selected: -1,
  mode: "text",
  moving: false,
  corner: null,
  cursor: null,
  source: null,
  doc: null,
  loadingTask: null,
  renderTask: null,
  pageNumber: 1,
  // The shown page's view at scale 1; set once the page has been drawn.
  viewport: null,
  // "loading", "shown" or "failed" for the page of `pageNumber`.
  pageState: "loading",
  documentVersion: 0,
  viewVersion: 0,
  changeVersion: 0,
  saving: false,
  downloadURL: null,
};

// The pen: the stroke under way and the box of everything drawn since the last clear.
const pen = { stroke: null, ink: null };

const listening = new AbortController();
const on = (target, type, handler) => target.addEventListener(type, handler, { signal: listening.signal });

// ---- Small helpers -----------------------------------------------------------

function showEdit(text) {
  ui.editStatus.textContent = text;
}

function measure(text, size) {
  overlayContext.font = `${size}${FONT_TAIL}`;
  return overlayContext.measureText(text).width;
}

const currentList = () => state.marks.get(state.pageNumber) ?? [];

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

function cancelRender() {
  state.renderTask?.cancel();
  state.renderTask = null;
}

// ---- Output ------------------------------------------------------------------

// A prepared PDF always matches the elements as they are: any change withdraws it.
function invalidateDownload() {
  state.changeVersion += 1;
  if (state.downloadURL) URL.revokeObjectURL(state.downloadURL);
  state.downloadURL = null;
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
  if (state.saving || !state.doc || state.marks.size === 0) return;
  invalidateDownload();
  const mine = state.changeVersion;
  const snapshot = new Map([...state.marks].map(([number, list]) => [number, [...list]]));
  state.saving = true;
  updateControls();
  showEdit(TEXT.preparing);
  try {
    if (!window.PDFLib) throw new Error(TEXT.noExporter);
    const bytes = await exportPDF(state.source, snapshot, window.PDFLib);
    // An element changed or another file was chosen meanwhile: this PDF is already out of date.
    if (mine !== state.changeVersion) return;
    state.downloadURL = URL.createObjectURL(new Blob([bytes], { type: "application/pdf" }));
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
    if (state.doc) updateControls();
  }
}

async function shareCopy() {
  if (!state.downloadURL) return;
  try {
    const blob = await (await fetch(state.downloadURL)).blob();
    await transfer(blob, { action: "share", name: ui.download.download });
    showEdit(TEXT.shared);
  } catch (error) {
    showEdit(error?.message || String(error));
  }
}

// ---- Controls and overlay -------------------------------------------------------

function updateControls() {
  const count = state.doc?.numPages ?? 0;
  const shown = state.pageState === "shown";
  const loading = state.pageState === "loading";
  ui.previous.disabled = loading || state.pageNumber <= 1;
  ui.next.disabled = loading || state.pageNumber >= count;
  ui.undo.disabled = !shown || !(state.history.get(state.pageNumber)?.length > 0);
  ui.save.disabled = !shown || state.marks.size === 0 || state.saving;
  ui.page.textContent = TEXT.pageOf(state.pageNumber, count);

  const list = currentList();
  state.selected = list.length === 0 ? -1 : Math.min(Math.max(state.selected, 0), list.length - 1);
  ui.selection.hidden = !shown || list.length === 0;
  ui.item.replaceChildren(...list.map((mark, index) => new Option(itemLabel(mark, index), String(index))));
  if (state.selected >= 0) ui.item.value = String(state.selected);
  const selected = list[state.selected];
  const editable = selected !== undefined && markKind(selected) === "text";
  ui.editText.hidden = !editable;
  if (editable) {
    ui.itemText.value = selected.text;
    ui.itemSize.value = String(selected.size);
  }
  ui.count.textContent = list.length === 0 ? "" : TEXT.count(list.length);
}

function drawCross(context, point, W) {
  const reach = W / 100;
  context.strokeStyle = STYLE.cross;
  context.lineWidth = Math.max(1, W / 400);
  context.setLineDash([]);
  context.beginPath();
  context.moveTo(point.x - reach, point.y);
  context.lineTo(point.x + reach, point.y);
  context.moveTo(point.x, point.y - reach);
  context.lineTo(point.x, point.y + reach);
  context.stroke();
}

function drawMark(context, mark) {
  const kind = markKind(mark);
  if (kind === "highlight") {
    context.fillStyle = STYLE.highlight;
    context.fillRect(mark.x, mark.y, mark.width, mark.height);
  } else if (kind === "signature") {
    context.drawImage(mark.image, mark.x, mark.y, mark.width, mark.height);
  } else {
    context.fillStyle = STYLE.text;
    context.font = `${mark.size}${FONT_TAIL}`;
    context.textBaseline = "alphabetic";
    context.fillText(mark.text, mark.x, mark.y);
  }
}

function drawOverlay() {
  const context = overlayContext;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, ui.overlay.width, ui.overlay.height);
  const view = state.viewport;
  if (!view) return;
  const { width: W, height: H } = view;
  context.setTransform(ui.overlay.width / W, 0, 0, ui.overlay.height / H, 0, 0);
  const list = currentList();
  for (const mark of list) drawMark(context, mark);
  const selected = list[state.selected];
  if (selected) {
    const { width, height, ascent } = dimensions(selected, measure);
    context.strokeStyle = STYLE.frame;
    context.lineWidth = 1;
    context.setLineDash([4, 3]);
    context.strokeRect(selected.x - 2, selected.y - ascent - 2, width + 4, height + 4);
  }
  // The pending corner, and the keyboard cursor too, so that a keyboard user
  // sees where the second corner will go.
  if (state.corner) drawCross(context, state.corner, W);
  if (state.cursor) drawCross(context, state.cursor, W);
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

function storeList(list) {
  if (list.length === 0) state.marks.delete(state.pageNumber);
  else state.marks.set(state.pageNumber, list);
}

function afterChange(message) {
  invalidateDownload();
  resetPassing();
  updateControls();
  drawOverlay();
  showEdit(message);
}

function commit(list, selected, message) {
  const steps = [...(state.history.get(state.pageNumber) ?? []), currentList()];
  state.history.set(state.pageNumber, steps.slice(-UNDO_STEPS));
  storeList(list);
  state.selected = selected;
  afterChange(message);
}

function undo() {
  const steps = state.history.get(state.pageNumber);
  if (!state.viewport || !steps?.length) return;
  state.history.set(state.pageNumber, steps.slice(0, -1));
  storeList(steps.at(-1));
  afterChange(TEXT.undone);
}

const replacedAt = (list, index, mark) => list.map((old, i) => (i === index ? mark : old));

function croppedDrawing(crop) {
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(crop.width * PAD_DENSITY);
  canvas.height = Math.round(crop.height * PAD_DENSITY);
  const d = PAD_DENSITY;
  canvas.getContext("2d").drawImage(ui.pad, crop.left * d, crop.top * d, crop.width * d, crop.height * d, 0, 0, canvas.width, canvas.height);
  return canvas;
}

function newMark(point, W, H) {
  const { viewport } = state;
  if (state.mode === "signature") {
    const crop = signatureCrop(pen.ink);
    const box = signaturePlacement(point, crop.width, crop.height, Number(ui.signatureSize.value), W, H);
    return { ...box, image: croppedDrawing(crop), viewport };
  }
  const text = state.mode === "date" ? dateText(ui.date.value) : ui.text.value.trim();
  if (!text) throw new Error(state.mode === "date" ? TEXT.noDate : TEXT.noText);
  const size = Number(ui.font.value);
  return { ...textPlacement(point, measure(text, size), size, W, H), text, size, viewport };
}

// What a chosen point does; failures throw with the text to show and change nothing.
function place(point) {
  const { width: W, height: H } = state.viewport;
  const list = currentList();
  if (state.moving && list[state.selected]) {
    const moved = constrain({ ...list[state.selected], x: point.x, y: point.y }, W, H, measure);
    commit(replacedAt(list, state.selected, moved), state.selected, TEXT.moved);
    return;
  }
  if (state.mode === "highlight" && !state.corner) {
    state.corner = point;
    drawOverlay();
    showEdit(TEXT.oppositeCorner);
    return;
  }
  const mark =
    state.mode === "highlight" ? { ...highlightBetween(state.corner, point), viewport: state.viewport } : newMark(point, W, H);
  commit([...list, constrain(mark, W, H, measure)], list.length, TEXT.placed);
}

function choosePoint(point) {
  if (!state.viewport) return;
  try {
    place(point);
  } catch (error) {
    showEdit(error.message);
  }
}

function applyText() {
  const list = currentList();
  const mark = list[state.selected];
  if (!state.viewport || !mark) return;
  const text = ui.itemText.value.trim();
  if (!text) {
    showEdit(TEXT.noNewText);
    return;
  }
  try {
    const changed = constrain({ ...mark, text, size: Number(ui.itemSize.value) }, state.viewport.width, state.viewport.height, measure);
    commit(replacedAt(list, state.selected, changed), state.selected, TEXT.textUpdated);
  } catch (error) {
    showEdit(error.message);
  }
}

function removeSelected() {
  const list = currentList();
  if (!state.viewport || !list[state.selected]) return;
  commit(list.filter((_, i) => i !== state.selected), state.selected, TEXT.removed);
}

function startMoving() {
  if (!state.viewport || !currentList()[state.selected]) return;
  resetPassing();
  state.moving = true;
  ui.move.setAttribute("aria-pressed", "true");
  ui.instruction.textContent = TEXT.moveInstruction;
  ui.preview.focus({ preventScroll: true });
}

// ---- Document and pages ------------------------------------------------------------

async function showPage(number) {
  const mine = ++state.viewVersion;
  cancelRender();
  state.viewport = null;
  state.pageState = "loading";
  state.pageNumber = number;
  state.selected = -1;
  resetPassing();
  updateControls();
  ui.preview.classList.add("pending");
  try {
    const page = await state.doc.getPage(number);
    // Another page or file was asked for while this one loaded.
    if (mine !== state.viewVersion) return;
    const natural = page.getViewport({ scale: 1 });
    const scale = Math.min(DRAW_MAX_WIDTH / natural.width, DRAW_MAX_HEIGHT / natural.height);
    ui.sheet.width = ui.overlay.width = Math.max(1, Math.round(natural.width * scale));
    ui.sheet.height = ui.overlay.height = Math.max(1, Math.round(natural.height * scale));
    ui.preview.style.width = `${Math.min(PREVIEW_MAX_WIDTH, natural.width)}px`;
    state.renderTask = page.render({ canvasContext: sheetContext, viewport: page.getViewport({ scale }) });
    await state.renderTask.promise;
    if (mine !== state.viewVersion) return;
    state.renderTask = null;
    state.viewport = natural;
    state.pageState = "shown";
    ui.preview.classList.remove("pending");
    updateControls();
    drawOverlay();
  } catch (error) {
    if (mine !== state.viewVersion || error?.name === "RenderingCancelledException") return;
    state.pageState = "failed";
    showEdit(TEXT.pageFailed);
    updateControls();
  }
}

function forgetDocument() {
  cancelRender();
  const task = state.loadingTask;
  state.loadingTask = null;
  // Its worker may already be gone; nothing of it is used any more.
  task?.destroy().catch(() => {});
  state.doc = null;
  state.viewport = null;
  state.source = null;
  state.marks = new Map();
  state.history = new Map();
  state.selected = -1;
  invalidateDownload();
}

async function openFile() {
  const file = ui.pdf.files[0];
  if (!file) return;
  const mine = ++state.documentVersion;
  state.viewVersion += 1;
  forgetDocument();
  ui.editor.hidden = true;
  ui.status.textContent = TEXT.opening;
  if (file.size > MAX_FILE_BYTES) {
    ui.status.textContent = TEXT.tooLarge;
    return;
  }
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Another file was chosen while this one was read.
    if (mine !== state.documentVersion) return;
    // PDF.js takes over the buffer it is given; the page keeps its own bytes for the writer.
    const task = openDocument({ data: bytes.slice() });
    state.loadingTask = task;
    const doc = await task.promise;
    if (mine !== state.documentVersion) return;
    state.source = bytes;
    state.doc = doc;
    ui.filename.value = `${withoutPdfExtension(file.name)}${TEXT.nameSuffix}`;
    ui.download.download = downloadName(ui.filename.value);
    showEdit("");
    ui.editor.hidden = false;
    ui.status.textContent = TEXT.opened(file.name, doc.numPages);
    showPage(1);
  } catch (error) {
    if (mine !== state.documentVersion) return;
    ui.status.textContent = error?.name === "PasswordException" ? TEXT.password : error?.message || TEXT.openFailed;
  }
}

// ---- Signature pad -------------------------------------------------------------

function setUpPad() {
  ui.pad.width = Math.round(PAD_WIDTH * PAD_DENSITY);
  ui.pad.height = Math.round(PAD_HEIGHT * PAD_DENSITY);
  padContext.setTransform(PAD_DENSITY, 0, 0, PAD_DENSITY, 0, 0);
  padContext.strokeStyle = STYLE.ink;
  padContext.fillStyle = STYLE.ink;
  padContext.lineWidth = PEN_WIDTH;
  padContext.lineCap = "round";
  padContext.lineJoin = "round";
}

const padPoint = (event) => pointInBox(event.clientX, event.clientY, ui.pad.getBoundingClientRect(), PAD_WIDTH, PAD_HEIGHT);

// Strokes are drawn as quadratic curves through the midpoints of successive
// points, with each point as the control: smooth, and inside the points' box.
function penDown(event) {
  if (event.button !== 0 || pen.stroke) return;
  ui.pad.setPointerCapture(event.pointerId);
  const point = padPoint(event);
  pen.stroke = { pointerId: event.pointerId, last: point, middle: point };
  pen.ink = growInk(pen.ink, point);
  padContext.beginPath();
  padContext.arc(point.x, point.y, DOT_RADIUS, 0, 2 * Math.PI);
  padContext.fill();
}

function penMove(event) {
  const { stroke } = pen;
  if (!stroke || event.pointerId !== stroke.pointerId) return;
  const events = event.getCoalescedEvents?.() ?? [];
  for (const each of events.length > 0 ? events : [event]) {
    const point = padPoint(each);
    const middle = { x: (stroke.last.x + point.x) / 2, y: (stroke.last.y + point.y) / 2 };
    padContext.beginPath();
    padContext.moveTo(stroke.middle.x, stroke.middle.y);
    padContext.quadraticCurveTo(stroke.last.x, stroke.last.y, middle.x, middle.y);
    padContext.stroke();
    pen.ink = growInk(pen.ink, point);
    stroke.last = point;
    stroke.middle = middle;
  }
}

function penUp(event) {
  const { stroke } = pen;
  if (!stroke || event.pointerId !== stroke.pointerId) return;
  padContext.beginPath();
  padContext.moveTo(stroke.middle.x, stroke.middle.y);
  padContext.lineTo(stroke.last.x, stroke.last.y);
  padContext.stroke();
  pen.stroke = null;
}

function clearPad() {
  padContext.save();
  padContext.setTransform(1, 0, 0, 1, 0, 0);
  padContext.clearRect(0, 0, ui.pad.width, ui.pad.height);
  padContext.restore();
  pen.ink = null;
}

// ---- Wiring ----------------------------------------------------------------------

function onPreviewKey(event) {
  const view = state.viewport;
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
  const view = state.viewport;
  if (!view) return;
  state.cursor = null;
  choosePoint(pointInBox(event.clientX, event.clientY, ui.preview.getBoundingClientRect(), view.width, view.height));
}

function teardown(event) {
  // A page kept for the back button comes back as it was.
  if (event.persisted) return;
  listening.abort();
  state.documentVersion += 1;
  state.viewVersion += 1;
  forgetDocument();
}

function start() {
  setUpPad();
  ui.date.value = localToday();
  on(ui.pdf, "change", openFile);
  on(ui.previous, "click", () => keepingFocus(ui.previous, async () => state.pageNumber > 1 && showPage(state.pageNumber - 1), ui.next));
  on(ui.next, "click", () =>
    keepingFocus(ui.next, async () => state.doc && state.pageNumber < state.doc.numPages && showPage(state.pageNumber + 1), ui.previous),
  );
  for (const mode of MODES) on(ui.modeButtons[mode], "click", () => setMode(mode));
  on(ui.preview, "click", onPreviewClick);
  on(ui.preview, "keydown", onPreviewKey);
  on(ui.pad, "pointerdown", penDown);
  on(ui.pad, "pointermove", penMove);
  on(ui.pad, "lostpointercapture", penUp);
  on(ui.clear, "click", clearPad);
  on(ui.item, "change", () => {
    state.selected = Number(ui.item.value);
    resetPassing();
    updateControls();
    drawOverlay();
  });
  on(ui.applyText, "click", applyText);
  on(ui.move, "click", startMoving);
  on(ui.remove, "click", removeSelected);
  on(ui.undo, "click", undo);
  on(ui.filename, "input", () => {
    ui.download.download = downloadName(ui.filename.value);
  });
  on(ui.save, "click", () => keepingFocus(ui.save, prepare));
  on(ui.shareCopy, "click", shareCopy);
  on(window, "pagehide", teardown);
  setMode("text");
}

start();
