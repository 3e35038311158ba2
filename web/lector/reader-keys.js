// Which viewer step a key press asks for, kept free of the DOM so Node can test it.
//
// `where` describes the focus: `inField` (a text field, list or editable area
// has it, so its own keys win), `onSheet` (the page area has it), and, for
// the page area, whether its scrolling stands at its top or bottom edge.

const PAGE_KEYS = { PageDown: "next", PageUp: "previous", Home: "first", End: "last" };
const ZOOM_KEYS = { "+": "zoomIn", "=": "zoomIn", "-": "zoomOut", "0": "fit" };

function viewerStep(key, where) {
  const { ctrlKey = false, metaKey = false, altKey = false, shiftKey = false } = key;
  if ((ctrlKey || metaKey) && !altKey) return ZOOM_KEYS[key.key] ?? null;
  if (ctrlKey || metaKey || altKey || shiftKey || where.inField) return null;
  if (key.key in PAGE_KEYS) return PAGE_KEYS[key.key];
  if (!where.onSheet) return null;
  if (key.key === "ArrowRight") return "next";
  if (key.key === "ArrowLeft") return "previous";
  // Up and down scroll a page taller than the sheet, and turn it at the edge.
  if (key.key === "ArrowDown" && where.atBottom) return "next";
  if (key.key === "ArrowUp" && where.atTop) return "previous";
  return null;
}

export { viewerStep };
