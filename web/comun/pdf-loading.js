// Loading a PDF with pdf-lib, with the length of every stream read right.
//
// pdf-lib cannot follow an indirect /Length while it parses, so it searches
// for "endstream" and ends the data at the first end-of-line before it. Data
// whose last byte is CR followed by the LF end-of-line then loses that byte,
// which breaks compressed streams. Here the stream is measured by its /Length
// object once the whole file is read, and re-read where the two disagree.

const STREAM = [...'stream'].map((c) => c.charCodeAt(0));
const ENDSTREAM = [...'endstream'].map((c) => c.charCodeAt(0));
const CR = 13;
const LF = 10;
// In the order pdf-lib tries them: the longest end-of-line first.
const STREAM_KEYWORDS = [[...STREAM, 32, CR, LF], [...STREAM, CR, LF], [...STREAM, CR], [...STREAM, LF], STREAM];
const WHITESPACE = new Set([0, 9, 10, 12, 13, 32]);

// Streams whose /Length was not yet known when they were read, per document.
const unmeasured = new WeakMap();


// True when `bytes` (a pdf-lib ByteStream) holds "endstream" after optional
// white space from `offset`.
function endstreamFollows(bytes, offset) {
  const { length } = bytes.bytes;
  let at = offset;
  while (at < length && WHITESPACE.has(bytes.peekAt(at))) at += 1;
  if (at + ENDSTREAM.length > length) return false;
  return ENDSTREAM.every((byte, i) => bytes.peekAt(at + i) === byte);
}

function installStreamReading({ PDFObjectParser, PDFRawStream, PDFName, PDFNumber, PDFRef }) {
  const parser = PDFObjectParser.prototype;
  if (parser.folventoStreamReading) return;
  const LENGTH = PDFName.of("Length");

  // pdf-lib's own steps, except that an indirect /Length already read counts
  // as a direct one and one not yet read is settled after loading.
  parser.parseDictOrStream = function parseDictOrStream() {
    const startPos = this.bytes.position();
    const dict = this.parseDict();
    this.skipWhitespaceAndComments();
    if (!STREAM_KEYWORDS.some((keyword) => this.matchKeyword(keyword))) return dict;
    const start = this.bytes.offset();
    const declared = dict.get(LENGTH);
    const length = declared instanceof PDFRef ? this.context.lookup(declared) : declared;
    let end = null;
    if (length instanceof PDFNumber && endstreamFollows(this.bytes, start + length.asNumber())) {
      end = start + length.asNumber();
      this.bytes.moveTo(end);
      this.skipWhitespaceAndComments();
      this.matchKeyword(ENDSTREAM);
    } else {
      this.bytes.moveTo(start);
      end = this.findEndOfStreamFallback(startPos);
    }
    const stream = PDFRawStream.of(dict, this.bytes.slice(start, end));
    if (declared instanceof PDFRef && !(length instanceof PDFNumber)) {
      if (!unmeasured.has(this.context)) unmeasured.set(this.context, []);
      unmeasured.get(this.context).push({ stream, source: this.bytes, start, lengthRef: declared });
    }
    return stream;
  };
  parser.folventoStreamReading = true;
}

function measureLateStreams(pdf, { PDFNumber }) {
  const pending = unmeasured.get(pdf.context) ?? [];
  unmeasured.delete(pdf.context);
  for (const { stream, source, start, lengthRef } of pending) {
    const length = pdf.context.lookup(lengthRef);
    if (!(length instanceof PDFNumber)) continue;
    const size = length.asNumber();
    if (!Number.isInteger(size) || size < 0 || size === stream.contents.length) continue;
    if (!endstreamFollows(source, start + size)) continue;
    stream.contents = source.slice(start, start + size);
  }
}

// PDFDocument.load with every stream's data as its /Length says; `library`
// is pdf-lib (the page's global unless given).
export async function loadPdf(bytes, { library = globalThis.PDFLib, ...options } = {}) {
  installStreamReading(library);
  const pdf = await library.PDFDocument.load(bytes, options);
  measureLateStreams(pdf, library);
  return pdf;
}
