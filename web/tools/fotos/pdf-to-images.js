// "PDF a imágenes": a PDF opened with a preview of one page at a time, and
// the pages named in a list drawn as JPG or PNG, one image on its own or
// several in one ZIP. One job at a time: while a page is drawn or the images
// are made, the picker, the page turners and the button are off.

import { keepingFocus } from "../../comun/keep-focus.js";
import { openingFailureKind } from "../../comun/opening-failures.js";
import { fileBase, imageFileName, selectedPages } from "./pdf-utils.js";
import { canvasBlob, download, library, releaseCanvas, withWorkCanvas } from "./side-helpers.js";
import { zipBlob } from "./zip-blob.js";

const TEXT = {
  opening: "Abriendo el PDF…",
  password: "Este PDF tiene contraseña. Abre una copia desbloqueada.",
  // The engine's own words are English: the page says what the person can do.
  openFailed: "No se pudo abrir el PDF. Comprueba que es un PDF sin daños.",
  pageFailed: "No se pudo mostrar la página. Prueba con otra página o con otro PDF.",
  pageOf: (page, count) => `${page} de ${count}`,
  converting: (index, count) => `Convirtiendo ${index} de ${count}…`,
  imageReady: "Imagen preparada.",
  zipReady: (count) => `ZIP preparado con ${count} imágenes.`,
};

const EXPORT_LONG_SIDE = 2000;
const PREVIEW_LONG_SIDE = 720;
const IMAGE_FALLBACK = "Paginas";

// The engine loads with the first PDF, not with the page.
let engine = null;
let task = null;
let pdf = null;
let page = 1;
let previewing = false;
// While images are made: leaving then loses them.
let exporting = false;
// Both set once by connectPdfToImages.
let ui = null;
let teardownSignal = null;

function pdfControls() {
  const count = pdf ? pdf.numPages : 0;
  ui.pdfFile.disabled = previewing;
  ui.prev.disabled = previewing || page <= 1;
  ui.next.disabled = previewing || !pdf || page >= count;
  ui.saveImages.disabled = previewing || !pdf;
}

// Draws page `number` on `canvas` on white, with the page's own rotation, so
// that its longer side measures `longSide` pixels. Resolves null when the
// drawing was cancelled: the page is being torn down.
async function renderPage(number, canvas, longSide) {
  const shown = await pdf.getPage(number);
  try {
    return await engine.drawPage(shown, canvas, { longSide, signal: teardownSignal });
  } finally {
    shown.cleanup();
  }
}

// Draws the current page into the preview; the caller holds `previewing`.
async function drawPreview() {
  ui.pageCount.textContent = TEXT.pageOf(page, pdf.numPages);
  try {
    if ((await renderPage(page, ui.preview, PREVIEW_LONG_SIDE)) === null) return;
    ui.pdfStatus.textContent = "";
  } catch (error) {
    ui.pdfStatus.textContent = TEXT.pageFailed;
  }
}

async function previewPage() {
  previewing = true;
  pdfControls();
  try {
    await drawPreview();
  } finally {
    previewing = false;
    pdfControls();
  }
}

async function turnPage(step) {
  if (previewing || !pdf) return;
  const target = page + step;
  if (target < 1 || target > pdf.numPages) return;
  page = target;
  await previewPage();
}

async function closeDocument() {
  const previous = task;
  task = null;
  pdf = null;
  if (!previous) return;
  try {
    await previous.destroy();
  } catch {
    // The old document is forgotten either way; its worker failing to stop
    // does not stand in the way of the new one.
  }
}

async function openPdf() {
  const file = ui.pdfFile.files[0];
  ui.pdfFile.value = "";
  if (!file || previewing) return;
  previewing = true;
  pdfControls();
  ui.pdfOptions.hidden = true;
  ui.pdfStatus.textContent = TEXT.opening;
  try {
    await closeDocument();
    engine = await import("../../comun/pdf-engine.js");
    task = engine.openDocument({ data: new Uint8Array(await file.arrayBuffer()) });
    pdf = await task.promise;
    page = 1;
    ui.pages.value = "";
    ui.imageName.value = fileBase(file.name, IMAGE_FALLBACK);
    ui.pdfOptions.hidden = false;
    ui.pdfStatus.textContent = "";
    await drawPreview();
  } catch (error) {
    await closeDocument();
    ui.pdfStatus.textContent = openingFailureKind(error) === "password" ? TEXT.password : TEXT.openFailed;
  } finally {
    previewing = false;
    pdfControls();
  }
}

// Draws the pages named in the list on `canvas` in turn and hands over their
// images, or one ZIP of them.
async function exportPages(canvas) {
  const numbers = selectedPages(ui.pages.value, pdf.numPages);
  const format = ui.format.value === "png" ? "png" : "jpg";
  const type = format === "jpg" ? "image/jpeg" : "image/png";
  const base = fileBase(ui.imageName.value, IMAGE_FALLBACK);
  const archive = numbers.length > 1 ? new (await library("JSZip"))() : null;
  for (const [index, number] of numbers.entries()) {
    ui.pdfStatus.textContent = TEXT.converting(index + 1, numbers.length);
    // Torn down meanwhile: nothing is left to save into.
    if ((await renderPage(number, canvas, EXPORT_LONG_SIDE)) === null) return;
    const image = await canvasBlob(canvas, type);
    const name = imageFileName(base, number, format);
    if (archive) archive.file(name, image);
    else await download(image, name, ui.pdfStatus);
  }
  releaseCanvas(canvas);
  if (archive) {
    const zip = await zipBlob(archive);
    await download(zip, `${base}_${format}.zip`, ui.pdfStatus);
  }
  ui.pdfStatus.textContent = archive ? TEXT.zipReady(numbers.length) : TEXT.imageReady;
}

async function saveImages() {
  if (previewing || !pdf) return;
  previewing = true;
  exporting = true;
  pdfControls();
  await withWorkCanvas(ui.pdfStatus, exportPages);
  previewing = false;
  exporting = false;
  pdfControls();
}

// `elements`: the picker (`pdfFile`), the options shown once a PDF is open
// (`pdfOptions`), the page turners (`prev`, `next`) and their count
// (`pageCount`), the `format` menu, the `preview` canvas, the page list
// (`pages`), the name field (`imageName`), the button (`saveImages`) and the
// status line (`pdfStatus`). The listeners go, and a drawing under way stops,
// when `signal` aborts. Gives `wouldLoseWork()`: whether images are being
// made (an open PDF is the user's own file, nothing to lose).
function connectPdfToImages(elements, signal) {
  ui = elements;
  teardownSignal = signal;
  ui.pdfFile.addEventListener("change", openPdf, { signal });
  ui.prev.addEventListener("click", () => keepingFocus(ui.prev, () => turnPage(-1), ui.next), { signal });
  ui.next.addEventListener("click", () => keepingFocus(ui.next, () => turnPage(1), ui.prev), { signal });
  ui.saveImages.addEventListener("click", () => keepingFocus(ui.saveImages, saveImages), { signal });
  pdfControls();
  return { wouldLoseWork: () => exporting };
}

export { connectPdfToImages };
