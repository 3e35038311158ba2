// What a text element may hold: the writer sets text in the standard
// Helvetica, which pdf-lib encodes as WinAnsi (Windows-1252), so any other
// character would only be refused at "Preparar PDF". The page checks here,
// before the element is placed. No DOM.

import { Refusal } from "./geometry.js";

const TEXT = {
  unwritable: (characters) => {
    const named = characters.map((character) => `«${character}»`);
    const list = named.length === 1 ? named[0] : `${named.slice(0, -1).join(", ")} y ${named.at(-1)}`;
    return `${list} ${named.length === 1 ? "no se puede" : "no se pueden"} escribir con la fuente del PDF.`;
  },
};

// Windows-1252 beyond Latin-1: the characters of its codes 0x80 to 0x9F that
// Helvetica has.
const WIN_ANSI_EXTRAS = new Set("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");

function writable(character) {
  const code = character.codePointAt(0);
  return (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff) || WIN_ANSI_EXTRAS.has(character);
}

const graphemes = new Intl.Segmenter("es", { granularity: "grapheme" });
// Characters that show nothing on their own inside «»: named by their code.
const INVISIBLE = /^[\p{C}\p{Z}\p{M}]+$/u;

const codeName = (text) =>
  [...text].map((c) => `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}`).join(" ");

// The characters of `text` the font cannot write, each once, in the order
// typed; a character is what the person sees as one (an emoji with its
// selector, a flag, a letter with its marks).
function unwritableCharacters(text) {
  const found = [];
  for (const { segment } of graphemes.segment(text)) {
    if ([...segment].every(writable)) continue;
    const name = INVISIBLE.test(segment) ? codeName(segment) : segment;
    if (!found.includes(name)) found.push(name);
  }
  return found;
}

// The text a field's value places: trimmed, composed (an accent typed as its
// own mark becomes the accented letter the font has), and with tabs and line
// breaks as single spaces, as the screen's canvas draws them. Throws a
// Refusal naming the characters the font cannot write.
function placedText(value) {
  const text = value.normalize("NFC").replace(/[\t\n\f\r]/g, " ").trim();
  const unwritable = unwritableCharacters(text);
  if (unwritable.length > 0) throw new Refusal(TEXT.unwritable(unwritable));
  return text;
}

export { TEXT, placedText, unwritableCharacters };
