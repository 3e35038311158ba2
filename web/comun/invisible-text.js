// Recognised words written over a page picture as invisible text (render
// mode 3), each placed and stretched over its picture, so the page looks the
// same and its text can be found, selected and copied. pdf-lib comes from the
// page's global (or a Node test's).

function lib() {
  return globalThis.PDFLib;
}

// Each character the font can write, else its plain letters (without
// accents, ligatures taken apart), else nothing: a word never fails the save.
export function writableText(font, text) {
  let kept = "";
  for (const character of String(text)) {
    for (const candidate of [character, character.normalize("NFKD").replace(/\p{M}/gu, "")]) {
      if (candidate === "") continue;
      try {
        font.encodeText(candidate);
        kept += candidate;
        break;
      } catch {
        // Not in the font's encoding: try the next form, or drop it.
      }
    }
  }
  return kept;
}

// Writes `words` ([{ text, bbox: { x0, y0, x1, y1 }, baseline? }], in the
// picture's pixels, origin top-left) onto `page`. `toPage(x, y)` maps a
// picture pixel to the page's user space [x, y]. Returns how many words went.
export function writeInvisibleWords(page, words, { font, toPage }) {
  const {
    beginText,
    endText,
    popGraphicsState,
    pushGraphicsState,
    setCharacterSqueeze,
    setFontAndSize,
    setTextMatrix,
    setTextRenderingMode,
    showText,
    TextRenderingMode,
  } = lib();
  const fontName = page.node.newFontDictionary(font.name, font.ref);
  const operators = [pushGraphicsState(), beginText(), setTextRenderingMode(TextRenderingMode.Invisible)];
  let written = 0;
  for (const word of words) {
    const text = writableText(font, word.text ?? "").trim();
    const { x0, y0, x1, y1 } = word.bbox ?? {};
    if (text === "" || !(x1 > x0) || !(y1 > y0)) continue;
    // The baseline where the engine found one, else the box's foot.
    const baseY = Number.isFinite(word.baseline?.y0) && word.baseline.y0 > y0 && word.baseline.y0 <= y1 ? word.baseline.y0 : y1;
    const [ox, oy] = toPage(x0, baseY);
    const [rx, ry] = toPage(x1, baseY);
    const [tx, ty] = toPage(x0, y0);
    const length = Math.hypot(rx - ox, ry - oy);
    const height = Math.hypot(tx - ox, ty - oy);
    if (!(length > 0) || !(height > 0)) continue;
    const cos = (rx - ox) / length;
    const sin = (ry - oy) / length;
    const size = height;
    const natural = font.widthOfTextAtSize(text, size);
    if (!(natural > 0)) continue;
    operators.push(
      setFontAndSize(fontName, size),
      setCharacterSqueeze((100 * length) / natural),
      setTextMatrix(cos, sin, -sin, cos, ox, oy),
      showText(font.encodeText(text)),
    );
    written += 1;
  }
  operators.push(endText(), popGraphicsState());
  if (written === 0) return 0;
  // The page's own content may leave its graphics state changed: it is set
  // apart, and the words follow in a stream of their own, in the page's
  // plain coordinates.
  const { context } = page.doc;
  page.node.normalize();
  if (page.node.Contents()) {
    const start = context.register(context.contentStream([pushGraphicsState()]));
    const end = context.register(context.contentStream([popGraphicsState()]));
    page.node.wrapContentStreams(start, end);
  }
  page.node.addContentStream(context.register(context.contentStream(operators)));
  return written;
}
