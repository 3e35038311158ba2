// The reader page's viewer: opens one PDF at a time and draws its shown page,
// and hands the document to the reader tools and the table mode.

import { askForStartFile, giveUpStartFile } from "./lector/early-start-file.js";
import { HOST_CALLS, HOST_EVENTS, callHost, hostOffers } from "./comun/host-bridge.js";
import { PasswordResponses, cancelDrawing, drawPage, openDocument } from "./comun/pdf-engine.js";
import { connectRedraw, drawMasks, setDocument } from "./reader-tools.js";
import { viewerStep } from "./lector/reader-keys.js";
import { connectTable, paintTable } from "./table-mode.js";
import { destinationResolver, viewPoint } from "./lector/destinations.js";
import { connectOutline } from "./lector/outline-panel.js";
import { connectPageLayers } from "./lector/page-layers.js";
import { clampPage, clampZoom, fitScale, labelBeside, pageFromLabel, pixelDensity, rasterSize } from "./lector/view-math.js";

const MAX_FILE_BYTES = 100 * 1024 * 1024;
const ZOOM_IN = 1.25;
const ZOOM_OUT = 0.8;

const TEXT = {
  opening: "Abriendo PDF…",
  askPassword: "Introduce la contraseña del PDF.",
  wrongPassword: "Contraseña incorrecta. Inténtalo de nuevo.",
  passwordCancelled: "Contraseña cancelada.",
  openFailed: "No se pudo abrir el PDF. Comprueba el archivo y su contraseña.",
  pageFailed: "No se pudo mostrar esta página.",
  tooLarge: "El archivo supera los 100 MB.",
  unreadable: "No se pudo leer el archivo.",
  closed: "Visor cerrado. Ya puedes cerrar la ventana.",
};

function findControls() {
  const byId = (id) => document.getElementById(id);
  return {
    file: byId("file"),
    exit: byId("exit"),
    toolMenu: byId("tool-menu"),
    tools: byId("tools"),
    prev: byId("prev"),
    page: byId("page"),
    total: byId("total"),
    pageLabel: byId("page-label"),
    next: byId("next"),
    less: byId("less"),
    more: byId("more"),
    fit: byId("fit"),
    status: byId("status"),
    sheet: byId("sheet"),
    canvas: byId("canvas"),
    outlineToggle: byId("outline-toggle"),
    outlinePanel: byId("outline-panel"),
  };
}

const ui = findControls();

let doc = null;
let loading = null;
let page = 1;
let zoom = null;
let revision = 0;
let fileRequest = 0;
// The open document's page labels ("i", "ii", "1" …), or null.
let pageLabels = null;
// Destinations of the open document resolve through this.
let resolveDestination = null;
// A destination's view to bring into view once its page is laid out.
let pendingView = null;
// Where a page turned by the keyboard is shown from: "top" going forward,
// "bottom" going back by ArrowUp, as reading on would have it.
let pendingEdge = null;

function showStatus(text) {
  ui.status.textContent = text;
}

async function show() {
  if (!doc) return;
  const mine = ++revision;
  const shownDoc = doc;
  // The drawing that is cancelled reports nothing; only its end matters here.
  await cancelDrawing(ui.canvas);
  if (mine !== revision) return;

  let pdfPage;
  try {
    pdfPage = await shownDoc.getPage(page);
  } catch {
    // A broken page (a page tree that loops, a missing object) ends in its
    // message; the toolbar stays so the user can move to another page.
    if (mine === revision) showUnshownPage(shownDoc);
    return;
  }
  // Another drawing or opening started while the page was fetched.
  if (mine !== revision) return;

  const natural = pdfPage.getViewport({ scale: 1 });
  const scale = zoom ?? fitScale(ui.sheet.clientWidth, natural.width);
  const visible = pdfPage.getViewport({ scale });
  const density = pixelDensity(window.devicePixelRatio, visible.width, visible.height);
  const raster = pdfPage.getViewport({ scale: scale * density });
  const size = rasterSize(raster.width, raster.height);
  const { canvas } = ui;
  canvas.style.width = `${visible.width}px`;
  // Set now, not when the drawing sizes the canvas: scrolling to a place on
  // the new page needs its height.
  canvas.style.height = `${visible.height}px`;
  canvas.hidden = false;
  layers.lay(pdfPage, visible, page);
  if (pendingView) {
    bringIntoView(viewPoint(pendingView, visible));
    pendingView = null;
  } else if (pendingEdge) {
    ui.sheet.scrollTop = pendingEdge === "top" ? 0 : ui.sheet.scrollHeight;
  }
  pendingEdge = null;

  showPageNumber(shownDoc);
  showStatus("");

  let drawn;
  try {
    // The default context: the hidden areas and the table mode draw over the page on it.
    drawn = await drawPage(pdfPage, canvas, {
      scale: scale * density,
      width: size.width,
      height: size.height,
      context: {},
    });
  } catch {
    if (mine === revision) showStatus(TEXT.pageFailed);
    return;
  }
  // A newer drawing owns the canvas now.
  if (drawn === null || mine !== revision) return;
  layers.fill(pdfPage, visible, () => mine === revision);
  const context = canvas.getContext("2d");
  drawMasks(context, page, canvas.width, canvas.height);
  paintTable(context, shownDoc, page);
}

