// Photos and PDF: photos, ordered and turned, onto A4 portrait pages; and
// chosen pages of a PDF drawn as JPG or PNG, one image on its own or several
// in one ZIP. The two sides work independently, each one job at a time; this
// module finds their elements, hands each side its group, switches panels
// and asks before the page is left while either side would lose work.

import { connectPdfToImages } from "./pdf-to-images.js";
import { connectPhotosToPdf } from "./photos-to-pdf.js";

function findControls() {
  const byId = (id) => document.getElementById(id);
  const group = (...ids) => Object.fromEntries(ids.map((id) => [id, byId(id)]));
  return {
    panels: group("toPdf", "toPhotos", "photoPanel", "pdfPanel"),
    photos: group("photos", "photoList", "pdfName", "searchable", "savePdf", "photoStatus"),
    pdf: group(
      "pdfFile",
      "pdfOptions",
      "prev",
      "pageCount",
      "next",
      "format",
      "resolution",
      "preview",
      "pages",
      "imageName",
      "saveImages",
      "cancelImages",
      "pdfStatus",
    ),
  };
}

function showPanel(panels, photoSide) {
  panels.toPdf.setAttribute("aria-pressed", String(photoSide));
  panels.toPhotos.setAttribute("aria-pressed", String(!photoSide));
  panels.photoPanel.hidden = !photoSide;
  panels.pdfPanel.hidden = photoSide;
}

// A page kept for going back keeps its listeners; any other is gone for good.
function leave(event) {
  if (!event.persisted) teardown.abort();
}

// Asks first when leaving would lose a job under way or work not yet saved.
function askBeforeLeaving(event) {
  if (!sides.some((side) => side.wouldLoseWork())) return;
  event.preventDefault();
  // Older engines ask only when a value is set.
  event.returnValue = "";
}

const ui = findControls();
const teardown = new AbortController();
const { signal } = teardown;
ui.panels.toPdf.addEventListener("click", () => showPanel(ui.panels, true), { signal });
ui.panels.toPhotos.addEventListener("click", () => showPanel(ui.panels, false), { signal });
window.addEventListener("pagehide", leave, { signal });
window.addEventListener("beforeunload", askBeforeLeaving, { signal });
const sides = [connectPhotosToPdf(ui.photos, signal), connectPdfToImages(ui.pdf, signal)];
