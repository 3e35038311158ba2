// Scan to PDF: photos or camera frames become sheets; each sheet's corners
// are found and can be dragged, the sheet is straightened and enhanced, and
// the sheets go onto A4 pages of one PDF that leaves through `transfer`.

import { transfer } from "../../device.js";
import { keepingFocus } from "../../comun/keep-focus.js";
import { detect, enhance, full, valid, warp } from "./geometry.js";

const TEXT = {
  preparing: "Preparando fotos…",
  added: " fotos añadidas · ",
  crops: " recortes automáticos.",
  skipped: " fotos no se añadieron. Límite: 15 páginas y 30 MB por foto.",
  noCamera: "No se pudo abrir la cámara. Puedes añadir fotos guardadas en el ordenador.",
  cropFound: "Recorte detectado.",
  cropMissing: "No se detectaron bordes claros. Ajusta las esquinas.",
  page: "Página ",
  of: " de ",
  preparingPage: "Preparando página ",
  shared: "PDF copiado. Pégalo como archivo adjunto.",
  ready: "PDF preparado.",
  buildFailed: "No se pudo crear el PDF.",
  showResult: "Ver resultado",
  showPhoto: "Volver a la foto",
  defaultName: "Documento escaneado",
};

const MAX_SHEETS = 15;
const MAX_PHOTO_BYTES = 30 * 1024 * 1024;
const SHEET_LIMIT = 1850;
const DETECT_LIMIT = 230;
const EDITOR_LIMIT = 680;
const RESULT_CAP = 1650;
const CAPTURE_QUALITY = 0.92;
const PAGE_QUALITY = 0.89;
const A4_LONG = 841.89;
const A4_SHORT = 595.28;
const PAGE_MARGIN = 10;
const CORNER_INSET = 10;
const CORNER_RADIUS = 10;
const GRAB_REACH = 54;
const OUTLINE = "#00d8bb";
const HANDLE_FILL = "#8ee7d4";
const HANDLE_EDGE = "#17324c";

const byId = (id) => document.getElementById(id);
const el = {
  webcam: byId("webcam"),
  photos: byId("photos"),
  cameraBox: byId("camera-box"),
  preview: byId("camera-preview"),
  capture: byId("capture"),
  cameraClose: byId("camera-close"),
  status: byId("status"),
  edit: byId("edit"),
  heading: byId("page-heading"),
  filter: byId("filter"),
  detect: byId("detect"),
  full: byId("full"),
  rotate: byId("rotate"),
  corners: byId("corners"),
  toggle: byId("toggle"),
  after: byId("after"),
  up: byId("up"),
  down: byId("down"),
  remove: byId("remove"),
  pages: byId("pages"),
  output: byId("output"),
  name: byId("name"),
  save: byId("save"),
  share: byId("share"),
  print: byId("print"),
};
// Disabled while photos are added or the PDF is built.
const LOCKED = [
  "webcam", "photos", "filter", "detect", "full", "rotate", "toggle",
  "up", "down", "remove", "name", "save", "share", "print",
].map((key) => el[key]);

const history = [];
let current = 0;
let showing = false;
let busy = false;
let activeCorner = null;
let stream = null;
// Counts camera closings: a stream granted after the camera was closed (or
// the page left) while the browser was asking is stopped at once.
let cameraGeneration = 0;
// Reduced copies for the corner editor, per sheet image (a turn makes a new image).
const editorImages = new WeakMap();

const setStatus = (text) => {
  el.status.textContent = text;
};
const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

function context2d(canvas) {
  return canvas.getContext("2d", { willReadFrequently: true });
}

function sizeOf(source) {
  return [source.naturalWidth || source.videoWidth || source.width, source.naturalHeight || source.videoHeight || source.height];
}

// A copy of `source` reduced so its longer side is at most `limit`, on white,
// turned a quarter clockwise when `turn` is set.
function sample(source, limit, turn = 0) {
  const [sourceWidth, sourceHeight] = sizeOf(source);
  const factor = Math.min(1, limit / Math.max(sourceWidth, sourceHeight));
  const width = Math.max(2, Math.round(sourceWidth * factor));
  const height = Math.max(2, Math.round(sourceHeight * factor));
  const canvas = document.createElement("canvas");
  canvas.width = turn ? height : width;
  canvas.height = turn ? width : height;
  const context = context2d(canvas);
  context.fillStyle = "#fff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  if (turn) {
    context.translate(canvas.width, 0);
    context.rotate(Math.PI / 2);
  }
  context.drawImage(source, 0, 0, width, height);
  return canvas;
}

