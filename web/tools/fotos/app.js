// Photos and PDF: photos, ordered and turned, onto A4 portrait pages; and
// chosen pages of a PDF drawn as JPG or PNG, one image on its own or several
// in one ZIP. The two sides work independently, each one job at a time.

import { transfer } from "../../device.js";
import { keepingFocus } from "../../comun/keep-focus.js";
import { canvasSide } from "../../comun/transfer-rules.js";
import { fileBase, fit, selectedPages } from "./pdf-utils.js";

const TEXT = {
  photosReady: (count) => `${count} fotos listas.`,
  photosFailed: (count) => ` ${count} no se pudieron abrir.`,
  building: "Creando el PDF…",
  pdfReady: (count) => `PDF preparado. ${count} páginas A4.`,
  opening: "Abriendo el PDF…",
  password: "Este PDF tiene contraseña. Abre una copia desbloqueada.",
  openFailed: (message) => `No se pudo abrir el PDF. ${message}`,
  pageFailed: (message) => `No se pudo mostrar la página. ${message}`,
  pageOf: (page, count) => `${page} de ${count}`,
  converting: (index, count) => `Convirtiendo ${index} de ${count}…`,
  imageReady: "Imagen preparada.",
  zipReady: (count) => `ZIP preparado con ${count} imágenes.`,
  noLibrary: "No se pudo cargar el conversor. Recarga la página.",
  noImage: "No se pudo crear la imagen.",
  up: "Subir",
  down: "Bajar",
  turn: "Girar",
  remove: "Quitar",
};

const A4 = { width: 595.28, height: 841.89 };
const PLACEMENT = { width: 555.28, height: 801.89 };
const PHOTO_LONG_SIDE = 2200;
const EXPORT_LONG_SIDE = 2000;
const PREVIEW_LONG_SIDE = 720;
const QUALITY = 0.92;
const PDF_FALLBACK = "Mis_fotos";
const IMAGE_FALLBACK = "Paginas";

const PDF_LIB_URL = new URL("../../vendor/pdf-lib.min.js", import.meta.url).href;
const JSZIP_URL = new URL("./jszip.min.js", import.meta.url).href;

function findControls() {
  const byId = (id) => document.getElementById(id);
  return {
    toPdf: byId("toPdf"),
    toPhotos: byId("toPhotos"),
    photoPanel: byId("photoPanel"),
    pdfPanel: byId("pdfPanel"),
    photos: byId("photos"),
    photoList: byId("photoList"),
    pdfName: byId("pdfName"),
    savePdf: byId("savePdf"),
    photoStatus: byId("photoStatus"),
    pdfFile: byId("pdfFile"),
    pdfOptions: byId("pdfOptions"),
    prev: byId("prev"),
    pageCount: byId("pageCount"),
    next: byId("next"),
    format: byId("format"),
    preview: byId("preview"),
    pages: byId("pages"),
    imageName: byId("imageName"),
    saveImages: byId("saveImages"),
    pdfStatus: byId("pdfStatus"),
  };
}

const ui = findControls();

// Photo side.
const photos = [];
let busy = false;

// PDF side.
let pdf = null;
let task = null;
let page = 1;
let previewing = false;

const messageOf = (error) => (error instanceof Error ? error.message : String(error ?? ""));

// Loads a classic script that publishes a global; a failed load leaves no
// element behind, so a later press tries again.
function loadScript(url) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = url;
    script.addEventListener("load", () => resolve(), { once: true });
    script.addEventListener(
      "error",
      () => {
        script.remove();
        reject(new Error(TEXT.noLibrary));
      },
      { once: true },
    );
    document.head.append(script);
  });
}

async function library(name, url) {
  if (!window[name]) await loadScript(url);
  if (!window[name]) throw new Error(TEXT.noLibrary);
  return window[name];
}

// A file leaves the page through the shared hand-over; the host's report on
// where it went belongs on the status line of the side that made it.
function download(blob, name, statusLine) {
  return transfer(blob, { name, statusLine });
}

function canvasBlob(canvas, type) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(TEXT.noImage))), type, QUALITY);
  });
}

// A work canvas's pixels go as soon as its job ends, not at some later collection.
function releaseCanvas(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

// ---- Photos to PDF ----

// `onPress` changes the list and gives the position of the photo the user
// acted on, where the focus follows it.
function action(label, disabled, onPress) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = label;
  button.disabled = disabled;
  button.addEventListener("click", () => {
    if (busy) return;
    const position = onPress();
    renderPhotos();
    focusPhoto(position, label);
  });
  return button;
}

// The list was rebuilt under the pressed button: the focus goes to the same
// button of the photo at `position` (the last one after removing the end),
// else to a usable button of it, else to the picker, instead of being lost.
function focusPhoto(position, label) {
  const row = ui.photoList.children[Math.min(position, photos.length - 1)];
  const buttons = row ? [...row.querySelectorAll("button")] : [];
  const usable = buttons.filter((button) => !button.disabled);
  (usable.find((button) => button.textContent === label) ?? usable[0] ?? ui.photos).focus();
}

