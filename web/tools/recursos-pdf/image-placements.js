// How large each image of a PDF is drawn: its pages' content streams (and
// the forms they draw) read with pdf-lib, the transformation followed
// through q, Q and cm up to each Do. No DOM: Node tests load it.

import { concat } from "../../comun/matrices.js";

const WHITE = new Set([0, 9, 10, 12, 13, 32]);
const DELIMITERS = new Set([40, 41, 60, 62, 91, 93, 123, 125, 47, 37]);
const FORM_DEPTH_LIMIT = 12;

// The operators of a content stream with their operands; only numbers and
// names are kept as operands, the rest (strings, arrays, dictionaries,
// inline images) is skipped over.
export function* contentOperators(bytes) {
  let at = 0;
  const operands = [];
  const length = bytes.length;
  const skipString = () => {
    let depth = 0;
    for (; at < length; at += 1) {
      const byte = bytes[at];
      if (byte === 92) at += 1;
      else if (byte === 40) depth += 1;
      else if (byte === 41 && --depth === 0) {
        at += 1;
        return;
      }
    }
  };
  while (at < length) {
    const byte = bytes[at];
    if (WHITE.has(byte)) {
      at += 1;
    } else if (byte === 37) {
      while (at < length && bytes[at] !== 10 && bytes[at] !== 13) at += 1;
    } else if (byte === 40) {
      skipString();
      operands.push(null);
    } else if (byte === 60 && bytes[at + 1] === 60) {
      // A dictionary (of a marked-content operator): skipped whole, nested ones too.
      let depth = 0;
      while (at < length) {
        if (bytes[at] === 60 && bytes[at + 1] === 60) (depth += 1), (at += 2);
        else if (bytes[at] === 62 && bytes[at + 1] === 62) {
          at += 2;
          if (--depth === 0) break;
        } else if (bytes[at] === 40) skipString();
        else at += 1;
      }
      operands.push(null);
    } else if (byte === 60) {
      while (at < length && bytes[at] !== 62) at += 1;
      at += 1;
      operands.push(null);
    } else if (byte === 91 || byte === 93 || byte === 123 || byte === 125) {
      at += 1;
      if (byte === 93) operands.push(null);
    } else if (byte === 47) {
      const start = ++at;
      while (at < length && !WHITE.has(bytes[at]) && !DELIMITERS.has(bytes[at])) at += 1;
      operands.push({ name: String.fromCharCode(...bytes.subarray(start, at)).replace(/#([0-9a-fA-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))) });
    } else {
      const start = at;
      while (at < length && !WHITE.has(bytes[at]) && !DELIMITERS.has(bytes[at])) at += 1;
      if (at === start) {
        at += 1;
        continue;
      }
      const word = String.fromCharCode(...bytes.subarray(start, at));
      const number = Number(word);
      if (word !== "" && Number.isFinite(number) && /^[+-]?(\d+\.?\d*|\.\d+)$/.test(word)) {
        operands.push(number);
        continue;
      }
      if (word === "BI") {
        // An inline image: its data runs from ID to an EI between white space.
        while (at < length && !(bytes[at - 1] !== undefined && WHITE.has(bytes[at - 1]) && bytes[at] === 73 && bytes[at + 1] === 68 && WHITE.has(bytes[at + 2] ?? 32))) at += 1;
        at += 3;
        while (at < length && !(WHITE.has(bytes[at - 1]) && bytes[at] === 69 && bytes[at + 1] === 73 && (at + 2 >= length || WHITE.has(bytes[at + 2])))) at += 1;
        at += 2;
        operands.length = 0;
        continue;
      }
      yield { operator: word, operands: operands.splice(0) };
    }
  }
}

// Map from each image's reference to the largest size it is drawn at, in
// points: { width, height } along the image's own axes.
export function imagePlacements(pdf, { decodeStream }) {
  const { PDFDict, PDFName, PDFRawStream, PDFArray, PDFRef, PDFNumber } = globalThis.PDFLib;
  const { context } = pdf;
  const placements = new Map();
  const XOBJECT = PDFName.of("XObject");
  const SUBTYPE = PDFName.of("Subtype");
  const IMAGE = PDFName.of("Image");
  const FORM = PDFName.of("Form");

  const note = (ref, ctm) => {
    const width = Math.hypot(ctm[0], ctm[1]);
    const height = Math.hypot(ctm[2], ctm[3]);
    const known = placements.get(ref);
    placements.set(ref, { width: Math.max(width, known?.width ?? 0), height: Math.max(height, known?.height ?? 0) });
  };

  const walk = (bytes, resources, start, depth, seenForms) => {
    const xobjects = context.lookup(resources?.get?.(XOBJECT));
    let ctm = start;
    const stack = [];
    for (const { operator, operands } of contentOperators(bytes)) {
      if (operator === "q") stack.push(ctm);
      else if (operator === "Q") ctm = stack.pop() ?? start;
      else if (operator === "cm" && operands.length === 6 && operands.every((value) => typeof value === "number")) {
        ctm = concat(operands, ctm);
      } else if (operator === "Do" && operands[0]?.name && xobjects instanceof PDFDict) {
        const ref = xobjects.get(PDFName.of(operands[0].name));
        const object = context.lookup(ref);
        if (!(ref instanceof PDFRef) || !(object instanceof PDFRawStream)) continue;
        const subtype = object.dict.get(SUBTYPE);
        if (subtype === IMAGE) note(ref, ctm);
        else if (subtype === FORM && depth < FORM_DEPTH_LIMIT && !seenForms.has(ref)) {
          const matrix = context.lookup(object.dict.get(PDFName.of("Matrix")));
          const m =
            matrix instanceof PDFArray && matrix.size() === 6
              ? matrix.asArray().map((part) => (context.lookup(part) instanceof PDFNumber ? context.lookup(part).asNumber() : 0))
              : [1, 0, 0, 1, 0, 0];
          const formResources = context.lookup(object.dict.get(PDFName.of("Resources"))) ?? resources;
          const content = decodeStream(object);
          if (content) walk(content, formResources, concat(m, ctm), depth + 1, new Set([...seenForms, ref]));
        }
      }
    }
  };

  for (const page of pdf.getPages()) {
    const resources = page.node.Resources();
    const contents = context.lookup(page.node.get(PDFName.of("Contents")));
    const parts = contents instanceof PDFArray ? contents.asArray().map((part) => context.lookup(part)) : [contents];
    const decoded = parts.filter((part) => part instanceof PDFRawStream).map((part) => decodeStream(part));
    if (decoded.some((part) => part === null)) continue;
    // The parts of a page's content run as one stream.
    const total = decoded.reduce((sum, part) => sum + part.length + 1, 0);
    const joined = new Uint8Array(total);
    let offset = 0;
    for (const part of decoded) {
      joined.set(part, offset);
      joined[offset + part.length] = 10;
      offset += part.length + 1;
    }
    walk(joined, resources, [1, 0, 0, 1, 0, 0], 0, new Set());
  }
  return placements;
}
