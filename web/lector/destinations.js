// Destinations of the open document (bookmarks, links): the page they name
// and the point of it they bring into view. Page references are resolved
// once each; a destination that leads nowhere resolves to null.

// Resolves a PDF.js destination (a name or an explicit array) of `doc` to
// { pageNumber, view }, `view` being the entries after the page ("XYZ",
// left, top, zoom …) with kinds as plain strings.
export function destinationResolver(doc) {
  const pageIndexOf = new Map();
  const indexOfRef = (ref) => {
    const key = `${ref.num} ${ref.gen}`;
    if (!pageIndexOf.has(key)) pageIndexOf.set(key, doc.getPageIndex(ref).catch(() => null));
    return pageIndexOf.get(key);
  };
  return async function resolve(dest) {
    let explicit = dest;
    try {
      if (typeof dest === "string") explicit = await doc.getDestination(dest);
    } catch {
      return null;
    }
    if (!Array.isArray(explicit) || explicit.length === 0) return null;
    const [target, ...rest] = explicit;
    let index = null;
    if (Number.isInteger(target)) index = target;
    else if (target && Number.isInteger(target.num) && Number.isInteger(target.gen)) index = await indexOfRef(target);
    if (!Number.isInteger(index) || index < 0 || index >= doc.numPages) return null;
    const view = rest.map((part) => (part && typeof part === "object" && typeof part.name === "string" ? part.name : part));
    return { pageNumber: index + 1, view };
  };
}

const finite = (value) => (typeof value === "number" && Number.isFinite(value) ? value : null);

// The point of the page, in the viewport's units from its top-left corner,
// that a destination's view brings to the top-left of the window; each
// coordinate null where the view leaves it as it is.
export function viewPoint(view, viewport) {
  const [kind, ...args] = view ?? [];
  let left = null;
  let top = null;
  if (kind === "XYZ") [left = null, top = null] = args.map(finite);
  else if (kind === "FitH" || kind === "FitBH") top = finite(args[0]);
  else if (kind === "FitV" || kind === "FitBV") left = finite(args[0]);
  else if (kind === "FitR") [left = null, , , top = null] = args.map(finite);
  if (left === null && top === null) return { x: null, y: null };
  const [x0, , , y1] = viewport.viewBox;
  const [x, y] = viewport.convertToViewportPoint(left ?? x0, top ?? y1);
  // A quarter turn swaps which of the page's coordinates runs across.
  const swapped = viewport.rotation % 180 !== 0;
  return {
    x: (swapped ? top : left) === null ? null : Math.max(0, x),
    y: (swapped ? left : top) === null ? null : Math.max(0, y),
  };
}
