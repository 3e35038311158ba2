// The corner editor: the current sheet's photo on a canvas with its outline
// and four corner discs, which the pointer drags. Over each disc lies a
// focusable handle that the arrow keys move (Shift for longer steps) and
// that names the corner and its place for a screen reader. Moves that would
// cross or fold the outline are refused by geometry.js.

import { clamp, cornerName, cornerPlace, cornerStep } from "./scan-rules.js";
import { cornerNear, withCorner } from "./geometry.js";
import { sample } from "./sheet.js";

const EDITOR_LIMIT = 680;
const CORNER_INSET = 10;
// CSS pixels on the displayed canvas.
const GRAB_REACH = 54;
const STYLE = { outline: "#00d8bb", outlineWidth: 3, handleFill: "#8ee7d4", handleEdge: "#17324c", handleRadius: 10 };

// `elements`: the canvas and the four handles, in corner order. `sheet()`
// gives the sheet being edited (undefined with none), `isBusy()` whether the
// page is locked; `onChange()` hears of every corner moved.
function createCornerEditor({ canvas, handles }, { signal, sheet, isBusy, onChange }) {
  let activeCorner = null;
  // Reduced copies per sheet image (a turn makes a new image).
  const editorImages = new WeakMap();

  function editorImageOf(shown) {
    let image = editorImages.get(shown.image);
    if (!image) {
      image = sample(shown.image, EDITOR_LIMIT);
      editorImages.set(shown.image, image);
    }
    return image;
  }

  function draw() {
    const shown = sheet();
    const image = editorImageOf(shown);
    if (canvas.width !== image.width) canvas.width = image.width;
    if (canvas.height !== image.height) canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    // Inset so that a disc on the photo's edge is drawn whole.
    const spots = shown.points.map(([x, y]) => [
      clamp(x * canvas.width, CORNER_INSET, canvas.width - CORNER_INSET),
      clamp(y * canvas.height, CORNER_INSET, canvas.height - CORNER_INSET),
    ]);
    context.lineWidth = STYLE.outlineWidth;
    context.strokeStyle = STYLE.outline;
    context.beginPath();
    spots.forEach(([x, y], i) => (i === 0 ? context.moveTo(x, y) : context.lineTo(x, y)));
    context.closePath();
    context.stroke();
    context.fillStyle = STYLE.handleFill;
    context.strokeStyle = STYLE.handleEdge;
    for (const [x, y] of spots) {
      context.beginPath();
      context.arc(x, y, STYLE.handleRadius, 0, 2 * Math.PI);
      context.fill();
      context.stroke();
    }
    handles.forEach((handle, index) => {
      handle.style.left = `${(spots[index][0] / canvas.width) * 100}%`;
      handle.style.top = `${(spots[index][1] / canvas.height) * 100}%`;
      handle.setAttribute("aria-label", cornerName(index));
      handle.setAttribute("aria-valuenow", String(Math.round(shown.points[index][0] * 100)));
      handle.setAttribute("aria-valuetext", cornerPlace(shown.points[index]));
    });
  }

  function moveTo(index, spot) {
    const shown = sheet();
    const moved = withCorner(shown.points, index, spot);
    if (!moved) return;
    shown.points = moved;
    draw();
    onChange();
  }

  // The pointer's place as fractions of the displayed canvas, and its box.
  function pointerSpot(event) {
    const box = canvas.getBoundingClientRect();
    const spot = [clamp((event.clientX - box.left) / box.width, 0, 1), clamp((event.clientY - box.top) / box.height, 0, 1)];
    return { spot, box };
  }

  function grabCorner(event) {
    const shown = sheet();
    if (isBusy() || !shown || activeCorner) return;
    const { spot, box } = pointerSpot(event);
    const index = cornerNear(shown.points, spot, [box.width, box.height], GRAB_REACH);
    if (index < 0) return;
    activeCorner = { pointerId: event.pointerId, index };
    canvas.setPointerCapture(event.pointerId);
  }

  function dragCorner(event) {
    if (!activeCorner || event.pointerId !== activeCorner.pointerId || isBusy()) return;
    if (!sheet()) return;
    moveTo(activeCorner.index, pointerSpot(event).spot);
  }

  function moveByKey(event) {
    const index = handles.indexOf(event.target);
    const step = cornerStep(event.key, event.shiftKey);
    if (index < 0 || !step || event.altKey || event.ctrlKey || event.metaKey) return;
    // The arrows would scroll the page otherwise.
    event.preventDefault();
    const shown = sheet();
    if (isBusy() || !shown) return;
    const [x, y] = shown.points[index];
    moveTo(index, [clamp(x + step[0], 0, 1), clamp(y + step[1], 0, 1)]);
  }

  function releaseCorner(event) {
    if (activeCorner && event.pointerId === activeCorner.pointerId) activeCorner = null;
  }

  canvas.addEventListener("pointerdown", grabCorner, { signal });
  canvas.addEventListener("pointermove", dragCorner, { signal });
  canvas.addEventListener("lostpointercapture", releaseCorner, { signal });
  for (const handle of handles) handle.addEventListener("keydown", moveByKey, { signal });
  return { draw };
}

export { createCornerEditor };
