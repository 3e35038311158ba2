// The one way a finished file leaves a page: saved as a download, shared
// through the host onto the clipboard, or printed one page per sheet.

import { openDocument } from "./comun/pdf-engine.js";
import {
  base64OfBytes,
  canvasSide,
  chunkRanges,
  hostFailure,
  printScale,
  saveReportText,
  savedFileLedger,
  transferOptions,
} from "./comun/transfer-rules.js";

const LINK_LIFETIME_MS = 60000;
const PRINT_PAGE_LIMIT = 60;
const PRINT_CLEANUP_MS = 180000;
const PRINT_CONTAINER_ID = "print-pages";
// Raised by the Linux host after it has stored a download itself.
const HOST_DOWNLOAD_EVENT = "folvento-descarga";

const TEXT = {
  busy: "Hay otro archivo preparándose.",
  noClipboard: "Portapapeles no disponible.",
  printOpen: "Ya hay una impresión preparada.",
  printTooLong: "Para imprimir más de 60 páginas, divide antes el PDF.",
  printStyle: "No se pudo cargar el diseño de impresión.",
};

const PRINT_STYLE_URL = new URL("print.css", import.meta.url).href;

let busy = false;
const awaitedSaves = savedFileLedger(LINK_LIFETIME_MS);

function save(blob, name, statusLine) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  awaitedSaves.add(name, Date.now(), statusLine instanceof Element ? statusLine : true);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), LINK_LIFETIME_MS);
}

async function callHost(name, ...args) {
  try {
    return await window[name](...args);
  } catch (reason) {
    throw hostFailure(reason);
  }
}

async function cancelShare() {
  try {
    await callHost("kwaShareCancel");
  } catch {
    // The failure that led here is the one worth reporting; the host also
    // drops the unfinished copy at the next begin and at the end of its run.
  }
}

async function clipboard(blob, name) {
  if (typeof window.kwaShareBegin !== "function") throw new Error(TEXT.noClipboard);
  // A refused begin leaves no open copy on the host, so there is nothing to cancel.
  await callHost("kwaShareBegin", name);
  try {
    for (const [start, end] of chunkRanges(blob.size)) {
      // One piece in memory at a time, read only after the host took the last.
      const bytes = new Uint8Array(await blob.slice(start, end).arrayBuffer());
      await callHost("kwaShareChunk", base64OfBytes(bytes));
    }
    await callHost("kwaShareCommit");
  } catch (error) {
    await cancelShare();
    throw error;
  }
}

async function drawPrintPage(doc, number) {
  const page = await doc.getPage(number);
  const natural = page.getViewport({ scale: 1 });
  const viewport = page.getViewport({ scale: printScale(natural.width, natural.height) });
  const canvas = document.createElement("canvas");
  canvas.width = canvasSide(viewport.width);
  canvas.height = canvasSide(viewport.height);
  const canvasContext = canvas.getContext("2d", { alpha: false });
  await page.render({ canvasContext, viewport }).promise;
  page.cleanup();
  return canvas;
}

function loadStyleSheet(link) {
  return new Promise((resolve, reject) => {
    link.addEventListener("load", resolve, { once: true });
    link.addEventListener("error", () => reject(new Error(TEXT.printStyle)), { once: true });
    document.head.append(link);
  });
}

async function print(blob) {
  if (document.getElementById(PRINT_CONTAINER_ID)) throw new Error(TEXT.printOpen);
  const loadingTask = openDocument({ data: new Uint8Array(await blob.arrayBuffer()) });
  const container = document.createElement("div");
  container.id = PRINT_CONTAINER_ID;
  const sheet = document.createElement("link");
  sheet.rel = "stylesheet";
  sheet.href = PRINT_STYLE_URL;

  let timer = null;
  let cleaned = false;
  const cleanUp = () => {
    if (cleaned) return;
    cleaned = true;
    clearTimeout(timer);
    window.removeEventListener("afterprint", cleanUp);
    container.remove();
    sheet.remove();
    // Up to 60 page pictures: their pixels go now, not at some later collection.
    for (const canvas of container.children) {
      canvas.width = 0;
      canvas.height = 0;
    }
  };

  try {
    const doc = await loadingTask.promise;
    if (doc.numPages > PRINT_PAGE_LIMIT) throw new Error(TEXT.printTooLong);
    for (let number = 1; number <= doc.numPages; number += 1) container.append(await drawPrintPage(doc, number));
    await loadStyleSheet(sheet);
    document.body.append(container);
    window.addEventListener("afterprint", cleanUp);
    timer = setTimeout(cleanUp, PRINT_CLEANUP_MS);
    window.print();
  } catch (error) {
    cleanUp();
    throw error;
  } finally {
    try {
      await loadingTask.destroy();
    } catch {
      // The pictures are drawn already; a worker that fails to stop changes nothing.
    }
  }
}

// Resolves once the file has been handed over (a save: once the download has
// started); rejects with an error whose message is fit to show. A page with
// more than one status line names the one for the host's save report
// (`statusLine`, an element).
async function transfer(blob, options) {
  if (busy) throw new Error(TEXT.busy);
  const { name, action } = transferOptions(options);
  busy = true;
  try {
    if (action === "share") await clipboard(blob, name);
    else if (action === "print") await print(blob);
    else save(blob, name, options?.statusLine);
  } finally {
    busy = false;
  }
}

// The Linux host stores downloads itself and reports where each one went;
// only reports on files saved through this module reach a status line.
function showSaveReport(event) {
  const text = saveReportText(event.detail);
  if (text === null) return;
  const note = awaitedSaves.take(event.detail.name, Date.now());
  if (note === false) return;
  const line =
    note instanceof Element ? note : document.getElementById("status") ?? document.querySelector('[role="status"]');
  if (line) line.textContent = text;
}

window.addEventListener(HOST_DOWNLOAD_EVENT, showSaveReport);

export { transfer };
