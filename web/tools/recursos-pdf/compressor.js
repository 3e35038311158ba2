// The PDF compressor, in two ways. "Conservar texto" keeps every page as PDF
// objects (text, fonts, links, bookmarks, forms) and only brings images drawn
// above the preset's resolution down to it, as JPEGs; unused objects go and
// plain streams are deflated. "Convertir páginas en imágenes" draws every
// page as one JPEG into a new document that keeps the bookmarks and labels.
// Both stop once the copy cannot come out smaller, and can be cancelled.

import { carryStructure } from "../../comun/document-assembly.js";
import { destinationViewOnImage } from "../../comun/destination-views.js";
import { loadPdf } from "../../comun/pdf-loading.js";
import { download, elements, message, render, state } from "./editor-core.js";
import { adviceFor, formatSize, limitOf, presetOf, rasterScale, sizeReport } from "./editor-rules.js";
import { imagePlacements } from "./image-placements.js";
import { imageKind, jpegImageStream, rgbaPixels, shrunkSize } from "./image-shrinking.js";
import { deflatePlainStreams, dropUnreachable } from "./pdf-tidying.js";

const TEXT = {
  originalSize: (size) => `Peso original: ${size}`,
  compressing: (number, count) => `Comprimiendo página ${number} de ${count}…`,
  images: (number, count) => `Reduciendo imágenes: ${number} de ${count}…`,
  writing: "Escribiendo la copia…",
  cancelled: "Compresión cancelada.",
  encodeFailed: "No se pudo codificar la imagen de la página.",
};

const { PDFDocument, decodePDFRawStream } = window.PDFLib;

// Stops a job between steps once the copy is known not to come out smaller.
class NotSmaller extends Error {}

function jpegOf(canvas, quality) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(TEXT.encodeFailed))), "image/jpeg", quality);
  });
}

async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// A stream's decoded bytes, or null for filters pdf-lib cannot undo.
function decodeStream(stream) {
  try {
    return decodePDFRawStream(stream).decode();
  } catch {
    return null;
  }
}

// The page has text a reader could select.
async function hasText(page) {
  try {
    return (await page.getTextContent()).items.some((item) => item.str?.trim());
  } catch {
    return false;
  }
}

let jobControl = null;

async function compress() {
  // Read now: a later change of the selects does not reach this job.
  const presetName = elements.quality.value;
  const preset = presetOf(presetName);
  const method = elements.method?.value === "imagenes" ? "imagenes" : "texto";
  const { file } = state;
  jobControl = new AbortController();
  const { signal } = jobControl;
  elements.cancel.hidden = false;
  elements.cancel.disabled = false;
  let outcome;
  try {
    outcome = method === "texto" ? await keepingText(preset, signal) : await asPictures(preset, signal, file.size);
  } catch (error) {
    if (signal.aborted) {
      message(TEXT.cancelled);
      return;
    }
    if (!(error instanceof NotSmaller)) throw error;
    outcome = { data: null, hasText: error.hasText };
  } finally {
    elements.cancel.hidden = true;
    jobControl = null;
  }
  const { data } = outcome;
  const advice = adviceFor({ method, preset: presetName, hasText: outcome.hasText, images: outcome.images });
  // The limit as chosen now, when the copy is ready.
  const size = data ? data.length : file.size;
  const report = sizeReport(file.size, size, limitOf(elements.limit.value), { advice, textLost: method === "imagenes" && outcome.hasText });
  if (!report.offered) {
    message(report.text);
    return;
  }
  await download(data, "comprimido", report.text);
}

// "Conservar texto": the source's own objects, its large images made smaller.
async function keepingText({ resolution, quality }, signal) {
  const pdf = await loadPdf(state.bytes);
  signal.throwIfAborted();
  const placements = [...imagePlacements(pdf, { decodeStream })];
  const canvas = document.createElement("canvas");
  try {
    for (const [at, [ref, placement]] of placements.entries()) {
      signal.throwIfAborted();
      message(TEXT.images(at + 1, placements.length));
      const stream = pdf.context.lookup(ref);
      const kind = imageKind(stream, pdf.context);
      const size = shrunkSize(kind, placement, resolution);
      if (!size) continue;
      const jpeg = await shrunkJpeg(stream, kind, size, canvas, quality);
      // A new encoding that is not smaller leaves the old bytes.
      if (jpeg && jpeg.length < stream.contents.length) pdf.context.assign(ref, jpegImageStream(stream, jpeg, size, pdf.context));
    }
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
  message(TEXT.writing);
  dropUnreachable(pdf);
  await deflatePlainStreams(pdf, deflate, { signal });
  signal.throwIfAborted();
  const data = await pdf.save({ useObjectStreams: true });
  return { data, hasText: true, images: placements.length };
}

// The image drawn at `size` and written as a JPEG, or null when it cannot
// be decoded here.
async function shrunkJpeg(stream, kind, size, canvas, quality) {
  let bitmap;
  try {
    if (kind.encoding === "jpeg") {
      bitmap = await createImageBitmap(new Blob([stream.contents], { type: "image/jpeg" }));
    } else {
      const samples = stream.dict.has(window.PDFLib.PDFName.of("Filter")) ? decodeStream(stream) : stream.contents;
      const pixels = samples && rgbaPixels(samples, kind);
      if (!pixels) return null;
      bitmap = await createImageBitmap(new ImageData(pixels, kind.width, kind.height));
    }
  } catch {
    return null;
  }
  try {
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    context.imageSmoothingQuality = "high";
    context.drawImage(bitmap, 0, 0, size.width, size.height);
  } finally {
    bitmap.close();
  }
  return new Uint8Array(await (await jpegOf(canvas, quality)).arrayBuffer());
}

// "Convertir páginas en imágenes": each page one JPEG on a new page.
async function asPictures({ resolution, quality }, signal, sourceSize) {
  const { rendered } = state;
  const output = await PDFDocument.create();
  const canvas = document.createElement("canvas");
  // Where each source page's points land on its picture, for the bookmarks.
  const viewports = [];
  const outputPages = [];
  let pictured = 0;
  let withText = false;
  try {
    for (let number = 1; number <= rendered.numPages; number += 1) {
      signal.throwIfAborted();
      message(TEXT.compressing(number, rendered.numPages));
      const page = await rendered.getPage(number);
      try {
        const viewport = page.getViewport({ scale: 1 });
        const { width, height } = viewport;
        viewports.push(viewport);
        if (!withText) withText = await hasText(page);
        await render(page, canvas, rasterScale(width, height, resolution));
        const jpeg = new Uint8Array(await (await jpegOf(canvas, quality)).arrayBuffer());
        pictured += jpeg.length;
        if (pictured >= sourceSize) throw Object.assign(new NotSmaller(), { hasText: withText });
        const image = await output.embedJpg(jpeg);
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
  return { data: await output.save(), hasText: withText };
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

function cancel() {
  jobControl?.abort();
  elements.cancel.disabled = true;
}

const compressor = {
  opened(chosen) {
    message(TEXT.originalSize(formatSize(chosen.size)));
  },
  job: compress,
};

elements.cancel?.addEventListener("click", cancel);

export { compress, compressor, formatSize };
