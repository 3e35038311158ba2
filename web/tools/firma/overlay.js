// The transparent canvas over the page: the placed elements as the PDF will
// show them, the selected one's frame and the points still to be used; and
// text widths as the screen font gives them.

import { dimensions, markKind } from "./geometry.js";

const FONT_TAIL = "px Arial, sans-serif";
const STYLE = {
  text: "#18233a",
  highlight: "rgba(255,212,55,.39)",
  frame: "#137b99",
  cross: "#1d92ab",
};

function drawCross(context, point, W) {
  const reach = W / 100;
  context.strokeStyle = STYLE.cross;
  context.lineWidth = Math.max(1, W / 400);
  context.setLineDash([]);
  context.beginPath();
  context.moveTo(point.x - reach, point.y);
  context.lineTo(point.x + reach, point.y);
  context.moveTo(point.x, point.y - reach);
  context.lineTo(point.x, point.y + reach);
  context.stroke();
}

function drawMark(context, mark) {
  const kind = markKind(mark);
  if (kind === "highlight") {
    context.fillStyle = STYLE.highlight;
    context.fillRect(mark.x, mark.y, mark.width, mark.height);
  } else if (kind === "signature") {
    context.drawImage(mark.image, mark.x, mark.y, mark.width, mark.height);
  } else {
    context.fillStyle = STYLE.text;
    context.font = `${mark.size}${FONT_TAIL}`;
    context.textBaseline = "alphabetic";
    context.fillText(mark.text, mark.x, mark.y);
  }
}

function createOverlay(canvas) {
  const context = canvas.getContext("2d");

  function measure(text, size) {
    context.font = `${size}${FONT_TAIL}`;
    return context.measureText(text).width;
  }

  // `viewport`: the page's view at scale 1, or null while no page is shown
  // (then the canvas is only cleared); the points are in its units.
  function draw({ viewport, list, selected, corner, cursor }) {
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, canvas.width, canvas.height);
    if (!viewport) return;
    const { width: W, height: H } = viewport;
    context.setTransform(canvas.width / W, 0, 0, canvas.height / H, 0, 0);
    for (const mark of list) drawMark(context, mark);
    if (selected) {
      const { width, height, ascent } = dimensions(selected, measure);
      context.strokeStyle = STYLE.frame;
      context.lineWidth = 1;
      context.setLineDash([4, 3]);
      context.strokeRect(selected.x - 2, selected.y - ascent - 2, width + 4, height + 4);
    }
    // The pending corner, and the keyboard cursor too, so that a keyboard user
    // sees where the second corner will go.
    if (corner) drawCross(context, corner, W);
    if (cursor) drawCross(context, cursor, W);
  }

  return { draw, measure };
}

export { createOverlay };
