// Text rows of a PDF page and the Word/Excel packages built from them.
// No DOM access: the page and the Node tests load this module unchanged.

const WORD_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const WORKBOOK_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

const XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const PACKAGE_RELATIONSHIPS_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
const CONTENT_TYPES_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
const OFFICE_RELATIONSHIPS_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const WORD_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const WORD_DRAWING_NS = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const DRAWING_NS = "http://schemas.openxmlformats.org/drawingml/2006/main";
const PICTURE_NS = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const SHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

const RELATIONSHIP_TYPE = {
  officeDocument: `${OFFICE_RELATIONSHIPS_NS}/officeDocument`,
  image: `${OFFICE_RELATIONSHIPS_NS}/image`,
  worksheet: `${OFFICE_RELATIONSHIPS_NS}/worksheet`,
};

// Box the page picture is fitted into, in EMU (about 14.86 by 15.28 cm).
const PICTURE_BOX_WIDTH = 5350000;
const PICTURE_BOX_HEIGHT = 5500000;

// A workbook holds columns "A" to "XFD".
const MAX_COLUMNS = 16384;
// Cells starting within this many points right of a column start share its column.
const COLUMN_SPAN = 12;

const DEFAULT_HEIGHT = 10;

// Everything XML 1.0 forbids; with the u flag an unpaired surrogate is a code
// point of its own outside these ranges, so it goes too.
const FORBIDDEN_IN_XML = /[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu;
const ENTITIES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" };

function xmlText(value) {
  return String(value)
    .replace(FORBIDDEN_IN_XML, "")
    .replace(/[&<>"']/g, (character) => ENTITIES[character]);
}

function columnLetters(index) {
  let letters = "";
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) {
    letters = String.fromCharCode(65 + ((n - 1) % 26)) + letters;
  }
  return letters;
}

// ---- Text rows ---------------------------------------------------------

function fragmentOf(item, viewport) {
  const [x, y] = viewport.convertToViewportPoint(item.transform[4], item.transform[5]);
  return {
    text: item.str.replace(/\s+/g, " "),
    x,
    y,
    width: Math.abs(item.width) || 0,
    height: Math.abs(item.height) || DEFAULT_HEIGHT,
  };
}

function rowTolerance(height) {
  return Math.min(5, Math.max(2, 0.28 * height));
}

function cellsOfRow(fragments) {
  fragments.sort((a, b) => a.x - b.x);
  const cells = [];
  let space = false;
  for (const fragment of fragments) {
    const trimmed = fragment.text.trim();
    if (trimmed === "") {
      space = true;
      continue;
    }
    const right = fragment.x + fragment.width;
    const trailing = /\s$/.test(fragment.text);
    const last = cells[cells.length - 1];
    const gap = last ? fragment.x - last.right : 0;
    if (last && gap < Math.max(6, 0.65 * fragment.height)) {
      // Runs of one word often come with no gap and no space; keep them whole.
      const spaced = space || last.trailing || /^\s/.test(fragment.text)
        || gap > Math.max(0.65, 0.14 * fragment.height);
      last.text += spaced ? ` ${trimmed}` : trimmed;
      last.right = Math.max(last.right, right);
      last.trailing = trailing;
    } else {
      cells.push({ text: trimmed, x: fragment.x, right, trailing });
    }
    space = false;
  }
  return cells;
}

function rowsOf(textContent, viewport) {
  const fragments = [];
  for (const item of textContent.items) {
    if (item.str && item.transform) fragments.push(fragmentOf(item, viewport));
  }
  fragments.sort((a, b) => a.y - b.y || a.x - b.x);

  // A row keeps the y of the fragment that opened it, so a slowly sloping
  // line is split once it drifts past the tolerance.
  const rows = [];
  let row = null;
  for (const fragment of fragments) {
    if (row && Math.abs(fragment.y - row.y) <= rowTolerance(fragment.height)) {
      row.fragments.push(fragment);
    } else {
      row = { y: fragment.y, fragments: [fragment] };
      rows.push(row);
    }
  }
  return rows.map((each) => cellsOfRow(each.fragments));
}

// ---- Shared package parts ----------------------------------------------

function relationshipsXml(relationships) {
  const items = relationships.map(({ id, type, target }) =>
    `<Relationship Id="${id}" Type="${type}" Target="${target}"/>`);
  return `${XML_DECLARATION}<Relationships xmlns="${PACKAGE_RELATIONSHIPS_NS}">${items.join("")}</Relationships>`;
}

function contentTypesXml({ jpeg, overrides }) {
  const entries = [
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
    '<Default Extension="xml" ContentType="application/xml"/>',
  ];
  if (jpeg) entries.push('<Default Extension="jpg" ContentType="image/jpeg"/>');
  for (const { partName, contentType } of overrides) {
    entries.push(`<Override PartName="${partName}" ContentType="${contentType}"/>`);
  }
  return `${XML_DECLARATION}<Types xmlns="${CONTENT_TYPES_NS}">${entries.join("")}</Types>`;
}

// ---- Word document -----------------------------------------------------

function pictureExtent(width, height) {
  const scale = Math.min(PICTURE_BOX_WIDTH / width, PICTURE_BOX_HEIGHT / height);
  return { cx: Math.round(width * scale), cy: Math.round(height * scale) };
}

function pictureParagraph({ cx, cy }) {
  return "<w:p><w:r><w:drawing>"
    + `<wp:inline xmlns:wp="${WORD_DRAWING_NS}">`
    + `<wp:extent cx="${cx}" cy="${cy}"/>`
    + '<wp:docPr id="1" name="Página original"/>'
    + `<a:graphic xmlns:a="${DRAWING_NS}"><a:graphicData uri="${PICTURE_NS}">`
    + `<pic:pic xmlns:pic="${PICTURE_NS}">`
    + '<pic:nvPicPr><pic:cNvPr id="0" name="pagina.jpg"/><pic:cNvPicPr/></pic:nvPicPr>'
    + `<pic:blipFill><a:blip xmlns:r="${OFFICE_RELATIONSHIPS_NS}" r:embed="rId1"/>`
    + "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
    + `<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${cx}" cy="${cy}"/></a:xfrm>`
    + '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>'
    + "</pic:pic></a:graphicData></a:graphic></wp:inline>"
    + "</w:drawing></w:r></w:p>";
}

const PAGE_BREAK_PARAGRAPH = '<w:p><w:r><w:br w:type="page"/></w:r></w:p>';

function textParagraph(row) {
  const text = row.map((cell) => cell.text).join("  ");
  return `<w:p><w:r><w:t xml:space="preserve">${xmlText(text)}</w:t></w:r></w:p>`;
}

function documentXml(pages, extent) {
  const body = [];
  if (extent) body.push(pictureParagraph(extent));
  pages.forEach((rows, index) => {
    if (index > 0) body.push(PAGE_BREAK_PARAGRAPH);
    for (const row of rows) body.push(textParagraph(row));
  });
  body.push("<w:sectPr/>");
  return `${XML_DECLARATION}<w:document xmlns:w="${WORD_NS}"><w:body>${body.join("")}</w:body></w:document>`;
}

function wordParts(pages, picture) {
  let extent = null;
  if (picture) {
    // A size that is not positive would give NaN or infinite extents and a
    // package that no reader opens; refuse it instead of writing one.
    if (!(picture.width > 0 && picture.height > 0 && Number.isFinite(picture.width)
      && Number.isFinite(picture.height))) {
      throw new RangeError();
    }
    extent = pictureExtent(picture.width, picture.height);
  }
  const parts = [["_rels/.rels", relationshipsXml([
    { id: "rId1", type: RELATIONSHIP_TYPE.officeDocument, target: "word/document.xml" },
  ])]];
  if (picture) {
    parts.push(["word/media/pagina.jpg", picture.bytes]);
    parts.push(["word/_rels/document.xml.rels", relationshipsXml([
      { id: "rId1", type: RELATIONSHIP_TYPE.image, target: "media/pagina.jpg" },
    ])]);
  }
  parts.push(["word/document.xml", documentXml(pages, extent)]);
  parts.push(["[Content_Types].xml", contentTypesXml({
    jpeg: Boolean(picture),
    overrides: [{
      partName: "/word/document.xml",
      contentType: "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    }],
  })]);
  return parts;
}

// ---- Workbook ----------------------------------------------------------

function isTableForm(rows) {
  return rows.length > 0 && rows[0].length > 0 && Array.isArray(rows[0][0]);
}

function leftEdge(cell) {
  return Number.isFinite(cell.x) ? cell.x : 0;
}

function columnStarts(rows) {
  const lefts = [];
  for (const row of rows) for (const cell of row) lefts.push(leftEdge(cell));
  lefts.sort((a, b) => a - b);
  const starts = [];
  for (const x of lefts) {
    if (starts.length === 0 || x - starts[starts.length - 1] > COLUMN_SPAN) starts.push(x);
  }
  return starts;
}

// Starts are sorted, so the nearest one is a neighbour of x's insertion
// point; on equal distance the left one wins.
function nearestColumn(starts, x) {
  let low = 0;
  let high = starts.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (starts[middle] > x) high = middle; else low = middle + 1;
  }
  if (low === 0) return 0;
  if (low === starts.length) return low - 1;
  return x - starts[low - 1] <= starts[low] - x ? low - 1 : low;
}

function textCellXml(reference, text) {
  return `<c r="${reference}" t="inlineStr"><is><t xml:space="preserve">${xmlText(text)}</t></is></c>`;
}

function rowXml(number, cells) {
  return cells.length === 0 ? `<row r="${number}"/>` : `<row r="${number}">${cells.join("")}</row>`;
}

function textFormRowsXml(rows) {
  const starts = columnStarts(rows);
  return rows.map((row, index) => {
    const texts = new Map();
    for (const cell of row) {
      const column = nearestColumn(starts, leftEdge(cell));
      if (column >= MAX_COLUMNS) continue;
      texts.set(column, texts.has(column) ? `${texts.get(column)} ${cell.text}` : cell.text);
    }
    const number = index + 1;
    const cells = [...texts.keys()].sort((a, b) => a - b)
      .map((column) => textCellXml(`${columnLetters(column)}${number}`, texts.get(column)));
    return rowXml(number, cells);
  });
}

function tableFormRowsXml(rows) {
  return rows.map((row, index) => {
    const number = index + 1;
    const cells = [];
    // Cells past "XFD" could not be referenced; the table mode never gets near.
    const count = Math.min(row.length, MAX_COLUMNS);
    for (let column = 0; column < count; column += 1) {
      const value = row[column][0];
      const reference = `${columnLetters(column)}${number}`;
      // String(number) is the shortest form that reads back as the same double.
      // NaN and infinities have no numeric cell form, so they stay visible as text.
      if (typeof value === "number" && Number.isFinite(value)) {
        cells.push(`<c r="${reference}"><v>${String(value)}</v></c>`);
      } else {
        cells.push(textCellXml(reference, value ?? ""));
      }
    }
    return rowXml(number, cells);
  });
}

function worksheetXml(rows) {
  const rowsXml = isTableForm(rows) ? tableFormRowsXml(rows) : textFormRowsXml(rows);
  return `${XML_DECLARATION}<worksheet xmlns="${SHEET_NS}"><sheetData>${rowsXml.join("")}</sheetData></worksheet>`;
}

function workbookParts(pages) {
  const numbers = pages.map((_, index) => index + 1);
  const sheets = numbers.map((n) => `<sheet name="Página ${n}" sheetId="${n}" r:id="rId${n}"/>`);
  const parts = [
    ["_rels/.rels", relationshipsXml([
      { id: "rId1", type: RELATIONSHIP_TYPE.officeDocument, target: "xl/workbook.xml" },
    ])],
    ["xl/workbook.xml", `${XML_DECLARATION}<workbook xmlns="${SHEET_NS}" xmlns:r="${OFFICE_RELATIONSHIPS_NS}">`
      + `<sheets>${sheets.join("")}</sheets></workbook>`],
    ["xl/_rels/workbook.xml.rels", relationshipsXml(numbers.map((n) => (
      { id: `rId${n}`, type: RELATIONSHIP_TYPE.worksheet, target: `worksheets/sheet${n}.xml` })))],
  ];
  pages.forEach((rows, index) => parts.push([`xl/worksheets/sheet${index + 1}.xml`, worksheetXml(rows)]));
  parts.push(["[Content_Types].xml", contentTypesXml({
    jpeg: false,
    overrides: [
      {
        partName: "/xl/workbook.xml",
        contentType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
      },
      ...numbers.map((n) => ({
        partName: `/xl/worksheets/sheet${n}.xml`,
        contentType: "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml",
      })),
    ],
  })]);
  return parts;
}

// ---- Package -------------------------------------------------------------

// Archive is the ZIP library's constructor (the page passes window.JSZip);
// taking it as an argument keeps this module free of globals.
async function officeFile(format, pages, Archive, picture) {
  const word = format === "docx";
  const parts = word ? wordParts(pages, picture) : workbookParts(pages);
  const archive = new Archive();
  // Folder entries are left out, as Office itself writes its packages.
  for (const [name, content] of parts) archive.file(name, content, { createFolders: false });
  return archive.generateAsync({
    type: "blob",
    mimeType: word ? WORD_TYPE : WORKBOOK_TYPE,
    compression: "DEFLATE",
  });
}

export { rowsOf, officeFile, columnLetters, xmlText, pictureExtent };
