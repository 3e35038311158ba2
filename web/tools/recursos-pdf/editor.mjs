// The page organiser and the PDF compressor: one module for both pages, which
// says which tool it is in its body's data-mode ("ordenar" or "comprimir").
// Shared here: opening a file, the one-job guard, drawing a page, the download.

import { drawPage, isProtectionFailure, openDocument } from "../../comun/pdf-engine.js";
import { loadPdf } from "../../comun/pdf-loading.js";
import { carryStructure, startAssembly } from "../../comun/document-assembly.js";
import { destinationViewOnImage } from "../../comun/destination-views.js";
import { transfer } from "../../device.js";
import { keepingFocus } from "../../comun/keep-focus.js";
import {
  addedTurn,
  buttonsDisabled,
  formatSize,
  limitOf,
  moved,
  normalAngle,
  outputName,
  presetOf,
  rasterScale,
  removed,
  sizeReport,
  thumbnailScale,
  turned,
} from "./editor-rules.js";

const TEXT = {
  protectedPdf: "El PDF está protegido. Selecciona una copia sin contraseña.",
  failed: "No se pudo procesar el PDF. Comprueba que abre correctamente y prueba con un archivo más pequeño.",
  opening: "Abriendo PDF…",
  thumbnail: (number, count) => `Preparando miniatura ${number} de ${count}…`,
  pageCount: (count) => `${count} páginas en el PDF de salida.`,
  caption: (position, index) => `${position}. Página original ${index + 1}`,
  earlier: (position) => `Adelantar página ${position}`,
  later: (position) => `Retrasar página ${position}`,
  turn: (position) => `Girar página ${position}`,
  remove: (position) => `Borrar página ${position}`,
  arranged: (count) => `PDF descargado con ${count} páginas.`,
  originalSize: (size) => `Peso original: ${size}`,
  compressing: (number, count) => `Comprimiendo página ${number} de ${count}…`,
  encodeFailed: "No se pudo codificar la imagen de la página.",
};

const { PDFDocument, degrees } = window.PDFLib;

const elements = {
  file: document.getElementById("file"),
  run: document.getElementById("run"),
  status: document.getElementById("status"),
  tool: document.querySelector("section.tool"),
  workspace: document.getElementById("workspace"),
  pages: document.getElementById("pages"),
  quality: document.getElementById("quality"),
  limit: document.getElementById("limit"),
};

const state = {
  mode: document.body.dataset.mode === "comprimir" ? "comprimir" : "ordenar",
  file: null,
  bytes: null,
  rendered: null,
  loadingTask: null,
  original: null,
  pages: [],
  pending: false,
  // Counts openings, so that thumbnails still being drawn for an earlier
  // file stop once another opening starts.
  opening: 0,
  // Counts status writes, so that the host's report on a saved file is
  // added to the result line only while that line is still shown.
  said: 0,
};

function message(text) {
  state.said += 1;
  elements.status.textContent = text;
}

function settleControls() {
  elements.file.disabled = state.pending;
  const ready = state.file !== null && (state.mode !== "ordenar" || state.pages.length > 0);
  elements.run.disabled = state.pending || !ready;
}

async function busy(work) {
  // A request while a job runs is dropped, not queued.
  if (state.pending) return;
  state.pending = true;
  settleControls();
  elements.tool.setAttribute("aria-busy", "true");
  try {
    await work();
  } catch (error) {
    message(isProtectionFailure(error) ? TEXT.protectedPdf : TEXT.failed);
  } finally {
    state.pending = false;
    settleControls();
    elements.tool.removeAttribute("aria-busy");
  }
}

// Draws `page` into `canvas` at `scale`, by default with the page's own rotation.
async function render(page, canvas, scale, rotation = page.rotate) {
  return drawPage(page, canvas, { scale, rotation });
}

// Saves the copy and shows `resultText`; the host's report of where the file
// went follows that line while it is still shown.
async function download(data, suffix, resultText) {
  const name = outputName(state.file.name, suffix);
  let said = null;
  const onReport = (report) => {
    elements.status.textContent = state.said === said ? `${resultText} ${report}` : report;
  };
  await transfer(new Blob([data], { type: "application/pdf" }), { name, action: "save", onReport });
  message(resultText);
  said = state.said;
  return name;
}