// Scrolls the sheet so that `point` (CSS pixels from the page's top-left
// corner; a null coordinate left as it is) is at its top-left.
function bringIntoView({ x, y }) {
  const { sheet, canvas } = ui;
  const sheetBox = sheet.getBoundingClientRect();
  const pageBox = canvas.getBoundingClientRect();
  if (y !== null) sheet.scrollTop += pageBox.top - sheetBox.top + y;
  if (x !== null) sheet.scrollLeft += pageBox.left - sheetBox.left + x;
}

// Shows a resolved destination: its page, and the point its view names.
function showDestination({ pageNumber, view }) {
  if (!doc) return;
  pendingView = view;
  page = clampPage(pageNumber, doc.numPages);
  show();
}

function showPageNumber(shownDoc) {
  ui.page.value = String(page);
  ui.prev.disabled = page <= 1;
  ui.next.disabled = page >= shownDoc.numPages;
  const label = labelBeside(pageLabels, page);
  ui.pageLabel.textContent = label === "" ? "" : `(${label})`;
  ui.pageLabel.hidden = label === "";
}

function showUnshownPage(shownDoc) {
  ui.canvas.hidden = true;
  layers.clear();
  showPageNumber(shownDoc);
  showStatus(TEXT.pageFailed);
}

// Labels come after the first drawing has started; the field then takes a
// label as well as a number.
async function readPageLabels(opened) {
  let labels = null;
  try {
    labels = await opened.getPageLabels();
  } catch {
    // A damaged label tree: the pages keep their numbers.
  }
  if (doc !== opened || !Array.isArray(labels)) return;
  pageLabels = labels;
  ui.page.type = "text";
  ui.page.inputMode = "numeric";
  showPageNumber(opened);
}

function askPassword(answer, reason) {
  const typed = window.prompt(
    reason === PasswordResponses.INCORRECT_PASSWORD ? TEXT.wrongPassword : TEXT.askPassword,
  );
  answer(typed === null ? new Error(TEXT.passwordCancelled) : typed);
}

// `source` is PDF.js's source object, or for the start file a promise of it.
async function open(source, name) {
  const mine = ++revision;
  // Any other opening replaces the start file, whose bytes may still be on their way.
  if (!(source instanceof Promise)) giveUpStartFile();
  doc = null;
  resolveDestination = null;
  pageLabels = null;
  ui.page.type = "number";
  ui.pageLabel.hidden = true;
  setDocument(null);
  outline.setDocument(null, null);
  layers.clear();
  cancelDrawing(ui.canvas);
  const previous = loading;
  loading = null;

  ui.tools.hidden = true;
  ui.canvas.hidden = true;
  showStatus(TEXT.opening);

  try {
    if (previous) await previous.destroy();
    const ready = await source;
    // A newer opening started while the previous document was torn down or the bytes came.
    if (mine !== revision) return;
    const task = openDocument(ready);
    task.onPassword = askPassword;
    loading = task;
    const opened = await task.promise;
    // The newer opening owns the page.
    if (mine !== revision) return;
    // A document whose only page cannot be had is no document to show.
    if (opened.numPages < 1) throw new Error("The document has no pages.");
    if (opened.numPages === 1) await opened.getPage(1);
    if (mine !== revision) return;

    doc = opened;
    page = 1;
    zoom = null;
    document.title = `${name} · Folvento PDF`;
    ui.page.max = String(opened.numPages);
    ui.total.textContent = `de ${opened.numPages}`;
    ui.tools.hidden = false;
    ui.toolMenu.open = false;
    resolveDestination = destinationResolver(opened);
    setDocument(opened, name, { getPage: () => page, go, showMatches: layers.showMatches });
    // After the first page is drawn: reading a long outline would hold the
    // engine's worker, and the page with it.
    show().finally(() => {
      if (doc !== opened) return;
      outline.setDocument(opened, resolveDestination);
      readPageLabels(opened);
    });
  } catch {
    if (mine === revision) showStatus(TEXT.openFailed);
  }
}

// A file to open: its name, its size in bytes and a way to read its bytes.
function fileSource(file) {
  return { name: file.name, size: file.size, read: () => file.arrayBuffer() };
}

function hostDroppedSource(detail) {
  const usable =
    detail?.error !== true &&
    typeof detail?.name === "string" &&
    Number.isFinite(detail?.size) &&
    typeof detail?.url === "string";
  if (!usable) {
    return {
      name: String(detail?.name ?? ""),
      size: 0,
      read: () => Promise.reject(new Error("The host could not open the dropped file.")),
    };
  }
  return {
    name: detail.name,
    size: detail.size,
    read: async () => {
      const answer = await fetch(new URL(detail.url, window.location.href));
      if (!answer.ok) throw new Error(`The dropped file answered ${answer.status}.`);
      return answer.arrayBuffer();
    },
  };
}

