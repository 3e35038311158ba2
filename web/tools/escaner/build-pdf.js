// The sheets as one PDF: each straightened and enhanced sheet as a JPEG on an
// A4 page of its own, through pdf-lib (the page's global `PDFLib`).

import { placement } from "./scan-rules.js";
import { result } from "./sheet.js";

const PAGE_QUALITY = 0.89;

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

// Calls `onPage(index, count)` before each sheet; resolves with the PDF.
async function buildPdf(sheets, onPage) {
  const pdf = await PDFLib.PDFDocument.create();
  for (const [index, sheet] of sheets.entries()) {
    onPage(index, sheets.length);
    // Lets the status line paint; the pixel work of a sheet runs in one piece.
    await nextTurn();
    const image = result(sheet);
    const embedded = await pdf.embedJpg(image.toDataURL("image/jpeg", PAGE_QUALITY));
    const { page, ...box } = placement(image.width, image.height);
    pdf.addPage(page).drawImage(embedded, box);
  }
  const bytes = await pdf.save();
  return new Blob([bytes], { type: "application/pdf" });
}

export { buildPdf };