function forgetFile() {
  state.opening += 1;
  state.file = null;
  state.bytes = null;
  // Destroying the loading task also ends an opening still under way.
  state.loadingTask?.destroy();
  state.loadingTask = null;
  state.rendered = null;
  state.original = null;
  state.pages = [];
  if (elements.workspace) elements.workspace.hidden = true;
  elements.pages?.replaceChildren();
}

async function openFile() {
  forgetFile();
  const chosen = elements.file.files[0];
  if (!chosen) {
    message("");
    return;
  }
  try {
    await openChosen(chosen);
  } catch (error) {
    // Nothing of a file that failed to open stays in use.
    forgetFile();
    throw error;
  }
}

async function openChosen(chosen) {
  const opening = state.opening;
  message(TEXT.opening);
  const bytes = new Uint8Array(await chosen.arrayBuffer());
  // PDF.js takes over the buffer it is given; the module keeps its own.
  const loadingTask = openDocument({ data: bytes.slice() });
  state.loadingTask = loadingTask;
  state.rendered = await loadingTask.promise;
  state.bytes = bytes;
  if (state.mode === "ordenar") {
    state.original = await loadPdf(bytes);
    state.pages = state.original.getPages().map((page, index) => {
      const startAngle = normalAngle(page.getRotation().angle);
      return { index, angle: startAngle, startAngle, thumbnail: thumbnailBox() };
    });
  }
  state.file = chosen;
  if (elements.workspace) elements.workspace.hidden = false;
  if (state.mode === "ordenar") {
    showPages();
    // Drawn after the list is usable, one page at a time, so a long
    // document can already be rearranged while its thumbnails appear.
    drawThumbnails(opening);
  } else {
    message(TEXT.originalSize(formatSize(chosen.size)));
  }
}

// ---- Organiser --------------------------------------------------------------

function thumbnailBox() {
  const box = document.createElement("div");
  box.className = "thumbnail";
  const canvas = document.createElement("canvas");
  // Empty until drawn, instead of a blank canvas of the default size.
  canvas.width = 0;
  canvas.height = 0;
  box.append(canvas);
  return box;
}

async function drawThumbnails(opening) {
  const { rendered } = state;
  // In source order; entries are found by index, whatever the user did since.
  const boxes = state.pages.map((entry) => entry.thumbnail);
  // Progress lines go on only while nothing else was said since the last one:
  // an edit's count line or a download's result stays.
  let quiet = state.said;
  const progress = (text) => {
    if (state.said !== quiet) return;
    message(text);
    quiet = state.said;
  };
  try {
    for (const [i, box] of boxes.entries()) {
      progress(TEXT.thumbnail(i + 1, boxes.length));
      const page = await rendered.getPage(i + 1);
      try {
        const natural = page.getViewport({ scale: 1 });
        await render(page, box.firstChild, thumbnailScale(natural.width, natural.height));
      } finally {
        page.cleanup();
      }
      // Another opening began; its own drawing takes over.
      if (state.opening !== opening) return;
    }
    progress(TEXT.pageCount(state.pages.length));
  } catch (error) {
    // Another opening destroyed the document under the drawing.
    if (state.opening !== opening) return;
    // The output copies pages as objects; a page that cannot be drawn leaves
    // its box empty and the list usable.
    message(isProtectionFailure(error) ? TEXT.protectedPdf : TEXT.failed);
  }
}

function editorButton(name, symbol, action, disabled) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = symbol;
  button.setAttribute("aria-label", name);
  button.title = name;
  button.disabled = disabled;
  button.addEventListener("click", () =>
    busy(async () => {
      const kept = action();
      showPages();
      keepFocus(kept, symbol);
    }),
  );
  return button;
}

// The list was rebuilt under the pressed button: the focus goes to the same
// button of the card at output position `at` (from 0), or to a usable one
// of that card, so the keyboard can go on pressing.
function keepFocus(at, symbol) {
  const row = elements.pages.children[at]?.querySelector(".row");
  if (!row) return;
  const buttons = [...row.children];
  (buttons.find((b) => b.textContent === symbol && !b.disabled) ?? buttons.find((b) => !b.disabled))?.focus();
}

