// What both sides of the page share: loading a bundled library on first use,
// a job on a work canvas of its own, encoding that canvas, wording a failure,
// and handing a file over.

import { library as classicLibrary } from "../../comun/classic-libraries.js";
import { streamedSave, transfer } from "../../device.js";
import { JPEG_QUALITY } from "./pdf-utils.js";

const TEXT = {
  noLibrary: "No se pudo cargar el conversor. Recarga la página.",
  noImage: "No se pudo crear la imagen.",
};

const messageOf = (error) => (error instanceof Error ? error.message : String(error ?? ""));

// The global `name` (PDFLib, JSZip), loaded the first time; a failed load is
// tried again at the next press.
async function library(name) {
  try {
    return await classicLibrary(name);
  } catch {
    throw new Error(TEXT.noLibrary);
  }
}

function canvasBlob(canvas, type) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(TEXT.noImage))), type, JPEG_QUALITY);
  });
}

// A work canvas's pixels go as soon as its job ends, not at some later collection.
function releaseCanvas(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

// Runs `work(canvas)` on a new canvas; a failure's message goes on
// `statusLine`, where the side reports its jobs. The pixels go when the job
// ends, or earlier where `work` releases the canvas itself.
async function withWorkCanvas(statusLine, work) {
  const canvas = document.createElement("canvas");
  try {
    await work(canvas);
  } catch (error) {
    statusLine.textContent = messageOf(error);
  } finally {
    releaseCanvas(canvas);
  }
}

// A file leaves the page through the shared hand-over; the host's report on
// where it went belongs on the status line of the side that made it.
function download(blob, name, statusLine) {
  return transfer(blob, { name, statusLine });
}

// The same, for a file written as it is made (see streamedSave); null without the host.
function streamedDownload(name, statusLine) {
  return streamedSave({ name, statusLine });
}

export { canvasBlob, download, library, messageOf, releaseCanvas, streamedDownload, withWorkCanvas };
