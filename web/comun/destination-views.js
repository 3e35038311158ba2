// A destination's view (/XYZ left top zoom, /FitH top, /FitR …) moved from a
// source page onto its picture: a new upright page the size of the source's
// displayed area, with its origin at the lower-left corner as displayed.

// `view`: the destination's entries after the page, as pdf-lib objects;
// `viewport`: PDF.js's viewport of the source page at scale 1 with its own
// rotation. Coordinates left empty (null) stay empty.
export function destinationViewOnImage(view, viewport, { PDFName, PDFNumber, PDFNull }) {
  const [kind, ...args] = view;
  if (!(kind instanceof PDFName)) return view;
  const numberOf = (object) => (object instanceof PDFNumber ? object.asNumber() : null);
  const [x0, , , y1] = viewport.viewBox;
  const onImage = (x, y) => {
    const [vx, vy] = viewport.convertToViewportPoint(x ?? x0, y ?? y1);
    return [vx, viewport.height - vy];
  };
  const out = (value) => (value === null ? PDFNull : PDFNumber.of(Math.round(value * 100) / 100));
  // A quarter turn swaps what the source's x and y become.
  const swapped = (((viewport.rotation / 90) % 2) + 2) % 2 === 1;
  const name = kind.decodeText();
  const values = args.map(numberOf);

  if (name === "XYZ") {
    const [left = null, top = null] = values;
    const [x, y] = onImage(left, top);
    const newLeft = swapped ? top : left;
    const newTop = swapped ? left : top;
    return [kind, out(newLeft === null ? null : x), out(newTop === null ? null : y), ...args.slice(2)];
  }
  if (name === "FitH" || name === "FitBH" || name === "FitV" || name === "FitBV") {
    const horizontal = name.startsWith("FitH") || name === "FitBH";
    const [value = null] = values;
    const [x, y] = horizontal ? onImage(null, value) : onImage(value, null);
    const staysHorizontal = horizontal !== swapped;
    const bounded = name.includes("B") ? "B" : "";
    const newKind = PDFName.of(`Fit${bounded}${staysHorizontal ? "H" : "V"}`);
    return [newKind, out(value === null ? null : staysHorizontal ? y : x)];
  }
  if (name === "FitR" && values.length === 4 && values.every((value) => value !== null)) {
    const [left, bottom, right, top] = values;
    const [ax, ay] = onImage(left, bottom);
    const [bx, by] = onImage(right, top);
    return [kind, out(Math.min(ax, bx)), out(Math.min(ay, by)), out(Math.max(ax, bx)), out(Math.max(ay, by))];
  }
  return view;
}
