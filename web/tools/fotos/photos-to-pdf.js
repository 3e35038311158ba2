// "Fotos a PDF": photos picked, ordered and turned in a list, then laid onto
// A4 portrait pages, one photo a page. One job at a time: while photos load
// or the PDF is built, the list and its buttons are off.

import { keepingFocus } from "../../comun/keep-focus.js";
import { writeSearchableText } from "../../comun/searchable-pictures.js";
import { A4, fileBase, placeOnA4 } from "./pdf-utils.js";
import { refusalText } from "../../comun/photo-check.js";
import { download, library, messageOf } from "./side-helpers.js";
import { drawnOnPage, startPhotoWork } from "./small-photos.js";

const TEXT = {
  preparing: (number, count) => `Preparando foto ${number} de ${count}…`,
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

// Each { jpeg, url, angle, name }, in the order of the PDF's pages: `jpeg`
// the photo upright at its page size (the original is not kept), `url` the
// address of its thumbnail, `angle` the clockwise turn the page adds.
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
  const work = await startPhotoWork();
  try {
    const prepared = files.map((file) => work.prepare(file).catch(() => ({ reason: "unreadable" })));
    // Each photo joins the list as soon as it and those before it are ready.
    for (const [index, file] of files.entries()) {
      ui.photoStatus.textContent = TEXT.preparing(index + 1, files.length);
      const { photo, reason } = await prepared[index];
      if (reason) {
        refusals.push({ name: file.name, reason });
        continue;
      }
      photos.push({ jpeg: photo.jpeg, url: URL.createObjectURL(photo.thumbnail), angle: 0, name: file.name });
      revision++;
      renderPhotos();
    }
  } finally {
    work.close();
  }
  busy = false;
  renderPhotos();
  ui.photoStatus.textContent = TEXT.photosReady(photos.length) + (refusals.length > 0 ? ` ${refusalText(refusals)}` : "");
}

// Lays each photo's kept JPEG onto its page as it is, so nothing is encoded
// twice; only a turned photo is drawn again (from its kept copy), in the
// workers, several at once. Then the PDF is handed over.
async function buildPdf() {
  const { PDFDocument } = await library("PDFLib");
  const output = await PDFDocument.create();
  // The list may not change while the flag is up, but a copy says so plainly.
  const entries = photos.slice();
  const built = revision;
  const work = entries.some((entry) => entry.angle !== 0) ? await startPhotoWork() : null;
  try {
    const pageJpegs = entries.map((entry) => (entry.angle === 0 ? Promise.resolve(entry.jpeg) : work.turned(entry.jpeg, entry.angle)));
    // A failure is met when its page comes; the others are not left unheard.
    pageJpegs.forEach((jpeg) => jpeg.catch(() => {}));
    const placed = [];
    for (const jpeg of pageJpegs) {
      const image = await output.embedJpg(new Uint8Array(await (await jpeg).arrayBuffer()));
      const box = placeOnA4(image.width, image.height);
      const page = output.addPage([A4.width, A4.height]);
      page.drawImage(image, box);
      placed.push({ page, box });
    }
    if (ui.searchable?.checked) {
      // Each page's picture, as it lies on the page, for the engine to read.
      await writeSearchableText(output, entries.length, {
        picture: async (index) => drawnOnPage(await pageJpegs[index], 0, document.createElement("canvas")),
        placeOf: (index) => placed[index],
        report: (index, count) => (ui.photoStatus.textContent = TEXT.recognizing(index + 1, count)),
      });
    }
  } finally {
    work?.close();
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
  try {
    await buildPdf();
  } catch (error) {
    ui.photoStatus.textContent = messageOf(error);
  }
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
