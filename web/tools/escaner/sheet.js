// One sheet: a photo reduced to a working size, its four corners and its
// enhancement mode. The canvas work around the pixel rules of geometry.js:
// decoding a photo, finding its corners, turning it, straightening it.

import { readPhoto } from "../../comun/photo-reading.js";
import { detect, enhance, full, turned, warp } from "./geometry.js";

const SHEET_LIMIT = 1850;
const DETECT_LIMIT = 230;
const RESULT_CAP = 1650;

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

// { sheet } for a photo that reads whole and draws, its outline the whole
// photo, or { reason } why it is not taken (the reasons of photo-check.js).
// The object URL lives only while the photo is drawn.
async function sheetOf(file) {
  const read = await readPhoto(file);
  if (read.reason) return read;
  try {
    return { sheet: { image: sample(read.image, SHEET_LIMIT), points: full(), mode: "auto" } };
  } finally {
    URL.revokeObjectURL(read.url);
  }
}

// Sets the sheet's corners to the detected ones, or to the whole photo when
// none are found; says whether they were.
function locate(sheet) {
  const small = sample(sheet.image, DETECT_LIMIT);
  const corners = detect(pixelsOf(small), small.width, small.height);
  sheet.points = corners ?? full();
  return corners !== null;
}

// The corners follow the picture.
function turn(sheet) {
  sheet.image = sample(sheet.image, SHEET_LIMIT, 1);
  sheet.points = turned(sheet.points);
}

// The sheet straightened and enhanced, on a canvas of its own.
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

export { locate, result, sample, sheetOf, turn };
