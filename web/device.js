// The one way a finished file leaves a page: saved as a download, shared
// through the host onto the clipboard, or printed one page per sheet; or,
// where the host offers it, written into the download folder as it is made.

import { HOST_CALLS, HOST_EVENTS, callHost, hostOffers } from "./comun/host-bridge.js";
import { drawPage, openDocument } from "./comun/pdf-engine.js";
import {
  base64OfBytes,
  chunkRanges,
  printScale,
  saveReportText,
  savedFileLedger,
  transferOptions,
} from "./comun/transfer-rules.js";

const LINK_LIFETIME_MS = 60000;
const PRINT_PAGE_LIMIT = 60;
const PRINT_CLEANUP_MS = 180000;
const PRINT_CONTAINER_ID = "print-pages";
// Pieces of a streamed save: few host calls, each far below the host's limit.
const STREAM_PIECE_BYTES = 2 * 1024 * 1024;

const TEXT = {
  busy: "Hay otro archivo preparándose.",
  noClipboard: "Portapapeles no disponible.",
  printOpen: "Ya hay una impresión preparada.",
  printTooLong: "Para imprimir más de 60 páginas, divide antes el PDF.",
  printStyle: "No se pudo cargar el diseño de impresión.",
};

const PRINT_STYLE_URL = new URL("print.css", import.meta.url).href;

let busy = false;
// The host writes one streamed save at a time.
let streaming = false;
const awaitedSaves = savedFileLedger(LINK_LIFETIME_MS);

// Where the host's report on a save goes: a function given the text, a
// status line, or (true) the page's own status line.
function reportTarget(options) {
  if (typeof options?.onReport === "function") return options.onReport;
  return options?.statusLine instanceof Element ? options.statusLine : true;
}

function save(blob, name, report) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  awaitedSaves.add(name, Date.now(), report);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), LINK_LIFETIME_MS);
}

async function cancelShare() {
  try {
    await callHost(HOST_CALLS.shareCancel);
  } catch {
    // The failure that led here is the one worth reporting; the host also
    // drops the unfinished copy at the next begin and at the end of its run.
  }
}

async function clipboard(blob, name) {
  if (!hostOffers(HOST_CALLS.shareBegin)) throw new Error(TEXT.noClipboard);
  // A refused begin leaves no open copy on the host, so there is nothing to cancel.
  await callHost(HOST_CALLS.shareBegin, name);
  try {
    for (const [start, end] of chunkRanges(blob.size)) {
      // One piece in memory at a time, read only after the host took the last.
      const bytes = new Uint8Array(await blob.slice(start, end).arrayBuffer());
      await callHost(HOST_CALLS.shareChunk, base64OfBytes(bytes));
    }
    await callHost(HOST_CALLS.shareCommit);
  } catch (error) {
    await cancelShare();
    throw error;
  }
}

async function drawPrintPage(doc, number) {
  const page = await doc.getPage(number);
  const natural = page.getViewport({ scale: 1 });
  const canvas = document.createElement("canvas");
  await drawPage(page, canvas, { scale: printScale(natural.width, natural.height) });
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

// The one way a page hands a file over. Resolves once the file has been
// handed over (a save: once the download has started); rejects with an error
// whose message is fit to show. The host's report on a save ("Guardado en …")
// goes to the page's status line, to the one named (`statusLine`, an element)
// on a page with several, or to `onReport(text)` where the page words it.
async function transfer(blob, options) {
  if (busy) throw new Error(TEXT.busy);
  const { name, action } = transferOptions(options);
  busy = true;
  try {
    if (action === "share") await clipboard(blob, name);
    else if (action === "print") await print(blob);
    else save(blob, name, reportTarget(options));
  } finally {
    busy = false;
  }
}

// A save whose bytes go to the host as the page makes them, so that no
// browser view holds the whole file: `write(bytes)` (a Uint8Array; resolves
// once the host took what filled a piece), then `commit()`, whose report goes
// where a save's does (see transfer), or `cancel()`, which deletes what was
// written. Null where the host offers no such save.
async function streamedSave(options) {
  if (!hostOffers(HOST_CALLS.saveBegin)) return null;
  if (streaming) throw new Error(TEXT.busy);
  const { name } = transferOptions(options);
  streaming = true;
  try {
    await callHost(HOST_CALLS.saveBegin, name);
  } catch (error) {
    streaming = false;
    throw error;
  }
  let piece = new Uint8Array(STREAM_PIECE_BYTES);
  let filled = 0;
  let open = true;
  const send = (bytes) => callHost(HOST_CALLS.saveChunk, base64OfBytes(bytes));
  const end = () => {
    open = false;
    streaming = false;
    piece = null;
  };
  return {
    async write(bytes) {
      for (let at = 0; at < bytes.length; ) {
        const taken = Math.min(bytes.length - at, STREAM_PIECE_BYTES - filled);
        piece.set(bytes.subarray(at, at + taken), filled);
        filled += taken;
        at += taken;
        if (filled === STREAM_PIECE_BYTES) {
          await send(piece);
          filled = 0;
        }
      }
    },
    async commit() {
      try {
        if (filled > 0) await send(piece.subarray(0, filled));
        // The host's report may come before its answer.
        awaitedSaves.add(name, Date.now(), reportTarget(options));
        await callHost(HOST_CALLS.saveCommit);
      } finally {
        end();
      }
    },
    async cancel() {
      if (!open) return;
      end();
      try {
        await callHost(HOST_CALLS.saveCancel);
      } catch {
        // The host also drops the unfinished file at the next begin and when the window closes.
      }
    },
  };
}

// The Linux host stores downloads itself and reports where each one went;
// only reports on files saved through this module reach a status line.
function showSaveReport(event) {
  const text = saveReportText(event.detail);
  if (text === null) return;
  const note = awaitedSaves.take(event.detail.name, Date.now());
  if (note === false) return;
  if (typeof note === "function") {
    note(text);
    return;
  }
  const line =
    note instanceof Element ? note : document.getElementById("status") ?? document.querySelector('[role="status"]');
  if (line) line.textContent = text;
}

window.addEventListener(HOST_EVENTS.download, showSaveReport);

export { streamedSave, transfer };
