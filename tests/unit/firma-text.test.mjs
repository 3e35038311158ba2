// What the edit-and-sign page lets a text element hold: the characters that
// pdf-lib's Helvetica (WinAnsi) writes, checked against the library itself,
// and the Spanish refusal naming the others.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { PDFDocument, StandardFonts } from "pdf-lib";
import { TEXT, placedText, unwritableCharacters } from "../../web/tools/firma/pdf-text.js";

// True when the writer's font takes `text`, as drawText would find out.
async function libraryWriter() {
  const font = await (await PDFDocument.create()).embedFont(StandardFonts.Helvetica);
  return (text) => {
    try {
      font.encodeText(text);
      return true;
    } catch {
      return false;
    }
  };
}

describe("the characters the PDF's font writes", () => {
  test("agree with pdf-lib for every character of the basic plane and some beyond", async () => {
    const writes = await libraryWriter();
    const disagreements = [];
    const beyond = [0x1f642, 0x1f600, 0x10000, 0x1d400, 0x10ffff];
    for (let code = 0; code <= 0xffff; code += 1) {
      // Lone surrogates are no characters; pairs are tried below.
      if (code >= 0xd800 && code <= 0xdfff) continue;
      const character = String.fromCodePoint(code);
      if ((unwritableCharacters(character).length === 0) !== writes(character)) disagreements.push(code.toString(16));
    }
    for (const code of beyond) {
      const character = String.fromCodePoint(code);
      if ((unwritableCharacters(character).length === 0) !== writes(character)) disagreements.push(code.toString(16));
    }
    assert.deepEqual(disagreements, []);
  });

  test("each character that cannot be written is named once, in the order typed", () => {
    const cases = [
      // [text, characters named]
      ["Ana Pérez, 5 € — “ok”", []],
      ["Łukasz Łoś", ["Ł", "ś"]],
      // An emoji with its presentation selector, a flag and a family are one character each.
      ["❤️ 🇪🇸 👨‍👩‍👧 ❤️", ["❤️", "🇪🇸", "👨‍👩‍👧"]],
      // A letter with a mark that has no single Windows-1252 form.
      ["ẹ", ["ẹ"]],
      // Invisible characters by their code.
      ["a\u200bb\u00ad", ["U+200B"]],
      ["\u0007", ["U+0007"]],
    ];
    for (const [text, expected] of cases) assert.deepEqual(unwritableCharacters(text), expected, JSON.stringify(text));
  });
});

describe("the text placed", () => {
  test("is trimmed, composed and kept to one line of plain spaces", () => {
    const cases = [
      // [typed, placed]
      ["  Ana  ", "Ana"],
      // "é" typed as "e" and a combining accent becomes the one character the font has.
      ["Jose\u0301", "José"],
      // A tab pasted in is a space on screen; the writer would make it four.
      ["a\tb", "a b"],
      ["\t", ""],
    ];
    for (const [typed, expected] of cases) assert.equal(placedText(typed), expected, JSON.stringify(typed));
  });

  test("with characters the font lacks, is refused with one sentence naming them", () => {
    const cases = [
      // [typed, refusal]
      ["Firmado 🙂", "«🙂» no se puede escribir con la fuente del PDF."],
      ["Łukasz Łoś", "«Ł» y «ś» no se pueden escribir con la fuente del PDF."],
      ["Ω ≈ ❤️", "«Ω», «≈» y «❤️» no se pueden escribir con la fuente del PDF."],
    ];
    for (const [typed, expected] of cases) {
      assert.throws(() => placedText(typed), { name: "Refusal", message: expected }, typed);
    }
    assert.equal(TEXT.unwritable(["Ł"]), "«Ł» no se puede escribir con la fuente del PDF.");
  });
});