function swap(first, second) {
  [photos[first], photos[second]] = [photos[second], photos[first]];
}

function renderPhotos() {
  const items = photos.map((entry, index) => {
    const item = document.createElement("li");
    const thumbnail = document.createElement("img");
    thumbnail.src = entry.url;
    thumbnail.alt = "";
    thumbnail.style.transform = `rotate(${entry.angle}deg)`;
    const body = document.createElement("div");
    const caption = document.createElement("strong");
    caption.textContent = `${index + 1}. ${entry.name}`;
    const buttons = document.createElement("div");
    buttons.className = "photo-actions";
    buttons.append(
      action(TEXT.up, index === 0 || busy, () => {
        swap(index, index - 1);
        return index - 1;
      }),
      action(TEXT.down, index === photos.length - 1 || busy, () => {
        swap(index, index + 1);
        return index + 1;
      }),
      action(TEXT.turn, busy, () => {
        entry.angle = (entry.angle + 90) % 360;
        return index;
      }),
      action(TEXT.remove, busy, () => {
        photos.splice(photos.indexOf(entry), 1);
        URL.revokeObjectURL(entry.url);
        return index;
      }),
    );
    body.append(caption, buttons);
    item.append(thumbnail, body);
    return item;
  });
  ui.photoList.replaceChildren(...items);
  ui.savePdf.disabled = busy || photos.length === 0;
  ui.photos.disabled = busy;
}

// A decoded image, or null for a file the browser cannot show (or one
// without a size of its own, which could not be laid out on a page).
async function decodedImage(url) {
  const image = new Image();
  image.src = url;
  try {
    await image.decode();
  } catch {
    return null;
  }
  return image.naturalWidth > 0 && image.naturalHeight > 0 ? image : null;
}

async function addPhotos() {
  const files = [...ui.photos.files];
  // Emptied at once, so that the same files can be chosen again.
  ui.photos.value = "";
  if (files.length === 0 || busy) return;
  busy = true;
  renderPhotos();
  let failed = 0;
  for (const file of files) {
    const url = URL.createObjectURL(file);
    const image = await decodedImage(url);
    if (image) {
      photos.push({ url, image, angle: 0, name: file.name });
    } else {
      failed += 1;
      URL.revokeObjectURL(url);
    }
  }
  busy = false;
  renderPhotos();
  ui.photoStatus.textContent = TEXT.photosReady(photos.length) + (failed > 0 ? TEXT.photosFailed(failed) : "");
}

// Draws a photo, turned clockwise by `angle`, on a white canvas whose longer
// side is 2200 pixels, and encodes it as JPEG.
async function photoJpeg(entry, canvas) {
  const sized = fit(entry.image.naturalWidth, entry.image.naturalHeight, PHOTO_LONG_SIDE, PHOTO_LONG_SIDE);
  const width = Math.max(1, Math.round(sized.width));
  const height = Math.max(1, Math.round(sized.height));
  const across = entry.angle === 90 || entry.angle === 270;
  // Setting the size also clears the canvas and its drawing state.
  canvas.width = across ? height : width;
  canvas.height = across ? width : height;
  const context = canvas.getContext("2d");
  context.fillStyle = "#fff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.imageSmoothingQuality = "high";
  context.translate(canvas.width / 2, canvas.height / 2);
  context.rotate((entry.angle * Math.PI) / 180);
  context.drawImage(entry.image, -width / 2, -height / 2, width, height);
  return canvasBlob(canvas, "image/jpeg");
}

async function savePdf() {
  if (busy || photos.length === 0) return;
  busy = true;
  renderPhotos();
  ui.photoStatus.textContent = TEXT.building;
  const canvas = document.createElement("canvas");
  try {
    const { PDFDocument } = await library("PDFLib", PDF_LIB_URL);
    const output = await PDFDocument.create();
    // The list may not change while the flag is up, but a copy says so plainly.
    const entries = photos.slice();
    for (const entry of entries) {
      const jpeg = await photoJpeg(entry, canvas);
      const image = await output.embedJpg(new Uint8Array(await jpeg.arrayBuffer()));
      const sheet = output.addPage([A4.width, A4.height]);
      const placed = fit(image.width, image.height, PLACEMENT.width, PLACEMENT.height);
      sheet.drawImage(image, {
        x: (A4.width - placed.width) / 2,
        y: (A4.height - placed.height) / 2,
        width: placed.width,
        height: placed.height,
      });
    }
    releaseCanvas(canvas);
    const bytes = await output.save();
    const name = `${fileBase(ui.pdfName.value, PDF_FALLBACK)}.pdf`;
    await download(new Blob([bytes], { type: "application/pdf" }), name, ui.photoStatus);
    ui.photoStatus.textContent = TEXT.pdfReady(entries.length);
  } catch (error) {
    ui.photoStatus.textContent = messageOf(error);
  } finally {
    releaseCanvas(canvas);
    busy = false;
    renderPhotos();
  }
}

// ---- PDF to images ----

