// The scanner's rules that need no page: which photos are taken, what the
// counts and page labels say, what the PDF is called and where each sheet
// sits on its A4 page. Runs in Node as it does in the page.

const TEXT = {
  added: " fotos añadidas · ",
  crops: " recortes automáticos.",
  skipped: " fotos no se añadieron. Límite: 15 páginas y 30 MB por foto.",
  page: "Página ",
  of: " de ",
  preparingPage: "Preparando página ",
  defaultName: "Documento escaneado",
};

const MAX_SHEETS = 15;
const MAX_PHOTO_BYTES = 30 * 1024 * 1024;
const A4_LONG = 841.89;
const A4_SHORT = 595.28;
const PAGE_MARGIN = 10;

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

// Whether a photo of `size` bytes may join a list of `count` sheets.
function admits(count, size) {
  return count < MAX_SHEETS && size <= MAX_PHOTO_BYTES;
}

function addedText(added, crops, skipped) {
  const counts = `${added}${TEXT.added}${crops}${TEXT.crops}`;
  return skipped > 0 ? `${counts} ${skipped}${TEXT.skipped}` : counts;
}

// Labels count from one; `index` counts from zero.
const pageLabel = (index) => `${TEXT.page}${index + 1}`;
const pageHeading = (index, count) => `${pageLabel(index)}${TEXT.of}${count}`;
const preparingText = (index, count) => `${TEXT.preparingPage}${index + 1}${TEXT.of}${count}…`;

// What the user typed, without a typed ".pdf" and with the characters no
// file system takes replaced, or the default name when nothing is left.
function fileName(text) {
  const base = text
    .trim()
    .replace(/\.pdf$/i, "")
    .replace(/[\\/:*?"<>|]/g, "-");
  return `${base || TEXT.defaultName}.pdf`;
}

// Wider than tall: landscape A4; otherwise (squares too) portrait. The image
// fills the page up to a margin, enlarged or reduced, centred.
function placement(imageWidth, imageHeight) {
  const [pageWidth, pageHeight] = imageWidth > imageHeight ? [A4_LONG, A4_SHORT] : [A4_SHORT, A4_LONG];
  const scale = Math.min((pageWidth - 2 * PAGE_MARGIN) / imageWidth, (pageHeight - 2 * PAGE_MARGIN) / imageHeight);
  const width = imageWidth * scale;
  const height = imageHeight * scale;
  return { page: [pageWidth, pageHeight], x: (pageWidth - width) / 2, y: (pageHeight - height) / 2, width, height };
}

// Which sheet is current after the current one at `index` was removed from
// a list that now holds `count`: the one that took its place, or the last.
function afterRemoval(index, count) {
  return clamp(index, 0, Math.max(0, count - 1));
}

export {
  MAX_PHOTO_BYTES,
  MAX_SHEETS,
  addedText,
  admits,
  afterRemoval,
  clamp,
  fileName,
  pageHeading,
  pageLabel,
  placement,
  preparingText,
};
