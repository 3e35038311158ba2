// "PDF a imágenes": a PDF opened with a preview of one page at a time, and
// the pages named in a list drawn as JPG or PNG at the resolution chosen, one
// image on its own or several in one ZIP. One job at a time: while a page is
// drawn or the images are made, the picker, the page turners and the button
// are off; an export can be cancelled.
//
// An export draws the next pages while the last ones are encoded (in
// workers where the engine can), and each encoded image goes straight into
// the archive: the pages' pixels never pile up. In the window the archive
// goes to the download folder as it is made; in a plain browser its bytes are
// held once, by the browser's blob storage.

import { keepingFocus } from "../../comun/keep-focus.js";
import { openingFailureKind } from "../../comun/opening-failures.js";
import { exportScale } from "./image-export-rules.js";
import { startEncoder } from "./page-encoder.js";
import { fileBase, imageFileName, selectedPages } from "./pdf-utils.js";
import { download, releaseCanvas, streamedDownload, withWorkCanvas } from "./side-helpers.js";
import { zipBlobWriter, zipStreamWriter } from "./zip-writer.js";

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
  reduced: " Las páginas muy grandes se guardaron con menos resolución.",
  cancelled: "Conversión cancelada.",
};

const PREVIEW_LONG_SIDE = 720;
const IMAGE_FALLBACK = "Paginas";

// The engine loads with the first PDF, not with the page.
let engine = null;
let task = null;
let pdf = null;
let page = 1;
let previewing = false;
// The export under way (its AbortController), or null: leaving then loses it.
let job = null;
// Both set once by connectPdfToImages.
let ui = null;
let teardownSignal = null;

function pdfControls() {
  const count = pdf ? pdf.numPages : 0;
  ui.pdfFile.disabled = previewing;
  ui.prev.disabled = previewing || page <= 1;
  ui.next.disabled = previewing || !pdf || page >= count;
  ui.saveImages.disabled = previewing || !pdf;
  ui.cancelImages.hidden = job === null;
}

// Draws page `number` on `canvas` on white, with the page's own rotation, at
// the size `sizing(page)` gives (drawPage's longSide or scale). Resolves null
// when the drawing was cancelled: by `signal`, or the page being torn down.
async function renderPage(number, canvas, sizing, signal = teardownSignal) {
  const shown = await pdf.getPage(number);
  try {
    return await engine.drawPage(shown, canvas, { ...sizing(shown), signal });
  } finally {
    shown.cleanup();
  }
}

