// Reader tools: the text, search, OCR, Word/Excel, print and share tools of
// the open document, run one at a time, and the hooks the viewer calls when
// a document opens and after every drawing. Also home of the hidden-area
// tools, which share the per-document state and the runner.

import { officeFile, rowsOf } from "./convert.js";
import { drawPage } from "./comun/pdf-engine.js";
import { transfer } from "./device.js";
import { recognizePicture, untilAborted } from "./comun/ocr-run.js";
import { recognizeWords } from "./comun/ocr-words.js";
import { writeInvisibleWords } from "./comun/invisible-text.js";
import { loadPdf } from "./comun/pdf-loading.js";
import { library } from "./comun/classic-libraries.js";
import { connectHiddenAreas, drawMasks, resetHiddenAreas } from "./lector/hidden-areas.js";
import {
  exportName,
  exportRows,
  hasText,
  linesAsRows,
  pictureScale,
  pictureWordName,
  rowsHaveText,
  searchableCopyName,
  textOfRows,
} from "./lector/reader-rules.js";
import { findExcerpt, queryMatcher } from "./lector/text-search.js";

const EXPORT_PAGE_LIMIT = 60;
const OCR_PICTURE_LIMIT = 1900;
const PICTURE_JPEG_QUALITY = 0.94;

const TEXT = {
  lookingForScans: (number, count) => `Buscando páginas sin texto: ${number} de ${count}…`,
  recognizingPages: (number, count) => `Reconociendo texto: página ${number} de ${count}…`,
  alreadySearchable: "Todas las páginas ya tienen texto seleccionable.",
  searchableFailed: "No se pudo preparar la copia con texto buscable.",
  searchableReady: (count) => `Copia con texto buscable guardada · ${count} ${count === 1 ? "página reconocida" : "páginas reconocidas"}.`,
  failed: "La operación no se pudo completar.",
  selectable: "Puedes seleccionar y copiar el texto.",
  noPageText: "No se encontró texto. Prueba a reconocer esta página.",
  emptyQuery: "Escribe algo para buscar.",
  searching: "Buscando en el documento…",
  searchingPage: (number, count) => `Buscando… página ${number} de ${count}`,
  pagesWithMatches: " páginas con coincidencias.",
  pageLabel: "Página ",
  ocrReady: "Texto de la página listo para copiar.",
  ocrNothing: "No se encontró texto en esta imagen.",
  preparingPicture: "Preparando la imagen de la página…",
  pictureFailed: "No se pudo guardar la imagen de la página.",
  ocrIncomplete: " El OCR no pudo completarse.",
  noTextFound: " No se encontró texto.",
  wordWithText: "Word preparado con la imagen y el texto editable.",
  wordPictureOnly: "Word preparado con la imagen.",
  tooManyPages: "Para convertir más de 60 páginas, extrae primero las que necesitas.",
  extracting: "Extrayendo página ",
  of: " de ",
  noSelectableText: "El PDF no contiene texto seleccionable. Reconoce primero la página que necesitas.",
  wordReady: "Word preparado como texto editable.",
  excelReady: "Excel preparado. Revisa la separación de columnas.",
  preparingDocument: "Preparando documento…",
  shared: "PDF copiado. Pégalo como archivo adjunto con Ctrl + V.",
};

// Disabled while any tool of the runner works; the table export, the search
// field and the viewer's own controls stay usable.
const RUNNER_CONTROLS = [
  "print", "share", "word", "word-image", "excel", "ocr", "searchable", "find", "text", "save-mask", "unmask", "mask", "file",
];

function findControls() {
  const byId = (id) => document.getElementById(id);
  return {
    extras: byId("extras"),
    print: byId("print"),
    share: byId("share"),
    word: byId("word"),
    wordImage: byId("word-image"),
    excel: byId("excel"),
    ocr: byId("ocr"),
    searchable: byId("searchable"),
    query: byId("query"),
    find: byId("find"),
    text: byId("text"),
    matches: byId("matches"),
    recognized: byId("recognized"),
    status: byId("work-status"),
    mask: byId("mask"),
    canvas: byId("canvas"),
    runnerControls: RUNNER_CONTROLS.map(byId).filter(Boolean),
  };
}

