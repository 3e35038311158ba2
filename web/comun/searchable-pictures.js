// A PDF of pictures made searchable: each page's picture recognised in
// Spanish and its words written invisibly over where it is drawn. Shared by
// the scanner and "Fotos a PDF".

import { library } from "./classic-libraries.js";
import { writeInvisibleWords } from "./invisible-text.js";
import { recognizeWords } from "./ocr-words.js";

// `count` pictures: `picture(index)` draws the index-th on a new canvas (let
// go once read), `placeOf(index)` gives { page, box }, the pdf-lib page and
// where on it the picture lies ({ x, y, width, height } in points, upright).
// `report(index, count)` before each; the abort of `signal` ends it.
export async function writeSearchableText(pdf, count, { picture, placeOf, report = () => {}, signal }) {
  const [engine, pdfLib] = await Promise.all([library("Tesseract"), library("PDFLib")]);
  const font = await pdf.embedFont(pdfLib.StandardFonts.Helvetica);
  await recognizeWords(engine, count, {
    signal,
    picture: async (index) => {
      report(index, count);
      return picture(index);
    },
    done: (index, words, canvas) => {
      const { page, box } = placeOf(index);
      const toPage = (x, y) => [box.x + (x * box.width) / canvas.width, box.y + box.height - (y * box.height) / canvas.height];
      writeInvisibleWords(page, words, { font, toPage });
    },
  });
}