// Draws the current page into the preview; the caller holds `previewing`.
async function drawPreview() {
  ui.pageCount.textContent = TEXT.pageOf(page, pdf.numPages);
  try {
    if ((await renderPage(page, ui.preview, () => ({ longSide: PREVIEW_LONG_SIDE }))) === null) return;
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

// The ZIP `name` as it is made: `add` and `finish` (both awaited), then
// `save()`, or `cancel()` to let it go.
async function openArchive(name) {
  const stream = await streamedDownload(name, ui.pdfStatus);
  if (stream) {
    const writer = zipStreamWriter(stream.write);
    return { ...writer, save: stream.commit, cancel: stream.cancel };
  }
  const writer = zipBlobWriter();
  return { add: writer.add, finish: writer.finish, save: () => download(writer.blob(), name, ui.pdfStatus), cancel() {} };
}

// Draws the pages named in the list on `canvas` in turn and hands over their
// images, or one ZIP of them. Once `stop` aborts, nothing more is drawn,
// encoded or handed over.
async function exportPages(canvas, stop) {
  const numbers = selectedPages(ui.pages.value, pdf.numPages);
  const format = ui.format.value === "png" ? "png" : "jpg";
  const type = format === "jpg" ? "image/jpeg" : "image/png";
  const base = fileBase(ui.imageName.value, IMAGE_FALLBACK);
  const resolution = ui.resolution.value;
  const archive = numbers.length > 1 ? await openArchive(`${base}_${format}.zip`) : null;
  let reduced = false;
  const sizing = (shown) => {
    const natural = shown.getViewport({ scale: 1 });
    const size = exportScale(natural.width, natural.height, resolution);
    reduced ||= size.reduced;
    return { scale: size.scale };
  };
  let saved = false;
  let encoder = null;
  const closeEncoder = () => encoder?.close();
  stop.addEventListener("abort", closeEncoder);
  try {
    encoder = await startEncoder(type);
    const keep = async ({ name, encoded }) => {
      const { bytes, crc } = await encoded;
      if (stop.aborted) return;
      if (archive) await archive.add(name, bytes, crc);
      else await download(new Blob([bytes], { type }), name, ui.pdfStatus);
    };
    // Pages drawn and still encoding, in page order; no more of them than
    // the encoder works on at once.
    const inFlight = [];
    for (const [index, number] of numbers.entries()) {
      ui.pdfStatus.textContent = TEXT.converting(index + 1, numbers.length);
      if ((await renderPage(number, canvas, sizing, stop)) === null) return;
      const { encoded } = await encoder.encode(canvas);
      inFlight.push({ name: imageFileName(base, number, format), encoded });
      if (inFlight.length >= encoder.parallel) await keep(inFlight.shift());
    }
    releaseCanvas(canvas);
    while (inFlight.length > 0 && !stop.aborted) await keep(inFlight.shift());
    if (stop.aborted) return;
    if (archive) await archive.finish();
    if (stop.aborted) return;
    // Before the save: the host's report on it, which may come at once, has the last word.
    ui.pdfStatus.textContent = (archive ? TEXT.zipReady(numbers.length) : TEXT.imageReady) + (reduced ? TEXT.reduced : "");
    if (archive) await archive.save();
    saved = true;
  } finally {
    stop.removeEventListener("abort", closeEncoder);
    encoder?.close();
    if (archive && !saved) await archive.cancel();
  }
}

async function saveImages() {
  if (previewing || !pdf) return;
  const controller = new AbortController();
  const { signal } = controller;
  const tornDown = () => controller.abort();
  teardownSignal.addEventListener("abort", tornDown);
  job = controller;
  previewing = true;
  pdfControls();
  await withWorkCanvas(ui.pdfStatus, async (canvas) => {
    try {
      await exportPages(canvas, signal);
    } catch (error) {
      // What stopped because the job was stopped is no failure.
      if (!signal.aborted) throw error;
    }
    if (signal.aborted) ui.pdfStatus.textContent = TEXT.cancelled;
  });
  teardownSignal.removeEventListener("abort", tornDown);
  job = null;
  previewing = false;
  pdfControls();
}

// Stops the export under way; its pictures and the archive so far are let go.
function cancelImages() {
  job?.abort();
}

// `elements`: the picker (`pdfFile`), the options shown once a PDF is open
// (`pdfOptions`), the page turners (`prev`, `next`) and their count
// (`pageCount`), the `format` and `resolution` menus, the `preview` canvas,
// the page list (`pages`), the name field (`imageName`), the buttons
// (`saveImages`, `cancelImages`) and the status line (`pdfStatus`). The listeners go, and a drawing under way stops,
// when `signal` aborts. Gives `wouldLoseWork()`: whether images are being
// made (an open PDF is the user's own file, nothing to lose).
function connectPdfToImages(elements, signal) {
  ui = elements;
  teardownSignal = signal;
  ui.pdfFile.addEventListener("change", openPdf, { signal });
  ui.prev.addEventListener("click", () => keepingFocus(ui.prev, () => turnPage(-1), ui.next), { signal });
  ui.next.addEventListener("click", () => keepingFocus(ui.next, () => turnPage(1), ui.prev), { signal });
  ui.saveImages.addEventListener("click", () => keepingFocus(ui.saveImages, saveImages), { signal });
  ui.cancelImages.addEventListener("click", cancelImages, { signal });
  pdfControls();
  return { wouldLoseWork: () => job !== null };
}

export { connectPdfToImages };
