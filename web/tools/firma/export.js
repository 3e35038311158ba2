// Writes the placed elements into a new copy of the opened PDF, over the
// unchanged page content, where and how they showed on screen. pdf-lib comes
// in from the caller (the page's global, or the package in Node).

import { loadPdf } from "../../comun/pdf-loading.js";
import { markKind, pdfPlacement } from "./geometry.js";

// The colours the page draws on screen: "#18233a" and "rgba(255,212,55,.39)".
const TEXT_RGB = [0.094, 0.137, 0.227];
const HIGHLIGHT_RGB = [1, 0.83, 0.22];
const HIGHLIGHT_OPACITY = 0.39;

function drawMark(page, mark, { pdf, font, pdfLib }) {
  const { degrees, rgb } = pdfLib;
  const kind = markKind(mark);
  // Boxes hang from their bottom-left corner as displayed; text from the start of its baseline.
  const anchorY = kind === "text" ? mark.y : mark.y + mark.height;
  const { x, y, angle, unit } = pdfPlacement(mark.viewport, mark.x, anchorY);
  const rotate = degrees(angle);
  if (kind === "highlight") {
    page.drawRectangle({
      x,
      y,
      rotate,
      width: mark.width * unit,
      height: mark.height * unit,
      color: rgb(...HIGHLIGHT_RGB),
      opacity: HIGHLIGHT_OPACITY,
      borderWidth: 0,
    });
    return null;
  }
  if (kind === "signature") {
    // Each element its own image: a record never shares its canvas's later state.
    return pdf.embedPng(mark.image.toDataURL("image/png")).then((image) => {
      page.drawImage(image, { x, y, rotate, width: mark.width * unit, height: mark.height * unit });
    });
  }
  page.drawText(mark.text, { x, y, rotate, font, size: mark.size * unit, color: rgb(...TEXT_RGB) });
  return null;
}

// `marks`: page number (1-based) → that page's elements, later ones on top.
// Resolves to the new PDF's bytes; any failure (an encrypted source, a
// character Helvetica cannot encode) rejects the whole call.
async function exportPDF(source, marks, pdfLib) {
  const { StandardFonts } = pdfLib;
  const pdf = await loadPdf(source, { library: pdfLib });
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const tools = { pdf, font, pdfLib };
  for (const [number, list] of marks) {
    const page = pdf.getPage(number - 1);
    for (const mark of list) await drawMark(page, mark, tools);
  }
  return pdf.save();
}

export { exportPDF };
