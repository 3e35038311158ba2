// Which images of a PDF the text-keeping compression re-encodes, and how:
// an image drawn with more pixels than the preset's resolution asks for is
// brought down to that resolution and written as a JPEG; everything it
// cannot re-encode faithfully stays as it is. No DOM: Node tests load it.

const POINTS_PER_INCH = 72;
// Smaller images gain nothing worth a second lossy encoding.
const TINY_SIDE = 48;
// Under this gain a new encoding is not worth its loss.
const WORTHWHILE_SCALE = 0.9;

function lib() {
  return globalThis.PDFLib;
}

// What an image stream is, from its dictionary: { width, height, channels,
// encoding: "jpeg" | "raw", predictor } or null for kinds left alone (masks,
// 1-bit, indexed, CMYK, decode arrays, colour keys, JPEG 2000, JBIG2 …).
export function imageKind(stream, context) {
  const { PDFArray, PDFName, PDFNumber, PDFDict } = lib();
  const dict = stream.dict;
  const get = (key) => context.lookup(dict.get(PDFName.of(key)));
  const number = (key) => {
    const value = get(key);
    return value instanceof PDFNumber ? value.asNumber() : null;
  };
  const width = number("Width");
  const height = number("Height");
  if (!width || !height || get("ImageMask")?.asBoolean?.() === true) return null;
  if (get("Mask") !== undefined || get("Decode") !== undefined || get("SMaskInData") !== undefined) return null;
  if (number("BitsPerComponent") !== 8) return null;
  let channels = null;
  let space = get("ColorSpace");
  if (space instanceof PDFArray && space.size() === 2 && context.lookup(space.get(0)) === PDFName.of("ICCBased")) {
    const profile = context.lookup(space.get(1));
    const n = context.lookup(profile?.dict?.get(PDFName.of("N")));
    channels = n instanceof PDFNumber && (n.asNumber() === 1 || n.asNumber() === 3) ? n.asNumber() : null;
  } else if (space === PDFName.of("DeviceRGB")) {
    channels = 3;
  } else if (space === PDFName.of("DeviceGray")) {
    channels = 1;
  }
  if (channels === null) return null;
  let filters = get("Filter");
  if (filters instanceof PDFArray) filters = filters.size() === 1 ? context.lookup(filters.get(0)) : null;
  let parms = get("DecodeParms");
  if (parms instanceof PDFArray) parms = parms.size() === 1 ? context.lookup(parms.get(0)) : null;
  const predictor = parms instanceof PDFDict ? context.lookup(parms.get(PDFName.of("Predictor")))?.asNumber?.() ?? 1 : 1;
  if (filters === PDFName.of("DCTDecode")) return { width, height, channels, encoding: "jpeg", predictor: 1 };
  if (filters === PDFName.of("FlateDecode") || filters === undefined) {
    if (predictor !== 1 && predictor < 10) return null;
    return { width, height, channels, encoding: "raw", predictor };
  }
  return null;
}

// The pixel size an image drawn at `placement` (points along its axes) needs
// at `resolution` pixels per inch, or null when it is not drawn larger.
export function shrunkSize(kind, placement, resolution) {
  if (!kind || !placement) return null;
  if (Math.max(kind.width, kind.height) < TINY_SIDE) return null;
  const neededWidth = (placement.width * resolution) / POINTS_PER_INCH;
  const neededHeight = (placement.height * resolution) / POINTS_PER_INCH;
  // One scale for both axes: the picture keeps its proportions.
  const scale = Math.max(neededWidth / kind.width, neededHeight / kind.height);
  if (!(scale < WORTHWHILE_SCALE)) return null;
  return {
    width: Math.max(1, Math.round(kind.width * scale)),
    height: Math.max(1, Math.round(kind.height * scale)),
  };
}

// Raw samples (1 or 3 channels, 8 bits, optionally PNG-predicted rows) as
// RGBA pixels for a canvas.
export function rgbaPixels(samples, { width, height, channels, predictor }) {
  const rowBytes = width * channels;
  let rows = samples;
  if (predictor >= 10) {
    rows = new Uint8Array(rowBytes * height);
    let previous = new Uint8Array(rowBytes);
    for (let y = 0; y < height; y += 1) {
      const at = y * (rowBytes + 1);
      const type = samples[at];
      const row = rows.subarray(y * rowBytes, (y + 1) * rowBytes);
      for (let x = 0; x < rowBytes; x += 1) {
        const raw = samples[at + 1 + x] ?? 0;
        const left = x >= channels ? row[x - channels] : 0;
        const up = previous[x];
        const upLeft = x >= channels ? previous[x - channels] : 0;
        let value = raw;
        if (type === 1) value = raw + left;
        else if (type === 2) value = raw + up;
        else if (type === 3) value = raw + ((left + up) >> 1);
        else if (type === 4) {
          const p = left + up - upLeft;
          const pa = Math.abs(p - left);
          const pb = Math.abs(p - up);
          const pc = Math.abs(p - upLeft);
          value = raw + (pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft);
        }
        row[x] = value & 255;
      }
      previous = row;
    }
  }
  if (rows.length < rowBytes * height) return null;
  const pixels = new Uint8ClampedArray(width * height * 4);
  for (let i = 0, o = 0; i < width * height; i += 1, o += 4) {
    if (channels === 1) {
      pixels[o] = pixels[o + 1] = pixels[o + 2] = rows[i];
    } else {
      pixels[o] = rows[i * 3];
      pixels[o + 1] = rows[i * 3 + 1];
      pixels[o + 2] = rows[i * 3 + 2];
    }
    pixels[o + 3] = 255;
  }
  return pixels;
}

// The image's new stream: a JPEG of `size` in DeviceRGB, keeping the soft
// mask, rendering intent and interpolation of the old one.
export function jpegImageStream(oldStream, jpegBytes, size, context) {
  const { PDFName, PDFRawStream, PDFNumber } = lib();
  const dict = context.obj({
    Type: "XObject",
    Subtype: "Image",
    Width: PDFNumber.of(size.width),
    Height: PDFNumber.of(size.height),
    ColorSpace: "DeviceRGB",
    BitsPerComponent: 8,
    Filter: "DCTDecode",
  });
  for (const key of ["SMask", "Intent", "Interpolate", "OC", "Metadata"]) {
    const value = oldStream.dict.get(PDFName.of(key));
    if (value !== undefined) dict.set(PDFName.of(key), value);
  }
  return PDFRawStream.of(dict, jpegBytes);
}
