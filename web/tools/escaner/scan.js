// Scan to PDF: photos or camera frames become sheets; each sheet's corners
// are found and can be dragged, the sheet is straightened and enhanced, and
// the sheets go onto A4 pages of one PDF that leaves through `transfer`.
//
// This module looks the elements up, hands each component its own, holds the
// page's busy lock and runs its two jobs: adding photos and making the PDF;
// and it asks before the page is left with work under way or unsaved.

import { transfer } from "../../device.js";
import { keepingFocus } from "../../comun/keep-focus.js";
import { buildPdf } from "./build-pdf.js";
import { createCamera } from "./camera.js";
import { createCornerEditor } from "./corner-editor.js";
import { addedText, fileName, preparingText, refusalBefore } from "./scan-rules.js";
import { locate, sheetOf } from "./sheet.js";
import { createSheetList } from "./sheet-list.js";

const TEXT = {
  preparing: "Preparando fotos…",
  shared: "PDF copiado. Pégalo como archivo adjunto.",
  ready: "PDF preparado.",
  buildFailed: "No se pudo crear el PDF.",
};

const byId = (id) => document.getElementById(id);
// The corner editor's area; the sheet list hides it for the result.
const corners = byId("corner-area");
const el = {
  camera: {
    open: byId("webcam"),
    box: byId("camera-box"),
    preview: byId("camera-preview"),
    capture: byId("capture"),
    close: byId("camera-close"),
  },
  editor: { canvas: byId("corners"), handles: [...corners.querySelectorAll(".corner")] },
  sheets: {
    edit: byId("edit"),
    output: byId("output"),
    heading: byId("page-heading"),
    filter: byId("filter"),
    detect: byId("detect"),
    full: byId("full"),
    rotate: byId("rotate"),
    corners,
    toggle: byId("toggle"),
    after: byId("after"),
    up: byId("up"),
    down: byId("down"),
    remove: byId("remove"),
    pages: byId("pages"),
  },
  photos: byId("photos"),
  status: byId("status"),
  name: byId("name"),
  searchable: byId("searchable"),
  actions: { save: byId("save"), share: byId("share"), print: byId("print") },
  // Where the outcome of the three actions shows, beside their buttons.
  outputStatus: byId("output-status"),
};
// Disabled while photos are added or the PDF is built (the sheet list locks
// its own controls).
const LOCKED = [el.camera.open, el.photos, el.name, el.searchable, ...Object.values(el.actions)];

let busy = false;
const isBusy = () => busy;
const report = (text) => {
  el.status.textContent = text;
};
const withdraw = (text) => {
  if (el.status.textContent === text) report("");
};
const reportOutput = (text) => {
  el.outputStatus.textContent = text;
};
// The outcome beside the buttons (the host's report on a saved file too)
// comes into view whenever it changes.
new MutationObserver(() => el.outputStatus.scrollIntoView({ block: "nearest" })).observe(el.outputStatus, {
  childList: true,
  characterData: true,
  subtree: true,
});
// Counts changes to the sheets; the count at the last PDF saved or copied
// tells whether leaving would lose any.
let revision = 0;
let keptRevision = 0;
const changed = () => {
  revision++;
};

const teardown = new AbortController();
const { signal } = teardown;
const camera = createCamera(el.camera, { signal, isBusy, report, withdraw, onPhoto: (photo) => add([photo]) });
const editor = createCornerEditor(el.editor, { signal, isBusy, sheet: () => sheetList.current(), onChange: changed });
const sheetList = createSheetList(el.sheets, { signal, editor, isBusy, report, emptyFocus: el.photos, onChange: changed });

function setBusy(value) {
  busy = value;
  for (const control of LOCKED) control.disabled = busy;
  sheetList.refreshControls();
}

// Photos become sheets at the end of the list, within its limits; each one
// left out is named with its reason. The busy lock keeps the list as it is
// across the awaits.
async function add(files) {
  const list = [...(files ?? [])];
  if (busy || list.length === 0) return;
  setBusy(true);
  report(TEXT.preparing);
  const made = [];
  const refusals = [];
  let crops = 0;
  try {
    for (const file of list) {
      try {
        const limit = refusalBefore(sheetList.count() + made.length, file.size);
        const outcome = limit ? { reason: limit } : await sheetOf(file);
        if (outcome.reason) {
          refusals.push({ name: file.name, reason: outcome.reason });
          continue;
        }
        if (locate(outcome.sheet)) crops++;
        made.push(outcome.sheet);
      } catch {
        // Drawn but not readable back, or not drawable at all: this photo
        // only; the others are still added.
        refusals.push({ name: file.name, reason: "unreadable" });
      }
    }
  } finally {
    sheetList.append(made);
    report(addedText(made.length, crops, refusals));
    setBusy(false);
    sheetList.redraw();
  }
}

// One PDF of every sheet, saved, copied or printed as `action` says; the
// outcome shows beside the buttons.
async function finish(action) {
  if (busy || sheetList.count() === 0) return;
  setBusy(true);
  const built = revision;
  try {
    const pdf = await buildPdf(sheetList.all(), (index, count) => reportOutput(preparingText(index, count)), {
      searchable: el.searchable.checked,
      onProgress: reportOutput,
    });
    await transfer(pdf, { action, name: fileName(el.name.value), statusLine: el.outputStatus });
    // A printed PDF is not kept anywhere.
    if (action !== "print") keptRevision = built;
    reportOutput(action === "share" ? TEXT.shared : TEXT.ready);
  } catch (error) {
    reportOutput(error?.message || TEXT.buildFailed);
  } finally {
    setBusy(false);
  }
}

// Work under way, or sheets changed since the last PDF kept.
const wouldLoseWork = () => busy || (sheetList.count() > 0 && revision !== keptRevision);

el.photos.addEventListener(
  "change",
  () => {
    const files = [...el.photos.files];
    // Cleared so that the same file can be chosen again.
    el.photos.value = "";
    add(files);
  },
  { signal },
);
for (const [action, button] of Object.entries(el.actions)) {
  button.addEventListener("click", () => keepingFocus(button, () => finish(action)), { signal });
}
window.addEventListener(
  "beforeunload",
  (event) => {
    if (!wouldLoseWork()) return;
    event.preventDefault();
    // Older engines ask only when a value is set.
    event.returnValue = "";
  },
  { signal },
);
window.addEventListener(
  "pagehide",
  (event) => {
    camera.close();
    // A page kept for going back keeps its listeners; any other is gone for good.
    if (!event.persisted) teardown.abort();
  },
  { signal },
);

setBusy(false);
sheetList.redraw();
