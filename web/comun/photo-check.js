// What a chosen photo's bytes say before the browser draws it, and how the
// photos that were not added are named to the user. No page access, so Node
// runs it as the pages do; both photo pages use it.
//
// A photo cut short (a copy or a download that did not finish) still decodes
// in the browsers: they show the part that arrived, or nothing, and the page
// would take it as a grey or white photo. Its file structure says it is cut.

import { withoutHiddenMarks } from "./file-names.js";

const TEXT = {
  // [one name, several names]: each sentence follows the names.
  damaged: [" está dañada y no se añadió.", " están dañadas y no se añadieron."],
  notImage: [" no es una imagen y no se añadió.", " no son imágenes y no se añadieron."],
  unsupported: [
    " tiene un formato de imagen que no se puede abrir y no se añadió.",
    " tienen un formato de imagen que no se puede abrir y no se añadieron.",
  ],
  vector: [
    " es un dibujo SVG que no se puede convertir y no se añadió. Guárdalo antes como PNG o JPG.",
    " son dibujos SVG que no se pueden convertir y no se añadieron. Guárdalos antes como PNG o JPG.",
  ],
  unreadable: [" no se pudo leer y no se añadió.", " no se pudieron leer y no se añadieron."],
  tooLarge: [" pesa más de 30 MB y no se añadió.", " pesan más de 30 MB y no se añadieron."],
  overLimit: [" no se añadió: ya hay 15 páginas, el máximo.", " no se añadieron: ya hay 15 páginas, el máximo."],
  and: " y ",
  more: (count) => `${count} más`,
  unnamed: "Foto sin nombre",
};

// Names written out in one sentence; the rest are counted.
const NAMES_SHOWN = 3;

const JPEG_START = [0xff, 0xd8];
const PNG_START = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const HEIF_BRANDS = ["heic", "heix", "heim", "heis", "hevc", "mif1", "msf1", "avif", "avis"];
const startsWith = (bytes, prefix, at = 0) => prefix.every((value, i) => bytes[at + i] === value);
const ascii = (text) => [...text].map((c) => c.charCodeAt(0));

// "jpeg", "png" and "webp", whose ends are checked here; "photo" for the
// camera formats a browser may not decode (HEIF, AVIF, TIFF); null for
// anything else.
function imageKind(bytes) {
  if (startsWith(bytes, JPEG_START)) return "jpeg";
  if (startsWith(bytes, PNG_START)) return "png";
  if (startsWith(bytes, ascii("RIFF")) && startsWith(bytes, ascii("WEBP"), 8)) return "webp";
  const brand = startsWith(bytes, ascii("ftyp"), 4) ? String.fromCharCode(...bytes.subarray(8, 12)) : "";
  if (HEIF_BRANDS.includes(brand) || startsWith(bytes, ascii("II*\0")) || startsWith(bytes, ascii("MM\0*"))) return "photo";
  return null;
}

// Why a file of this kind that the browser could not decode was refused.
const undecodedReason = (kind) => (kind === "photo" ? "unsupported" : kind ? "damaged" : "notImage");

// Segment by segment up to the end-of-image marker. Data after it (a phone's
// motion clip, padding) is not looked at. The coded data between markers
// holds 0xFF only before 0x00 (stuffing) or a restart marker.
function jpegIsWhole(bytes) {
  const end = bytes.length;
  let i = 2;
  while (i < end) {
    // Stray bytes before a marker are skipped, as decoders do.
    if (bytes[i] !== 0xff) {
      i++;
      continue;
    }
    while (i < end && bytes[i] === 0xff) i++;
    if (i >= end) return false;
    const marker = bytes[i++];
    if (marker === 0xd9) return true;
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (i + 2 > end) return false;
    i += (bytes[i] << 8) | bytes[i + 1];
    if (i > end) return false;
    if (marker !== 0xda) continue;
    for (;;) {
      const mark = bytes.indexOf(0xff, i);
      if (mark < 0 || mark + 1 >= end) return false;
      const next = bytes[mark + 1];
      i = mark;
      if (next !== 0x00 && next !== 0xff && !(next >= 0xd0 && next <= 0xd7)) break;
      i = mark + 1;
    }
  }
  return false;
}

// Chunk by chunk up to IEND.
function pngIsWhole(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const iend = ascii("IEND");
  for (let i = PNG_START.length; i + 8 <= bytes.length; ) {
    const length = view.getUint32(i);
    const type = i + 4;
    i += 12 + length;
    if (i > bytes.length) return false;
    if (startsWith(bytes, iend, type)) return true;
  }
  return false;
}

// Whether a file of a kind named by `imageKind` holds all of itself; files
// of other kinds are not judged here.
function isWhole(bytes, kind = imageKind(bytes)) {
  if (kind === "jpeg") return jpegIsWhole(bytes);
  if (kind === "png") return pngIsWhole(bytes);
  if (kind === "webp") return bytes.length >= 8 + new DataView(bytes.buffer, bytes.byteOffset + 4, 4).getUint32(0, true);
  return true;
}

// The names of `names` in one run: «a», «b» y «c», or «a», «b», «c» y 2 más.
function nameList(names) {
  // No name keeps a mark that would show it as another.
  const quoted = names.map((name) => `«${name ? withoutHiddenMarks(name) : TEXT.unnamed}»`);
  if (quoted.length > NAMES_SHOWN) return `${quoted.slice(0, NAMES_SHOWN).join(", ")}${TEXT.and}${TEXT.more(quoted.length - NAMES_SHOWN)}`;
  if (quoted.length === 1) return quoted[0];
  return `${quoted.slice(0, -1).join(", ")}${TEXT.and}${quoted.at(-1)}`;
}

// One sentence per reason, in the order the reasons first came up. Each
// refusal is { name, reason }, the reason one of the keys of TEXT above.
function refusalText(refusals) {
  const byReason = new Map();
  for (const { name, reason } of refusals) {
    if (!byReason.has(reason)) byReason.set(reason, []);
    byReason.get(reason).push(name);
  }
  return [...byReason]
    .map(([reason, names]) => {
      const [one, several] = TEXT[reason] ?? TEXT.unreadable;
      return nameList(names) + (names.length === 1 ? one : several);
    })
    .join(" ");
}

export { imageKind, isWhole, refusalText, undecodedReason };
