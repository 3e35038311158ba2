// The sheets as one PDF: each straightened and enhanced sheet as a JPEG on an
// A4 page of its own, through pdf-lib (the page's global `PDFLib`); with
// `searchable`, each sheet's words are recognised and written invisibly over it.

import { writeSearchableText } from "../../comun/searchable-pictures.js";
import { placement } from "./scan-rules.js";
import { result } from "./sheet.js";

const TEXT = {
  recognizing: (number, count) => `Reconociendo texto: hoja ${number} de ${count}…`,
};

// A copy of the sheet's picture for the engine: the sheet keeps its own.
function pictureCopy(image) {
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext("2d").drawImage(image, 0, 0);
  return canvas;
}

const PAGE_QUALITY = 0.89;

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

// Calls `onPage(index, count)` before each sheet, and `onProgress(text)`
// while the text is recognised; resolves with the PDF.
async function buildPdf(sheets, onPage, { searchable = false, onProgress = () => {}, signal } = {}) {
  const pdf = await PDFLib.PDFDocument.create();
  const placed = [];
  for (const [index, sheet] of sheets.entries()) {
    onPage(index, sheets.length);
    // Lets the status line paint; the pixel work of a sheet runs in one piece.
    await nextTurn();
    const image = result(sheet);
    const embedded = await pdf.embedJpg(image.toDataURL("image/jpeg", PAGE_QUALITY));
    const { page, ...box } = placement(image.width, image.height);
    placed.push({ page: pdf.addPage(page), box });
    placed.at(-1).page.drawImage(embedded, box);
  }
  if (searchable) {
    await writeSearchableText(pdf, sheets.length, {
      signal,
      picture: (index) => pictureCopy(result(sheets[index])),
      placeOf: (index) => placed[index],
      report: (index, count) => onProgress(TEXT.recognizing(index + 1, count)),
    });
  }
  const bytes = await pdf.save();
  return new Blob([bytes], { type: "application/pdf" });
}

export { buildPdf };