const ui = findControls();

// ---- Per-document state ---------------------------------------------------

let currentDoc = null;
let currentName = "";
let viewPage = () => 1;
let movePage = () => {};
let viewMatches = () => {};
let cacheRows = new Map();
let scanText = new Map();
let busy = false;
// Aborted by every change of document, which ends the tool still working on
// the previous one.
let documentChange = new AbortController();

// ---- Hidden areas ---------------------------------------------------------

// The marks and the rebuilt copy live in hidden-areas.js; they run through
// this module's runner and off-screen pictures.
function connectRedraw(redraw) {
  connectHiddenAreas({
    redraw,
    run: action,
    isBusy: () => busy,
    getDocument: () => currentDoc,
    getPage: () => viewPage(),
    raster,
    say: (text) => {
      ui.status.textContent = text;
    },
  });
}

// ---- Jobs and the runner --------------------------------------------------

// What a tool works on, taken when it starts: a tool reads and fills only the
// maps of its own document and writes to the page only while that document is
// still the open one.
function currentJob() {
  const { signal } = documentChange;
  return {
    doc: currentDoc,
    name: currentName,
    rows: cacheRows,
    scans: scanText,
    page: viewPage(),
    go: movePage,
    showMatches: viewMatches,
    signal,
  };
}

// Waits for one step of a job, and ends the job at once when its document is
// replaced meanwhile.
async function until(job, step) {
  const value = await untilAborted(step, job.signal);
  // The step may have settled just before the document changed.
  job.signal.throwIfAborted();
  return value;
}

function report(job, text) {
  if (!job.signal.aborted) ui.status.textContent = text;
}

function failureText(error) {
  return typeof error?.message === "string" && error.message !== "" ? error.message : TEXT.failed;
}

function setRunnerControlsDisabled(disabled) {
  for (const control of ui.runnerControls) control.disabled = disabled;
}

// `control`, the button that started the tool, gets the keyboard focus back
// when disabling it while the tool ran had sent the focus away.
async function action(tool, control) {
  if (!currentDoc || busy) return;
  busy = true;
  setRunnerControlsDisabled(true);
  const job = currentJob();
  try {
    await tool(job);
  } catch (error) {
    // A tool ended by a change of document leaves the new one's line alone.
    if (!job.signal.aborted) ui.status.textContent = failureText(error);
  } finally {
    busy = false;
    setRunnerControlsDisabled(false);
    if (control && (document.activeElement === null || document.activeElement === document.body)) control.focus();
  }
}

// ---- Page text and pictures -----------------------------------------------

async function pageRows(job, number) {
  const cached = job.rows.get(number);
  if (cached) return cached;
  const page = await until(job, job.doc.getPage(number));
  const content = await until(job, page.getTextContent());
  const rows = rowsOf(content, page.getViewport({ scale: 1 }));
  job.rows.set(number, rows);
  return rows;
}

async function pageText(job, number) {
  const scanned = job.scans.get(number);
  if (scanned !== undefined) return scanned;
  return textOfRows(await pageRows(job, number));
}