const moveEntry = (at, offset) => {
  state.pages = moved(state.pages, at, offset);
  return at + offset;
};
const turnEntry = (entry, at) => {
  entry.angle = turned(entry.angle);
  return at;
};
const removeEntry = (at) => {
  state.pages = removed(state.pages, at);
  return Math.min(at, state.pages.length - 1);
};

function showPages() {
  const count = state.pages.length;
  const items = state.pages.map((entry, at) => {
    const position = at + 1;
    const item = document.createElement("li");
    const caption = document.createElement("strong");
    caption.textContent = TEXT.caption(position, entry.index);
    entry.thumbnail.firstChild.style.transform = `rotate(${addedTurn(entry)}deg)`;
    const row = document.createElement("div");
    row.className = "row";
    const disabled = buttonsDisabled(position, count);
    row.append(
      editorButton(TEXT.earlier(position), "↑", () => moveEntry(at, -1), disabled.earlier),
      editorButton(TEXT.later(position), "↓", () => moveEntry(at, 1), disabled.later),
      editorButton(TEXT.turn(position), "↻", () => turnEntry(entry, at), disabled.turn),
      editorButton(TEXT.remove(position), "✕", () => removeEntry(at), disabled.remove),
    );
    item.append(caption, entry.thumbnail, row);
    return item;
  });
  elements.pages.replaceChildren(...items);
  message(TEXT.pageCount(count));
}

async function arrange() {
  const output = await PDFDocument.create();
  const entries = state.pages.slice();
  const assembly = startAssembly(output);
  const copies = assembly.add(
    state.original,
    entries.map((entry) => entry.index),
  );
  assembly.finish();
  copies.forEach((copy, at) => copy.setRotation(degrees(entries[at].angle)));
  await download(await output.save(), "ordenado", TEXT.arranged(entries.length));
}

// ---- Compressor -------------------------------------------------------------

function jpegOf(canvas, quality) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(TEXT.encodeFailed))), "image/jpeg", quality);
  });
}

async function compress() {
  // Read now: a later change of the select does not reach this job.
  const { resolution, quality } = presetOf(elements.quality.value);
  const { rendered, file } = state;
  const output = await PDFDocument.create();
  const canvas = document.createElement("canvas");
  // Where each source page's points land on its picture, for the bookmarks.
  const viewports = [];
  const outputPages = [];
  try {
    for (let number = 1; number <= rendered.numPages; number += 1) {
      message(TEXT.compressing(number, rendered.numPages));
      const page = await rendered.getPage(number);
      try {
        const viewport = page.getViewport({ scale: 1 });
        const { width, height } = viewport;
        viewports.push(viewport);
        await render(page, canvas, rasterScale(width, height, resolution));
        const jpeg = await jpegOf(canvas, quality);
        const image = await output.embedJpg(new Uint8Array(await jpeg.arrayBuffer()));
        const outputPage = output.addPage([width, height]);
        outputPage.drawImage(image, { x: 0, y: 0, width, height });
        outputPages.push(outputPage);
      } finally {
        page.cleanup();
      }
    }
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
  await keepStructure(output, outputPages, viewports);
  const data = await output.save();
  // The limit as chosen now, when the copy is ready.
  const report = sizeReport(file.size, data.length, limitOf(elements.limit.value));
  if (!report.offered) {
    message(report.text);
    return;
  }
  await download(data, "comprimido", report.text);
}

// The source's bookmarks and page labels on the pictured copy. A source that
// pdf-lib cannot read (PDF.js drew it all the same) gives a copy without them.
async function keepStructure(output, outputPages, viewports) {
  let source;
  try {
    source = await loadPdf(state.bytes);
  } catch {
    return;
  }
  carryStructure(output, source, outputPages, (pageIndex, view) =>
    destinationViewOnImage(view, viewports[pageIndex], globalThis.PDFLib),
  );
}

// ---- Start ------------------------------------------------------------------

function start() {
  const job = state.mode === "ordenar" ? arrange : compress;
  elements.file.addEventListener("change", () => busy(openFile));
  elements.run.addEventListener("click", () => keepingFocus(elements.run, () => busy(job)));
  settleControls();
}

start();

export { arrange, busy, compress, download, editorButton, formatSize, message, render, showPages };