function pdfControls() {
  const count = pdf ? pdf.numPages : 0;
  ui.pdfFile.disabled = previewing;
  ui.prev.disabled = previewing || page <= 1;
  ui.next.disabled = previewing || !pdf || page >= count;
  ui.saveImages.disabled = previewing || !pdf;
}

// Draws page `number` on `canvas` on white, with the page's own rotation, so
// that its longer side measures `longSide` pixels.
async function renderPage(number, canvas, longSide) {
  const shown = await pdf.getPage(number);
  try {
    const natural = shown.getViewport({ scale: 1 });
    const viewport = shown.getViewport({ scale: longSide / Math.max(natural.width, natural.height) });
    canvas.width = canvasSide(viewport.width);
    canvas.height = canvasSide(viewport.height);
    const canvasContext = canvas.getContext("2d", { alpha: false });
    await shown.render({ canvasContext, viewport, background: "#fff" }).promise;
  } finally {
    shown.cleanup();
  }
}

// Draws the current page into the preview; the caller holds `previewing`.
async function drawPreview() {
  ui.pageCount.textContent = TEXT.pageOf(page, pdf.numPages);
  try {
    await renderPage(page, ui.preview, PREVIEW_LONG_SIDE);
    ui.pdfStatus.textContent = "";
  } catch (error) {
    ui.pdfStatus.textContent = TEXT.pageFailed(messageOf(error));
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
    const { openDocument } = await import("../../comun/pdf-engine.js");
    task = openDocument({ data: new Uint8Array(await file.arrayBuffer()) });
    pdf = await task.promise;
    page = 1;
    ui.pages.value = "";
    ui.imageName.value = fileBase(file.name, IMAGE_FALLBACK);
    ui.pdfOptions.hidden = false;
    ui.pdfStatus.textContent = "";
    await drawPreview();
  } catch (error) {
    await closeDocument();
    ui.pdfStatus.textContent = error?.name === "PasswordException" ? TEXT.password : TEXT.openFailed(messageOf(error));
  } finally {
    previewing = false;
    pdfControls();
  }
}

// JSZip's own blob output gathers every chunk, then copies them all into one
// buffer and that again into the blob. Gathered into blobs a few megabytes at
// a time, the archive is held once, by the browser's blob storage, which
// matters for a 200-page PNG export.
const ZIP_PART_BYTES = 8 * 1024 * 1024;
function zipBlob(archive) {
  return new Promise((resolve, reject) => {
    const parts = [];
    let pending = [];
    let pendingBytes = 0;
    const flush = () => {
      if (pending.length > 0) parts.push(new Blob(pending));
      pending = [];
      pendingBytes = 0;
    };
    archive
      .generateInternalStream({ type: "uint8array" })
      .on("data", (chunk) => {
        pending.push(chunk);
        pendingBytes += chunk.length;
        if (pendingBytes >= ZIP_PART_BYTES) flush();
      })
      .on("error", reject)
      .on("end", () => {
        flush();
        resolve(new Blob(parts, { type: "application/zip" }));
      })
      .resume();
  });
}

// Page image file name: page numbers below 10 get a leading zero.
const imageFileName = (base, number, format) => `${base}_pagina_${String(number).padStart(2, "0")}.${format}`;

async function saveImages() {
  if (previewing || !pdf) return;
  previewing = true;
  pdfControls();
  const canvas = document.createElement("canvas");
  try {
    const numbers = selectedPages(ui.pages.value, pdf.numPages);
    const format = ui.format.value === "png" ? "png" : "jpg";
    const type = format === "jpg" ? "image/jpeg" : "image/png";
    const base = fileBase(ui.imageName.value, IMAGE_FALLBACK);
    const archive = numbers.length > 1 ? new (await library("JSZip", JSZIP_URL))() : null;
    for (const [index, number] of numbers.entries()) {
      ui.pdfStatus.textContent = TEXT.converting(index + 1, numbers.length);
      await renderPage(number, canvas, EXPORT_LONG_SIDE);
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
  } catch (error) {
    ui.pdfStatus.textContent = messageOf(error);
  } finally {
    releaseCanvas(canvas);
    previewing = false;
    pdfControls();
  }
}

// ---- Panels ----

function showPanel(photoSide) {
  ui.toPdf.setAttribute("aria-pressed", String(photoSide));
  ui.toPhotos.setAttribute("aria-pressed", String(!photoSide));
  ui.photoPanel.hidden = !photoSide;
  ui.pdfPanel.hidden = photoSide;
}

ui.toPdf.addEventListener("click", () => showPanel(true));
ui.toPhotos.addEventListener("click", () => showPanel(false));
ui.photos.addEventListener("change", addPhotos);
ui.savePdf.addEventListener("click", () => keepingFocus(ui.savePdf, savePdf));
ui.pdfFile.addEventListener("change", openPdf);
ui.prev.addEventListener("click", () => keepingFocus(ui.prev, () => turnPage(-1), ui.next));
ui.next.addEventListener("click", () => keepingFocus(ui.next, () => turnPage(1), ui.prev));
ui.saveImages.addEventListener("click", () => keepingFocus(ui.saveImages, saveImages));
pdfControls();