// Gives a picture's pixels back now rather than at some later collection.
function releaseCanvas(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

// Page `number` drawn off-screen with its longer side at `limit` pixels (at
// most three times its size in points).
async function raster(job, number, limit) {
  const page = await until(job, job.doc.getPage(number));
  const viewport = page.getViewport({ scale: 1 });
  const scale = pictureScale(viewport.width, viewport.height, limit);
  const canvas = document.createElement("canvas");
  try {
    // The job's end cancels the drawing, which then resolves null and `until` throws.
    await until(job, drawPage(page, canvas, { scale, signal: job.signal }));
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
  return { canvas, context: canvas.getContext("2d"), viewport };
}

async function recognize(job, number, canvas) {
  const text = await recognizePicture(await until(job, library("Tesseract")), canvas, {
    report: (progress) => report(job, progress),
    signal: job.signal,
  });
  if (text !== "") job.scans.set(number, text);
  return text;
}

function jpegOf(canvas) {
  return new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", PICTURE_JPEG_QUALITY));
}

// A file of the job's document leaves the page only while that document is
// still open. The hand-over itself is not abandoned halfway: it carries the
// old document's bytes under the old document's name.
async function handOver(job, blob, name, way) {
  job.signal.throwIfAborted();
  await transfer(blob, { name, action: way });
}

function showRecognized(job, text) {
  if (job.signal.aborted) return;
  ui.recognized.value = text;
  ui.recognized.hidden = false;
  // The text area sits in a folded group (and the menu may be folded too):
  // the user only sees it once every group around it is open.
  for (let group = ui.recognized.closest("details"); group; group = group.parentElement.closest("details")) {
    group.open = true;
  }
  ui.recognized.scrollIntoView({ block: "nearest" });
}

// ---- Tools ------------------------------------------------------------------

async function showPageText(job) {
  const text = await pageText(job, job.page);
  showRecognized(job, text);
  report(job, hasText(text) ? TEXT.selectable : TEXT.noPageText);
}

function matchEntry(job, number, excerpt, query) {
  const entry = document.createElement("li");
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = `${TEXT.pageLabel}${number}`;
  button.addEventListener("click", () => {
    ui.canvas.scrollIntoView({ block: "start" });
    // The page's first match comes into view once the page is drawn.
    job.showMatches(query, { reveal: true });
    job.go(number);
  });
  entry.append(button, ` ${excerpt}`);
  return entry;
}

async function search(job) {
  const query = ui.query.value.trim();
  if (query === "") {
    report(job, TEXT.emptyQuery);
    return;
  }
  ui.matches.replaceChildren();
  report(job, TEXT.searching);
  const matcher = queryMatcher(query);
  let found = 0;
  // The count moves a few times a second, not on every page.
  let told = performance.now();
  for (let number = 1; number <= job.doc.numPages; number += 1) {
    if (performance.now() - told > 250) {
      report(job, TEXT.searchingPage(number, job.doc.numPages));
      told = performance.now();
    }
    const excerpt = findExcerpt(matcher, await pageText(job, number));
    if (excerpt === null) continue;
    ui.matches.append(matchEntry(job, number, excerpt, query));
    found += 1;
  }
  report(job, `${found}${TEXT.pagesWithMatches}`);
  job.showMatches(query);
}

async function extractText(job) {
  let text = await pageText(job, job.page);
  if (!hasText(text)) {
    const { canvas } = await raster(job, job.page, OCR_PICTURE_LIMIT);
    try {
      text = await recognize(job, job.page, canvas);
    } finally {
      releaseCanvas(canvas);
    }
  }
  showRecognized(job, text);
  report(job, hasText(text) ? TEXT.ocrReady : TEXT.ocrNothing);
}

// A copy whose pages without text get the words recognised on their
// pictures as invisible text; the rest of the document (pages with text,
// bookmarks, links, labels) is copied as it is.
async function searchableCopy(job) {
  const count = job.doc.numPages;
  const bare = [];
  for (let number = 1; number <= count; number += 1) {
    report(job, TEXT.lookingForScans(number, count));
    if (!hasText(await pageText(job, number))) bare.push(number);
  }
  if (bare.length === 0) {
    report(job, TEXT.alreadySearchable);
    return;
  }
  let pdf;
  let font;
  try {
    const pdfLib = await until(job, library("PDFLib"));
    const data = await until(job, job.doc.getData());
    pdf = await until(job, loadPdf(data));
    font = await pdf.embedFont(pdfLib.StandardFonts.Helvetica);
  } catch (error) {
    if (job.signal.aborted) throw error;
    throw new Error(TEXT.searchableFailed);
  }
  const viewports = new Map();
  await recognizeWords(await until(job, library("Tesseract")), bare.length, {
    signal: job.signal,
    picture: async (index) => {
      report(job, TEXT.recognizingPages(index + 1, bare.length));
      const { canvas, viewport } = await raster(job, bare[index], OCR_PICTURE_LIMIT);
      viewports.set(index, viewport);
      return canvas;
    },
    done: (index, words, canvas) => {
      const viewport = viewports.get(index);
      viewports.delete(index);
      const scale = canvas.width / viewport.width;
      const toPage = (x, y) => viewport.convertToPdfPoint(x / scale, y / scale);
      writeInvisibleWords(pdf.getPage(bare[index] - 1), words, { font, toPage });
    },
  });
  const bytes = await until(job, pdf.save());
  await handOver(job, new Blob([bytes], { type: "application/pdf" }), searchableCopyName(job.name));
  report(job, TEXT.searchableReady(bare.length));
}

async function wordWithPicture(job) {
  const number = job.page;
  report(job, TEXT.preparingPicture);
  const { canvas } = await raster(job, number, OCR_PICTURE_LIMIT);
  let text;
  let note = TEXT.noTextFound;
  let picture;
  try {
    text = await pageText(job, number);
    if (!hasText(text)) {
      try {
        text = await recognize(job, number, canvas);
      } catch (error) {
        // Only the old document's picture would follow; end instead.
        if (job.signal.aborted) throw error;
        note = TEXT.ocrIncomplete;
      }
    }
    const jpeg = await until(job, jpegOf(canvas));
    if (!jpeg) throw new Error(TEXT.pictureFailed);
    const bytes = new Uint8Array(await until(job, jpeg.arrayBuffer()));
    picture = { width: canvas.width, height: canvas.height, bytes };
  } finally {
    releaseCanvas(canvas);
  }
  const blob = await until(job, officeFile("docx", [linesAsRows(text)], await until(job, library("JSZip")), picture));
  await handOver(job, blob, pictureWordName(job.name, number));
  report(job, hasText(text) ? TEXT.wordWithText : `${TEXT.wordPictureOnly}${note}`);
}

async function exportDocument(job, format) {
  const count = job.doc.numPages;
  if (count > EXPORT_PAGE_LIMIT) throw new Error(TEXT.tooManyPages);
  const pages = [];
  for (let number = 1; number <= count; number += 1) {
    report(job, `${TEXT.extracting}${number}${TEXT.of}${count}…`);
    pages.push(exportRows(await pageRows(job, number), job.scans.get(number)));
  }
  if (!pages.some(rowsHaveText)) throw new Error(TEXT.noSelectableText);
  const blob = await until(job, officeFile(format, pages, await until(job, library("JSZip"))));
  await handOver(job, blob, exportName(job.name, format));
  report(job, format === "docx" ? TEXT.wordReady : TEXT.excelReady);
}

// The file as it was opened, unchanged.
async function handOverDocument(job, way) {
  report(job, TEXT.preparingDocument);
  // Not kept in a variable: the engine's copy of the file can go as soon as the blob holds it.
  const blob = new Blob([await until(job, job.doc.getData())], { type: "application/pdf" });
  await handOver(job, blob, job.name, way);
  report(job, way === "share" ? TEXT.shared : "");
}

// ---- Hooks of the viewer ----------------------------------------------------

function setDocument(doc, name, viewer) {
  documentChange.abort(new Error("The document was replaced."));
  documentChange = new AbortController();
  currentDoc = doc ?? null;
  currentName = currentDoc ? String(name ?? "") : "";
  viewPage = viewer?.getPage ?? (() => 1);
  movePage = viewer?.go ?? (() => {});
  viewMatches = viewer?.showMatches ?? (() => {});
  cacheRows = new Map();
  scanText = new Map();
  resetHiddenAreas();
  ui.extras.hidden = !currentDoc;
  ui.matches.replaceChildren();
  ui.recognized.value = "";
  ui.recognized.hidden = true;
  ui.status.textContent = "";
}

function connectControls() {
  const run = (control, tool) => control.addEventListener("click", () => action(tool, control));
  run(ui.print, (job) => handOverDocument(job, "print"));
  run(ui.share, (job) => handOverDocument(job, "share"));
  run(ui.word, (job) => exportDocument(job, "docx"));
  run(ui.excel, (job) => exportDocument(job, "xlsx"));
  run(ui.wordImage, wordWithPicture);
  run(ui.ocr, extractText);
  run(ui.searchable, searchableCopy);
  run(ui.find, search);
  run(ui.text, showPageText);
  ui.query.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing) return;
    event.preventDefault();
    action(search, ui.find);
  });
}

connectControls();

export { connectRedraw, drawMasks, setDocument };
