// Share of the known words (from `lines`) that a read or recognised text
// holds, accents included: how much of a page's text OCR or pdftotext found.
export function wordShare(text, lines) {
  const words = (value) => value.split(/[\s¿?¡!.,;:]+/).filter(Boolean);
  const seen = new Set(words(text));
  const expected = words(lines.join(" "));
  return expected.filter((word) => seen.has(word)).length / expected.length;
}
