// The PDF compressor: every page drawn as a JPEG at a preset's resolution
// and quality into a new document that keeps the source's bookmarks and page
// labels, and a report on its size against a limit.

import { carryStructure } from "../../comun/document-assembly.js";
import { destinationViewOnImage } from "../../comun/destination-views.js";
import { loadPdf } from "../../comun/pdf-loading.js";
import { download, elements, message, render, state } from "./editor-core.js";
import { formatSize, limitOf, presetOf, rasterScale, sizeReport } from "./editor-rules.js";

const TEXT = {
  originalSize: (size) => `Peso original: ${size}`,
  compressing: (number, count) => `Comprimiendo página ${number} de ${count}…`,
  encodeFailed: "No se pudo codificar la imagen de la página.",
};

const { PDFDocument } = window.PDFLib;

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

const compressor = {
  opened(chosen) {
    message(TEXT.originalSize(formatSize(chosen.size)));
  },
  job: compress,
};

export { compress, compressor, formatSize };
