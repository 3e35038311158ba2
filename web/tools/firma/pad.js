// The signature pad: ink drawn on its canvas with a pointer, cleared by its
// button, and handed out cropped to the drawing for a placed signature.

import { PAD_HEIGHT, PAD_WIDTH, growInk, pointInBox, signatureCrop } from "./geometry.js";

const INK = "#172848";
const PEN_WIDTH = 5;
const DOT_RADIUS = 2.5;

// `parts`: the pad's `canvas` and its `clear` button. Its listeners go with `signal`.
function createPad({ canvas, clear }, { signal }) {
  // The bitmap holds at least two pixels per pad pixel, so that a placed
  // signature stays sharp in the PDF on any screen.
  const density = Math.min(3, Math.max(2, window.devicePixelRatio || 1));
  const context = canvas.getContext("2d");
  // The stroke under way, and the box of everything drawn since the last clear.
  let stroke = null;
  let ink = null;

  canvas.width = Math.round(PAD_WIDTH * density);
  canvas.height = Math.round(PAD_HEIGHT * density);
  context.setTransform(density, 0, 0, density, 0, 0);
  context.strokeStyle = INK;
  context.fillStyle = INK;
  context.lineWidth = PEN_WIDTH;
  context.lineCap = "round";
  context.lineJoin = "round";

  const padPoint = (event) => pointInBox(event.clientX, event.clientY, canvas.getBoundingClientRect(), PAD_WIDTH, PAD_HEIGHT);

  // Strokes are drawn as quadratic curves through the midpoints of successive
  // points, with each point as the control: smooth, and inside the points' box.
  function penDown(event) {
    if (event.button !== 0 || stroke) return;
    canvas.setPointerCapture(event.pointerId);
    const point = padPoint(event);
    stroke = { pointerId: event.pointerId, last: point, middle: point };
    ink = growInk(ink, point);
    context.beginPath();
    context.arc(point.x, point.y, DOT_RADIUS, 0, 2 * Math.PI);
    context.fill();
  }

  function penMove(event) {
    if (!stroke || event.pointerId !== stroke.pointerId) return;
    const events = event.getCoalescedEvents?.() ?? [];
    for (const each of events.length > 0 ? events : [event]) {
      const point = padPoint(each);
      const middle = { x: (stroke.last.x + point.x) / 2, y: (stroke.last.y + point.y) / 2 };
      context.beginPath();
      context.moveTo(stroke.middle.x, stroke.middle.y);
      context.quadraticCurveTo(stroke.last.x, stroke.last.y, middle.x, middle.y);
      context.stroke();
      ink = growInk(ink, point);
      stroke.last = point;
      stroke.middle = middle;
    }
  }

  function penUp(event) {
    if (!stroke || event.pointerId !== stroke.pointerId) return;
    context.beginPath();
    context.moveTo(stroke.middle.x, stroke.middle.y);
    context.lineTo(stroke.last.x, stroke.last.y);
    context.stroke();
    stroke = null;
  }

  function clearPad() {
    context.save();
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.restore();
    ink = null;
  }

  canvas.addEventListener("pointerdown", penDown, { signal });
  canvas.addEventListener("pointermove", penMove, { signal });
  canvas.addEventListener("lostpointercapture", penUp, { signal });
  clear.addEventListener("click", clearPad, { signal });

  return {
    // The drawing as a canvas of its own cropped to the ink, with the crop's
    // size in pad pixels; throws with the text to show when there is no
    // signature to take.
    signature() {
      const crop = signatureCrop(ink);
      const image = document.createElement("canvas");
      image.width = Math.round(crop.width * density);
      image.height = Math.round(crop.height * density);
      const d = density;
      image.getContext("2d").drawImage(canvas, crop.left * d, crop.top * d, crop.width * d, crop.height * d, 0, 0, image.width, image.height);
      return { image, width: crop.width, height: crop.height };
    },
  };
}

export { createPad };