function pixelsOf(canvas) {
  return context2d(canvas).getImageData(0, 0, canvas.width, canvas.height).data;
}

function locate(sheet) {
  const small = sample(sheet.image, DETECT_LIMIT);
  const corners = detect(pixelsOf(small), small.width, small.height);
  sheet.points = corners ?? full();
  return corners !== null;
}

function result(sheet) {
  const { width, height } = sheet.image;
  const straight = warp(pixelsOf(sheet.image), width, height, sheet.points, RESULT_CAP);
  enhance(straight.data, straight.width, straight.height, sheet.mode);
  const canvas = document.createElement("canvas");
  canvas.width = straight.width;
  canvas.height = straight.height;
  context2d(canvas).putImageData(new ImageData(straight.data, straight.width, straight.height), 0, 0);
  return canvas;
}

// The photo reduced to a sheet image, or null when it does not decode. The
// object URL lives only while the photo is drawn.
async function sheetImageOf(file) {
  const url = URL.createObjectURL(file);
  try {
    const photo = new Image();
    photo.src = url;
    await photo.decode();
    return sample(photo, SHEET_LIMIT);
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

function addedText(added, crops, skipped) {
  const counts = `${added}${TEXT.added}${crops}${TEXT.crops}`;
  return skipped > 0 ? `${counts} ${skipped}${TEXT.skipped}` : counts;
}

async function add(files) {
  const list = [...(files ?? [])];
  if (busy || list.length === 0) return;
  lock();
  setStatus(TEXT.preparing);
  let added = 0;
  let crops = 0;
  let skipped = 0;
  try {
    for (const file of list) {
      if (history.length >= MAX_SHEETS || file.size > MAX_PHOTO_BYTES) {
        skipped++;
        continue;
      }
      const image = await sheetImageOf(file);
      if (image === null) {
        skipped++;
        continue;
      }
      const sheet = { image, points: full(), mode: "auto" };
      if (locate(sheet)) crops++;
      history.push(sheet);
      added++;
    }
  } finally {
    if (added > 0) {
      current = history.length - 1;
      showing = false;
    }
    setStatus(addedText(added, crops, skipped));
    unlock();
    redraw();
  }
}

async function openCamera() {
  if (stream) return;
  const generation = cameraGeneration;
  el.webcam.disabled = true;
  try {
    const granted = await navigator.mediaDevices.getUserMedia({ video: true, audio: false });
    if (generation !== cameraGeneration || stream) {
      // Closed or left meanwhile (or opened twice): nobody will show this one.
      stopTracks(granted);
      return;
    }
    stream = granted;
    el.preview.srcObject = granted;
    el.cameraBox.hidden = false;
  } catch {
    setStatus(TEXT.noCamera);
  } finally {
    el.webcam.disabled = busy;
  }
}

function stopTracks(media) {
  for (const track of media.getTracks()) track.stop();
}

function closeCamera() {
  cameraGeneration++;
  if (stream) stopTracks(stream);
  stream = null;
  el.preview.srcObject = null;
  el.cameraBox.hidden = true;
}

async function capture() {
  const video = el.preview;
  if (!video.videoWidth) return;
  const frame = document.createElement("canvas");
  frame.width = video.videoWidth;
  frame.height = video.videoHeight;
  frame.getContext("2d").drawImage(video, 0, 0, frame.width, frame.height);
  const photo = await new Promise((resolve) => frame.toBlob(resolve, "image/jpeg", CAPTURE_QUALITY));
  if (photo) await add([photo]);
}

function editorImageOf(sheet) {
  let image = editorImages.get(sheet.image);
  if (!image) {
    image = sample(sheet.image, EDITOR_LIMIT);
    editorImages.set(sheet.image, image);
  }
  return image;
}

function drawCorners() {
  const sheet = history[current];
  const image = editorImageOf(sheet);
  const canvas = el.corners;
  if (canvas.width !== image.width) canvas.width = image.width;
  if (canvas.height !== image.height) canvas.height = image.height;
  const context = canvas.getContext("2d");
  context.drawImage(image, 0, 0);
  const spots = sheet.points.map(([x, y]) => [
    clamp(x * canvas.width, CORNER_INSET, canvas.width - CORNER_INSET),
    clamp(y * canvas.height, CORNER_INSET, canvas.height - CORNER_INSET),
  ]);
  context.lineWidth = 3;
  context.strokeStyle = OUTLINE;
  context.beginPath();
  spots.forEach(([x, y], i) => (i === 0 ? context.moveTo(x, y) : context.lineTo(x, y)));
  context.closePath();
  context.stroke();
  context.fillStyle = HANDLE_FILL;
  context.strokeStyle = HANDLE_EDGE;
  for (const [x, y] of spots) {
    context.beginPath();
    context.arc(x, y, CORNER_RADIUS, 0, 2 * Math.PI);
    context.fill();
    context.stroke();
  }
}

function drawResult() {
  const image = result(history[current]);
  const canvas = el.after;
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext("2d").drawImage(image, 0, 0);
}

// The pointer's place on the editor as fractions of its displayed box.
function pointerSpot(event) {
  const box = el.corners.getBoundingClientRect();
  return {
    x: clamp((event.clientX - box.left) / box.width, 0, 1),
    y: clamp((event.clientY - box.top) / box.height, 0, 1),
    box,
  };
}

function grabCorner(event) {
  if (busy || history.length === 0 || activeCorner) return;
  const { x, y, box } = pointerSpot(event);
  let nearest = -1;
  let nearestDistance = Infinity;
  history[current].points.forEach(([cornerX, cornerY], index) => {
    const distance = Math.hypot((cornerX - x) * box.width, (cornerY - y) * box.height);
    if (distance < nearestDistance) {
      nearest = index;
      nearestDistance = distance;
    }
  });
  if (nearestDistance > GRAB_REACH) return;
  activeCorner = { pointerId: event.pointerId, index: nearest };
  el.corners.setPointerCapture(event.pointerId);
}

function dragCorner(event) {
  if (!activeCorner || event.pointerId !== activeCorner.pointerId || busy) return;
  const sheet = history[current];
  if (!sheet) return;
  const { x, y } = pointerSpot(event);
  const moved = sheet.points.map((point, index) => (index === activeCorner.index ? [x, y] : [...point]));
  if (!valid(moved)) return;
  sheet.points = moved;
  drawCorners();
}

function releaseCorner(event) {
  if (activeCorner && event.pointerId === activeCorner.pointerId) activeCorner = null;
}

function showEditor() {
  showing = false;
  redraw();
}

function redetect() {
  const sheet = history[current];
  if (!sheet) return;
  setStatus(locate(sheet) ? TEXT.cropFound : TEXT.cropMissing);
  showEditor();
}

function useWholePhoto() {
  const sheet = history[current];
  if (!sheet) return;
  sheet.points = full();
  showEditor();
}

// The corners follow the picture: the old bottom-left becomes the top-left.
function turnSheet() {
  const sheet = history[current];
  if (!sheet) return;
  sheet.image = sample(sheet.image, SHEET_LIMIT, 1);
  const [topLeft, topRight, bottomRight, bottomLeft] = sheet.points;
  sheet.points = [bottomLeft, topLeft, topRight, bottomRight].map(([x, y]) => [1 - y, x]);
  redraw();
}

function chooseMode() {
  const sheet = history[current];
  if (!sheet) return;
  sheet.mode = el.filter.value;
  showing = true;
  redraw();
}

function toggleView() {
  if (history.length === 0) return;
  showing = !showing;
  redraw();
}

function move(step) {
  const target = current + step;
  if (target < 0 || target >= history.length) return;
  [history[current], history[target]] = [history[target], history[current]];
  current = target;
  redraw();
  // At either end the pressed button turns off and would drop the focus.
  const [pressed, other] = step < 0 ? [el.up, el.down] : [el.down, el.up];
  if (pressed.disabled && document.activeElement !== other) other.focus();
}

function removeSheet() {
  if (history.length === 0) return;
  history.splice(current, 1);
  current = clamp(current, 0, Math.max(0, history.length - 1));
  showEditor();
  // With the last sheet the editor hides around the pressed button; the
  // focus goes to adding photos instead of being lost.
  if (history.length === 0 && [el.remove, document.body].includes(document.activeElement)) el.photos.focus();
}

function choosePage(event) {
  const button = event.target.closest("button[data-index]");
  if (!button || busy) return;
  current = Number(button.dataset.index);
  showEditor();
}

function rebuildPageList() {
  const buttons = history.map((_, index) => {
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.index = String(index);
    button.textContent = `${TEXT.page}${index + 1}`;
    button.setAttribute("aria-current", index === current ? "true" : "false");
    const item = document.createElement("li");
    item.append(button);
    return item;
  });
  el.pages.replaceChildren(...buttons);
}

function redraw() {
  rebuildPageList();
  const empty = history.length === 0;
  el.edit.hidden = empty;
  el.output.hidden = empty;
  if (!empty) {
    el.heading.textContent = `${TEXT.page}${current + 1}${TEXT.of}${history.length}`;
    el.filter.value = history[current].mode;
    el.corners.hidden = showing;
    el.after.hidden = !showing;
    el.toggle.textContent = showing ? TEXT.showPhoto : TEXT.showResult;
    el.toggle.setAttribute("aria-pressed", showing ? "true" : "false");
    if (showing) drawResult();
    else drawCorners();
  }
  refreshControls();
}

function refreshControls() {
  for (const control of LOCKED) control.disabled = busy;
  if (!busy && history.length > 0) {
    el.up.disabled = current === 0;
    el.down.disabled = current === history.length - 1;
  }
}

function lock() {
  busy = true;
  refreshControls();
}

function unlock() {
  busy = false;
  refreshControls();
}

function fileName(text) {
  const base = text
    .trim()
    .replace(/\.pdf$/i, "")
    .replace(/[\\/:*?"<>|]/g, "-");
  return `${base || TEXT.defaultName}.pdf`;
}

// Wider than tall: landscape A4; otherwise (squares too) portrait. The image
// fills the page up to a margin, enlarged or reduced, centred.
function placement(imageWidth, imageHeight) {
  const [pageWidth, pageHeight] = imageWidth > imageHeight ? [A4_LONG, A4_SHORT] : [A4_SHORT, A4_LONG];
  const scale = Math.min((pageWidth - 2 * PAGE_MARGIN) / imageWidth, (pageHeight - 2 * PAGE_MARGIN) / imageHeight);
  const width = imageWidth * scale;
  const height = imageHeight * scale;
  return { page: [pageWidth, pageHeight], x: (pageWidth - width) / 2, y: (pageHeight - height) / 2, width, height };
}

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

async function finish(action) {
  if (busy || history.length === 0) return;
  lock();
  try {
    const pdf = await PDFLib.PDFDocument.create();
    for (const [index, sheet] of history.entries()) {
      setStatus(`${TEXT.preparingPage}${index + 1}${TEXT.of}${history.length}…`);
      // Lets the status line paint; the pixel work of a sheet runs in one piece.
      await nextTurn();
      const image = result(sheet);
      const embedded = await pdf.embedJpg(image.toDataURL("image/jpeg", PAGE_QUALITY));
      const { page, ...box } = placement(image.width, image.height);
      pdf.addPage(page).drawImage(embedded, box);
    }
    const bytes = await pdf.save();
    await transfer(new Blob([bytes], { type: "application/pdf" }), { action, name: fileName(el.name.value) });
    setStatus(action === "share" ? TEXT.shared : TEXT.ready);
  } catch (error) {
    setStatus(error?.message || TEXT.buildFailed);
  } finally {
    unlock();
  }
}

function wire() {
  const teardown = new AbortController();
  const on = (target, type, listener) => target.addEventListener(type, listener, { signal: teardown.signal });
  on(el.photos, "change", () => {
    const files = [...el.photos.files];
    // Cleared so that the same file can be chosen again.
    el.photos.value = "";
    add(files);
  });
  on(el.webcam, "click", openCamera);
  on(el.capture, "click", capture);
  on(el.cameraClose, "click", closeCamera);
  on(el.detect, "click", redetect);
  on(el.full, "click", useWholePhoto);
  on(el.rotate, "click", turnSheet);
  on(el.filter, "change", chooseMode);
  on(el.toggle, "click", toggleView);
  on(el.up, "click", () => move(-1));
  on(el.down, "click", () => move(1));
  on(el.remove, "click", removeSheet);
  on(el.pages, "click", choosePage);
  on(el.corners, "pointerdown", grabCorner);
  on(el.corners, "pointermove", dragCorner);
  on(el.corners, "lostpointercapture", releaseCorner);
  for (const action of ["save", "share", "print"]) on(el[action], "click", () => keepingFocus(el[action], () => finish(action)));
  on(window, "pagehide", (event) => {
    closeCamera();
    // A page kept for going back keeps its listeners; any other is gone for good.
    if (!event.persisted) teardown.abort();
  });
}

wire();
redraw();