async function openFile(source) {
  if (!source) return;
  const mine = ++fileRequest;
  if (source.size > MAX_FILE_BYTES) {
    showStatus(TEXT.tooLarge);
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await source.read());
  } catch {
    if (mine === fileRequest) showStatus(TEXT.unreadable);
    return;
  }
  // Another file was chosen or dropped while this one was read.
  if (mine !== fileRequest) return;
  open({ data: bytes }, source.name);
}

async function openStartFile() {
  // Without a start file, or without the host's answer, the page starts empty.
  const start = await askForStartFile();
  // The user picked a file while the host was asked.
  if (!start || fileRequest !== 0) return;
  open(start.bytes.then((data) => ({ data })), start.name);
}

function go(number) {
  if (!doc) return;
  page = clampPage(number, doc.numPages);
  show();
}

const outline = connectOutline({
  toggle: ui.outlineToggle,
  panel: ui.outlinePanel,
  open: showDestination,
  onLayoutChange: () => doc && zoom === null && show(),
});

const layers = connectPageLayers({
  resolve: (dest) => resolveDestination?.(dest) ?? Promise.resolve(null),
  showDestination,
  showStatus,
  step: (offset) => go(page + offset),
  goTo: (number) => doc && go(Math.min(number, doc.numPages)),
});

async function magnify(factor) {
  if (!doc) return;
  if (zoom !== null) {
    zoom = clampZoom(zoom * factor);
    show();
    return;
  }
  // Continue from the fitted scale that is shown.
  const shownDoc = doc;
  const mine = revision;
  let pdfPage;
  try {
    pdfPage = await shownDoc.getPage(page);
  } catch {
    if (mine === revision) showUnshownPage(shownDoc);
    return;
  }
  if (mine !== revision) return;
  const fitted = parseFloat(ui.canvas.style.width) / pdfPage.getViewport({ scale: 1 }).width;
  if (!Number.isFinite(fitted)) return;
  zoom = clampZoom(fitted * factor);
  show();
}

function fit() {
  zoom = null;
  show();
}

async function exit() {
  if (hostOffers(HOST_CALLS.closeViewer)) {
    callHost(HOST_CALLS.closeViewer).catch((failure) => showStatus(failure.message));
    return;
  }
  try {
    // The page's no-referrer policy would send "Origin: null" on this POST;
    // the server only accepts the request with the page's own origin.
    await fetch("cerrar", { method: "POST", referrerPolicy: "same-origin" });
  } catch {
    // Nothing more can be done from here; the page still says it is closed.
  }
  const note = document.createElement("p");
  note.textContent = TEXT.closed;
  document.body.replaceChildren(note);
  window.close();
}

// Fields keep their own keys (caret, selection, typing).
function isField(element) {
  if (!element) return false;
  if (element.isContentEditable) return true;
  if (element.tagName === "TEXTAREA" || element.tagName === "SELECT") return true;
  return element.tagName === "INPUT" && !["button", "checkbox", "radio", "reset", "submit"].includes(element.type);
}

function stepByKey(event) {
  if (!doc || event.defaultPrevented) return;
  const focused = document.activeElement;
  const { sheet } = ui;
  const step = viewerStep(event, {
    inField: isField(focused),
    onSheet: sheet.contains(focused),
    atTop: sheet.scrollTop <= 0,
    atBottom: sheet.scrollTop + sheet.clientHeight >= sheet.scrollHeight - 1,
  });
  if (step === null) return;
  event.preventDefault();
  if (step === "next" || step === "previous") pendingEdge = step === "next" || event.key !== "ArrowUp" ? "top" : "bottom";
  if (step === "next") go(page + 1);
  else if (step === "previous") go(page - 1);
  else if (step === "first") go(1);
  else if (step === "last") go(doc.numPages);
  else if (step === "zoomIn") magnify(ZOOM_IN);
  else if (step === "zoomOut") magnify(ZOOM_OUT);
  else fit();
}

function connectControls() {
  ui.file.addEventListener("change", () => {
    const file = ui.file.files[0];
    // Cleared so that choosing the same file again opens it again.
    ui.file.value = "";
    if (file) openFile(fileSource(file));
  });
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => {
    event.preventDefault();
    const file = event.dataTransfer?.files[0];
    if (file) openFile(fileSource(file));
  });
  window.addEventListener(HOST_EVENTS.fileDropped, (event) => openFile(hostDroppedSource(event.detail)));

  ui.prev.addEventListener("click", () => go(page - 1));
  ui.next.addEventListener("click", () => go(page + 1));
  ui.page.addEventListener("change", () => go(pageFromLabel(ui.page.value, page, pageLabels)));
  ui.more.addEventListener("click", () => magnify(ZOOM_IN));
  ui.less.addEventListener("click", () => magnify(ZOOM_OUT));
  ui.fit.addEventListener("click", fit);
  ui.exit.addEventListener("click", exit);
  window.addEventListener("keydown", stepByKey);
  window.addEventListener("resize", () => {
    if (doc && zoom === null) show();
  });
}

connectControls();
connectRedraw(show);
connectTable({ getDocument: () => doc, getPage: () => page, redraw: show });
openStartFile();
