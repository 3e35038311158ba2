// Hidden-area copies: areas marked by two taps on the page canvas, painted
// black over every drawing of their page, and a saved copy rebuilt from page
// images alone with the areas burnt into the pixels.

import { transfer } from "../device.js";
import { library } from "../comun/classic-libraries.js";
import {
  COPY_JPEG_QUALITY,
  COPY_PIXEL_LIMIT,
  TEXT,
  areaPixels,
  copyRefusal,
  cornerSquare,
  createMarks,
  fractionIn,
  hiddenCopyName,
  rebuildFromImages,
  tapStatus,
} from "./hidden-area-rules.js";

const AREA_COLOUR = "#000";
const CORNER_COLOUR = "#098f80";

const marks = createMarks();
// Both set once by connectHiddenAreas.
let ui = null;
let tools = null;

function findControls() {
  const byId = (id) => document.getElementById(id);
  return {
    canvas: byId("canvas"),
    mask: byId("mask"),
    unmask: byId("unmask"),
    save: byId("save-mask"),
    toolMenu: byId("tool-menu"),
  };
}

// Paints the areas of page `pageNumber` onto a surface of width × height
// pixels holding the whole page; the pending corner only on the page canvas.
function drawMasks(context, pageNumber, width, height) {
  const areas = marks.areasOn(pageNumber);
  const corner = marks.corner;
  const showCorner = marks.marking && corner?.page === pageNumber && ui !== null && context.canvas === ui.canvas;
  if (areas.length === 0 && !showCorner) return;
  context.save();
  // Plain pixel coordinates and full cover, whatever state the renderer left.
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.globalAlpha = 1;
  context.globalCompositeOperation = "source-over";
  context.fillStyle = AREA_COLOUR;
  for (const area of areas) {
    const box = areaPixels(area, width, height);
    context.fillRect(box.x, box.y, box.w, box.h);
  }
  if (showCorner) {
    const box = cornerSquare(corner, width, height);
    context.fillStyle = CORNER_COLOUR;
    context.fillRect(box.x, box.y, box.w, box.h);
  }
  context.restore();
}

// Forgets every area and the pending corner and switches marking off; called
// whenever the viewer hands over a document (or none).
function resetHiddenAreas() {
  marks.reset();
  ui?.mask.setAttribute("aria-pressed", "false");
}

function toggleMarking() {
  if (tools.isBusy()) return;
  const on = marks.toggle();
  ui.mask.setAttribute("aria-pressed", String(on));
  tools.say(on ? TEXT.markingOn : "");
  tools.redraw();
  if (on) {
    // The controls sit in the menu above the page: get them out of the way.
    ui.toolMenu.open = false;
    ui.canvas.scrollIntoView({ block: "nearest", inline: "nearest" });
  }
}

function tapCanvas(event) {
  if (!marks.marking || tools.isBusy() || !tools.getDocument()) return;
  const point = fractionIn(ui.canvas.getBoundingClientRect(), event.clientX, event.clientY);
  if (point === null) return;
  const outcome = marks.tap(tools.getPage(), point.x, point.y);
  const text = tapStatus(outcome);
  if (text !== null) tools.say(text);
  if (outcome === "corner" || outcome === "marked") tools.redraw();
}

function undoOnShownPage() {
  if (tools.isBusy() || !tools.getDocument()) return;
  if (!marks.undo(tools.getPage())) return;
  tools.redraw();
  tools.say(TEXT.undone);
}

// Page `number` of the job's document rendered off-screen with its areas
// painted in, as a JPEG.
async function coveredPageImage(job, number) {
  const { canvas, context, viewport } = await tools.raster(job, number, COPY_PIXEL_LIMIT);
  try {
    drawMasks(context, number, canvas.width, canvas.height);
    const jpeg = canvas.toDataURL("image/jpeg", COPY_JPEG_QUALITY);
    // A canvas the browser cannot encode answers "data:,"; the runner's
    // fallback text covers it.
    if (!jpeg.startsWith("data:image/jpeg")) throw new Error("");
    return { jpeg, width: viewport.width, height: viewport.height };
  } finally {
    // Gives the pixels back now rather than at some later collection.
    canvas.width = 0;
    canvas.height = 0;
  }
}

async function saveCopy(job) {
  const refusal = copyRefusal(marks.masks, job.doc.numPages);
  if (refusal !== null) throw new Error(refusal);
  // A document dropped onto the window meanwhile aborts the job: the copy
  // ends there, and the status line and the name belong to the new document.
  const say = (text) => {
    if (!job.signal.aborted) tools.say(text);
  };
  const bytes = await rebuildFromImages({
    PDFLib: await library("PDFLib"),
    pageCount: job.doc.numPages,
    pageImage: (number) => coveredPageImage(job, number),
    say,
    signal: job.signal,
  });
  await transfer(new Blob([bytes], { type: "application/pdf" }), { name: hiddenCopyName(job.name), action: "save" });
  say(TEXT.copyReady);
}

// Installs the tap handler and the three buttons, once. `deps` are the reader
// tools' pieces:
//   redraw()        draws the shown page again with its overlays;
//   run(tool)       the runner: calls tool(job) unless busy or without a
//                   document; a job is { doc, name, signal }, its signal
//                   aborted when the viewer hands over another document;
//   isBusy()        whether the runner runs a tool;
//   getDocument(), getPage()  the open document (or null), the shown page;
//   raster(job, number, limit)  the off-screen rendering of a page of the
//                   job's document: { canvas, context, viewport at scale 1 };
//   say(text)       writes the tools' status line.
function connectHiddenAreas(deps) {
  if (tools !== null) throw new Error("The hidden-area tools are connected already.");
  tools = deps;
  ui = findControls();
  ui.canvas.addEventListener("click", tapCanvas);
  ui.mask.addEventListener("click", toggleMarking);
  ui.unmask.addEventListener("click", undoOnShownPage);
  ui.save.addEventListener("click", () => tools.run(saveCopy, ui.save));
}

// A copy of the marks as they stand; only tests read it, from the page.
function hiddenAreas() {
  const masks = new Map([...marks.masks].map(([page, areas]) => [page, areas.map((area) => ({ ...area }))]));
  return { masks, corner: marks.corner && { ...marks.corner }, marking: marks.marking };
}

export { connectHiddenAreas, drawMasks, hiddenAreas, resetHiddenAreas };
