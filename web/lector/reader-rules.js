// The DOM-free rules of the reader tools: page texts from text rows and OCR
// lines, the rows that an export takes from a page, picture scales and the
// names of the files produced.

// Small pages are never enlarged more than this for a picture.
const MAX_PICTURE_SCALE = 3;

function hasText(text) {
  return /\S/.test(text);
}

// Rows with at least one cell; rows of whitespace-only fragments have none.
function rowsHaveText(rows) {
  return rows.some((row) => row.length > 0);
}

// Cells joined by one space, rows by a line feed.
function textOfRows(rows) {
  return rows.map((row) => row.map((cell) => cell.text).join(" ")).join("\n");
}

// The lines of an OCR text that hold anything but whitespace, each as a row
// of one cell at the left edge; the line itself stays untrimmed.
function linesAsRows(text) {
  return text
    .split(/\r?\n/)
    .filter(hasText)
    .map((line) => [{ text: line, x: 0 }]);
}

// What an export takes from a page: its text rows, or the OCR text
// recognised earlier when the page has no text of its own.
function exportRows(rows, scanned) {
  if (!rowsHaveText(rows) && scanned !== undefined) return linesAsRows(scanned);
  return rows;
}

// Scale of a page picture whose longer side comes to `limit` pixels, but at
// most threefold.
function pictureScale(width, height, limit) {
  return Math.min(MAX_PICTURE_SCALE, limit / Math.max(width, height));
}

// The document's name without a final ".pdf" in any letter case.
function baseName(name) {
  return String(name).replace(/\.pdf$/i, "");
}

function exportName(name, format) {
  return `${baseName(name)}.${format}`;
}

function searchableCopyName(name) {
  return `${baseName(name)}-buscable.pdf`;
}

function pictureWordName(name, pageNumber) {
  return `${baseName(name)}-pagina-${pageNumber}-con-imagen.docx`;
}

export {
  baseName,
  exportName,
  exportRows,
  hasText,
  linesAsRows,
  pictureScale,
  pictureWordName,
  searchableCopyName,
  rowsHaveText,
  textOfRows,
};
