// The DOM-free rules of handing a file over: options, share pieces and their
// Base64, host refusals, print raster sizes and the host's download reports.

import { isolatedName, withoutHiddenMarks } from "./file-names.js";

const DEFAULT_NAME = "Documento.pdf";
const SHARE_CHUNK_BYTES = 240000;
// String.fromCharCode receives one argument per byte; this keeps every call
// far below the engines' argument limits.
const ENCODING_SLICE_BYTES = 8192;
const PRINT_MAX_SCALE = 2;
const PRINT_LONG_SIDE_PIXELS = 1200;
const ACTIONS = new Set(["save", "share", "print"]);

// Name and action of a transfer; the options object and both fields are
// optional, an unknown action saves, and every other field is ignored.
function transferOptions(options) {
  const given = options !== null && typeof options === "object" ? options : {};
  // Every file a page makes leaves through here: no name keeps marks that
  // would make it read as another.
  const name = typeof given.name === "string" && given.name !== "" ? withoutHiddenMarks(given.name) : DEFAULT_NAME;
  const action = ACTIONS.has(given.action) ? given.action : "save";
  return { name, action };
}

// [start, end) byte ranges of the pieces of a file of `size` bytes; an empty
// file has none.
function* chunkRanges(size, chunkBytes = SHARE_CHUNK_BYTES) {
  for (let start = 0; start < size; start += chunkBytes) yield [start, Math.min(start + chunkBytes, size)];
}

// Standard Base64 ("=" padded, no line breaks) of a Uint8Array.
function base64OfBytes(bytes) {
  const pieces = [];
  for (let start = 0; start < bytes.length; start += ENCODING_SLICE_BYTES) {
    pieces.push(String.fromCharCode.apply(null, bytes.subarray(start, start + ENCODING_SLICE_BYTES)));
  }
  return btoa(pieces.join(""));
}

// The host rejects with its text as a plain string; callers show an error's
// message, so the text becomes one. A rejection without a text gives an empty
// message, which makes callers fall back to their own wording.
function hostFailure(reason) {
  if (reason instanceof Error) return reason;
  return new Error(typeof reason === "string" ? reason : "");
}

// Scale that brings the longer side of a page of width × height points to
// 1200 pixels, never enlarging more than twofold.
function printScale(width, height) {
  return Math.min(PRINT_MAX_SCALE, PRINT_LONG_SIDE_PIXELS / Math.max(width, height));
}

// Whole pixels for one side of a scaled viewport, rounded up. The tolerance
// keeps a product such as 1101 × (1200 ÷ 1101) = 1200.0000000000002 at 1200.
function canvasSide(length) {
  return Math.max(1, Math.ceil(length - 1e-6));
}

// Names of the files saved here whose report from the host is still awaited,
// each with what its save noted (`note`, true unless given); each entry is
// kept for `lifetimeMs` after its save started.
function savedFileLedger(lifetimeMs) {
  const pending = [];
  const forgetOld = (now) => {
    while (pending.length > 0 && pending[0].until <= now) pending.shift();
  };
  return {
    add(name, now, note = true) {
      forgetOld(now);
      pending.push({ name, until: now + lifetimeMs, note });
    },
    // The note of a save of `name` still awaited, once per save; else false.
    take(name, now) {
      forgetOld(now);
      const index = pending.findIndex((entry) => entry.name === name);
      if (index < 0) return false;
      return pending.splice(index, 1)[0].note;
    },
  };
}

// Status text for the host's report on a download ({name, path} when it was
// saved, {name, error} when not); null for anything else.
function saveReportText(detail) {
  if (detail === null || typeof detail !== "object" || typeof detail.name !== "string") return null;
  if (typeof detail.path === "string" && detail.path !== "") return `Guardado en ${detail.path}.`;
  if (typeof detail.error === "string") {
    const reason = detail.error.trim();
    if (reason === "") return `No se pudo guardar «${isolatedName(detail.name)}».`;
    return `No se pudo guardar «${isolatedName(detail.name)}»: ${reason}${/[.!?…]$/.test(reason) ? "" : "."}`;
  }
  return null;
}

export {
  base64OfBytes,
  canvasSide,
  chunkRanges,
  hostFailure,
  printScale,
  saveReportText,
  savedFileLedger,
  transferOptions,
};
