// "Fotos a PDF": photos picked, ordered and turned in a list, then laid onto
// A4 portrait pages, one photo a page. One job at a time: while photos load
// or the PDF is built, the list and its buttons are off.

import { keepingFocus } from "../../comun/keep-focus.js";
import { writeSearchableText } from "../../comun/searchable-pictures.js";
import { A4, fileBase, photoCanvas, placeOnA4 } from "./pdf-utils.js";
import { refusalText } from "../../comun/photo-check.js";
import { readPhoto } from "../../comun/photo-reading.js";
import { canvasBlob, download, library, releaseCanvas, withWorkCanvas } from "./side-helpers.js";

const TEXT = {
  photosReady: (count) => `${count} fotos listas.`,
  building: "Creando el PDF…",
  pdfReady: (count) => `PDF preparado. ${count} páginas A4.`,
  up: "Subir",
  down: "Bajar",
  turn: "Girar",
  recognizing: (number, count) => `Reconociendo texto: foto ${number} de ${count}…`,
  remove: "Quitar",
};

const PDF_FALLBACK = "Mis_fotos";

// Each { url, image, angle, name }, in the order of the PDF's pages.
const photos = [];
let busy = false;
// Counts changes to the list; the count when the last PDF was handed over
// tells whether leaving would lose any.
let revision = 0;
let keptRevision = 0;
// Set once by connectPhotosToPdf.
let ui = null;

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
    revision++;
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
    const name = document.createElement("bdi");
    name.textContent = entry.name;
    caption.replaceChildren(`${index + 1}. `, name);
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

async function addPhotos() {
  const files = [...ui.photos.files];
  // Emptied at once, so that the same files can be chosen again.
  ui.photos.value = "";
  if (files.length === 0 || busy) return;
  busy = true;
  renderPhotos();
  // Each photo left out is named with its reason. One that is not drawn
  // whole, or whose drawing the page may not read back, is left out here,
  // not when the PDF is made.
  const refusals = [];
  for (const file of files) {
    try {
      const read = await readPhoto(file);
      if (read.reason) refusals.push({ name: file.name, reason: read.reason });
      else photos.push({ url: read.url, image: read.image, angle: 0, name: file.name });
    } catch {
      refusals.push({ name: file.name, reason: "unreadable" });
    }
  }
  if (refusals.length < files.length) revision++;
  busy = false;
  renderPhotos();
  ui.photoStatus.textContent = TEXT.photosReady(photos.length) + (refusals.length > 0 ? ` ${refusalText(refusals)}` : "");
}

// Draws a photo, turned clockwise by its angle, on a white canvas.
function drawPhoto(entry, canvas) {
  const { drawn, canvas: size } = photoCanvas(entry.image.naturalWidth, entry.image.naturalHeight, entry.angle);
  // Setting the size also clears the canvas and its drawing state.
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  context.fillStyle = "#fff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.imageSmoothingQuality = "high";
  context.translate(canvas.width / 2, canvas.height / 2);
  context.rotate((entry.angle * Math.PI) / 180);
  context.drawImage(entry.image, -drawn.width / 2, -drawn.height / 2, drawn.width, drawn.height);
  return canvas;
}

const photoJpeg = (entry, canvas) => canvasBlob(drawPhoto(entry, canvas), "image/jpeg");

// Draws each photo on `canvas` in turn, lays the PDF out and hands it over.
async function buildPdf(canvas) {
  const { PDFDocument } = await library("PDFLib");
  const output = await PDFDocument.create();
  // The list may not change while the flag is up, but a copy says so plainly.
  const entries = photos.slice();
  const built = revision;
  const placed = [];
  for (const entry of entries) {
    const jpeg = await photoJpeg(entry, canvas);
    const image = await output.embedJpg(new Uint8Array(await jpeg.arrayBuffer()));
    const box = placeOnA4(image.width, image.height);
    const page = output.addPage([A4.width, A4.height]);
    page.drawImage(image, box);
    placed.push({ page, box });
  }
  releaseCanvas(canvas);
  if (ui.searchable?.checked) {
    // Each photo drawn again, turned as on its page, for the engine to read.
    await writeSearchableText(output, entries.length, {
      picture: (index) => drawPhoto(entries[index], document.createElement("canvas")),
      placeOf: (index) => placed[index],
      report: (index, count) => (ui.photoStatus.textContent = TEXT.recognizing(index + 1, count)),
    });
  }
  const bytes = await output.save();
  const name = `${fileBase(ui.pdfName.value, PDF_FALLBACK)}.pdf`;
  await download(new Blob([bytes], { type: "application/pdf" }), name, ui.photoStatus);
  keptRevision = built;
  ui.photoStatus.textContent = TEXT.pdfReady(entries.length);
}

async function savePdf() {
  if (busy || photos.length === 0) return;
  busy = true;
  renderPhotos();
  ui.photoStatus.textContent = TEXT.building;
  await withWorkCanvas(ui.photoStatus, buildPdf);
  busy = false;
  renderPhotos();
}

// `elements`: the picker (`photos`), the list (`photoList`), the name field
// (`pdfName`), the button (`savePdf`) and the status line (`photoStatus`).
// The listeners go when `signal` aborts. Gives `wouldLoseWork()`: whether
// leaving now would lose a job under way or photos not yet made a PDF.
function connectPhotosToPdf(elements, signal) {
  ui = elements;
  ui.photos.addEventListener("change", addPhotos, { signal });
  ui.savePdf.addEventListener("click", () => keepingFocus(ui.savePdf, savePdf), { signal });
  return { wouldLoseWork: () => busy || (photos.length > 0 && revision !== keptRevision) };
}

export { connectPhotosToPdf };
