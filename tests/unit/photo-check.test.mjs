// The photo pages' checks on a chosen file's bytes: which kind of image it
// is, whether it holds all of itself, and how the photos left out are named.
// JPEG files are written segment by segment (the check reads structure, not
// pictures); the pages' tests decode real ones.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { imageKind, isWhole, refusalText } from "../../web/comun/photo-check.js";
import { pngOfRgba } from "../fixtures/png-file.mjs";

const ascii = (text) => [...text].map((c) => c.charCodeAt(0));
const segment = (marker, body) => [0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 0xff, ...body];
const DQT = segment(0xdb, [0, ...Array(64).fill(1)]);
const SOF0 = segment(0xc0, [8, 0, 16, 0, 16, 1, 1, 0x11, 0]);
const SOF2 = segment(0xc2, [8, 0, 16, 0, 16, 1, 1, 0x11, 0]);
const DHT = segment(0xc4, [0, ...Array(16).fill(0).map((_, i) => (i === 0 ? 1 : 0)), 0]);
const SOS = segment(0xda, [1, 1, 0, 0, 63, 0]);
// Coded data: a stuffed 0xFF (followed by 0x00) and a restart marker, as
// cameras write them.
const CODED = [0x12, 0x34, 0xff, 0x00, 0x56, 0xff, 0xd0, 0x78, 0x9a];
const EOI = [0xff, 0xd9];
// An EXIF block with a thumbnail: a small JPEG of its own, end marker included.
const EXIF = segment(0xe1, [...ascii("Exif\0\0"), 0xff, 0xd8, ...DQT, ...SOF0, ...SOS, ...CODED, ...EOI]);

const jpeg = (...parts) => new Uint8Array([0xff, 0xd8, ...parts.flat()]);
const baseline = jpeg(DQT, SOF0, DHT, SOS, CODED, EOI);
// Progressive: several scans, with tables between them.
const progressive = jpeg(DQT, SOF2, DHT, SOS, CODED, DHT, SOS, CODED, SOS, CODED, EOI);
const withThumbnail = jpeg(EXIF, DQT, SOF0, DHT, SOS, CODED, CODED, CODED, EOI);
const cut = (bytes, length) => bytes.subarray(0, length);

const png = pngOfRgba(new Uint8Array(20 * 10 * 4).fill(200), 20, 10);
const iendAt = png.length - 12;
const webp = new Uint8Array([...ascii("RIFF"), 12, 0, 0, 0, ...ascii("WEBPVP8 "), 0, 0, 0, 0]);

describe("whether a photo's file holds all of itself", () => {
  // [what, bytes, kind, whole]
  const cases = [
    ["a baseline JPEG", baseline, "jpeg", true],
    ["a JPEG cut in its coded data", cut(baseline, baseline.length - 5), "jpeg", false],
    ["a JPEG without its last two bytes (the end marker)", cut(baseline, baseline.length - 2), "jpeg", false],
    ["a JPEG cut inside a table", cut(baseline, 30), "jpeg", false],
    ["a JPEG cut after its start marker", cut(baseline, 2), "jpeg", false],
    ["a progressive JPEG", progressive, "jpeg", true],
    ["a progressive JPEG cut after two of its three scans", cut(progressive, progressive.length - CODED.length - SOS.length - 2), "jpeg", false],
    // The thumbnail's end marker is not the photo's.
    ["a JPEG with a thumbnail, cut in the photo's data", cut(withThumbnail, withThumbnail.length - 6), "jpeg", false],
    ["a JPEG with a thumbnail", withThumbnail, "jpeg", true],
    // Phones append a motion clip or their own records after the image.
    ["a JPEG with data after its end", jpeg(DQT, SOF0, DHT, SOS, CODED, EOI, ascii("ftypmp42 and a clip")), "jpeg", true],
    ["a JPEG with fill bytes before its end marker", jpeg(DQT, SOF0, DHT, SOS, CODED, [0xff, 0xff], EOI), "jpeg", true],
    ["a PNG", png, "png", true],
    ["a PNG cut in its image data", cut(png, png.length - 20), "png", false],
    ["a PNG cut just before its end chunk", cut(png, iendAt), "png", false],
    ["a PNG padded with zeros after its end", new Uint8Array([...png, ...Array(64).fill(0)]), "png", true],
    ["a WebP", webp, "webp", true],
    ["a WebP cut short of its stated size", cut(webp, webp.length - 1), "webp", false],
    // Left to the browser to decode or not.
    ["a text file", new Uint8Array(ascii("No es una imagen.\n")), null, true],
    ["a HEIC photo", new Uint8Array([0, 0, 0, 24, ...ascii("ftypheic"), 0, 0, 0, 0]), "photo", true],
    ["a video", new Uint8Array([0, 0, 0, 24, ...ascii("ftypisom"), 0, 0, 0, 0]), null, true],
  ];
  for (const [what, bytes, kind, whole] of cases) {
    test(what, () => {
      assert.equal(imageKind(bytes), kind);
      assert.equal(isWhole(bytes), whole);
    });
  }
});

describe("the photos left out, by name and reason", () => {
  const named = (reason, ...names) => names.map((name) => ({ name, reason }));
  // [refusals, sentence]
  const cases = [
    [named("damaged", "x.jpg"), "«x.jpg» está dañada y no se añadió."],
    [named("damaged", "a.jpg", "b.jpg"), "«a.jpg» y «b.jpg» están dañadas y no se añadieron."],
    [named("notImage", "notas.txt"), "«notas.txt» no es una imagen y no se añadió."],
    [named("unsupported", "foto.heic"), "«foto.heic» tiene un formato de imagen que no se puede abrir y no se añadió."],
    [
      named("vector", "dibujo.svg"),
      "«dibujo.svg» es un dibujo SVG que no se puede convertir y no se añadió. Guárdalo antes como PNG o JPG.",
    ],
    [named("unreadable", "a.png", "b.png", "c.png"), "«a.png», «b.png» y «c.png» no se pudieron leer y no se añadieron."],
    [named("tooLarge", "grande.jpg"), "«grande.jpg» pesa más de 30 MB y no se añadió."],
    // Past three names, the rest are counted.
    [
      named("overLimit", "16.jpg", "17.jpg", "18.jpg", "19.jpg", "20.jpg"),
      "«16.jpg», «17.jpg», «18.jpg» y 2 más no se añadieron: ya hay 15 páginas, el máximo.",
    ],
    // One sentence per reason, in the order they first came up.
    [
      [...named("notImage", "a.txt"), ...named("damaged", "b.jpg"), ...named("notImage", "c.txt")],
      "«a.txt» y «c.txt» no son imágenes y no se añadieron. «b.jpg» está dañada y no se añadió.",
    ],
    // A camera frame or a blob without a name.
    [named("overLimit", ""), "«Foto sin nombre» no se añadió: ya hay 15 páginas, el máximo."],
    // A right-to-left override would show the name as another extension.
    [named("notImage", "factura\u202Egpj.exe"), "«factura-gpj.exe» no es una imagen y no se añadió."],
  ];
  for (const [refusals, sentence] of cases) test(sentence, () => assert.equal(refusalText(refusals), sentence));
});
