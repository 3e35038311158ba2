// What the page organiser and the PDF compressor share: the page's
// controls, the opened file, the one-job guard, drawing a page and the
// download. Each tool adds its own steps through the hooks of `openFile`.

import { askBeforeLeaving } from "../../comun/leave-guard.js";
import { drawPage, isProtectionFailure, openDocument } from "../../comun/pdf-engine.js";
import { transfer } from "../../device.js";
import { outputName } from "./editor-rules.js";

const TEXT = {
  protectedPdf: "El PDF está protegido. Selecciona una copia sin contraseña.",
  failed: "No se pudo procesar el PDF. Comprueba que abre correctamente y prueba con un archivo más pequeño.",
  opening: "Abriendo PDF…",
};

const elements = {
  file: document.getElementById("file"),
  run: document.getElementById("run"),
  status: document.getElementById("status"),
  tool: document.querySelector("section.tool"),
  workspace: document.getElementById("workspace"),
  pages: document.getElementById("pages"),
  quality: document.getElementById("quality"),
  limit: document.getElementById("limit"),
  method: document.getElementById("method"),
  cancel: document.getElementById("cancel"),
};

const state = {
  mode: document.body.dataset.mode === "comprimir" ? "comprimir" : "ordenar",
  file: null,
  bytes: null,
  rendered: null,
  loadingTask: null,
  original: null,
  pages: [],
  pending: false,
  // Counts openings, so that work still going on for an earlier file stops
  // once another opening starts.
  opening: 0,
  // Counts status writes, so that the host's report on a saved file is
  // added to the result line only while that line is still shown.
  said: 0,
};

// A running job (a compression, a download being built) is not lost unasked.
askBeforeLeaving(() => state.pending);

function message(text) {
  state.said += 1;
  elements.status.textContent = text;
}

// The page's tool: { loaded(bytes), opened(chosen, opening), job, ready() }.
let tool = null;

function useTool(chosenTool) {
  tool = chosenTool;
}

function settleControls() {
  elements.file.disabled = state.pending;
  const ready = state.file !== null && (tool?.ready?.() ?? true);
  elements.run.disabled = state.pending || !ready;
}

async function busy(work) {
  // A request while a job runs is dropped, not queued.
  if (state.pending) return;
  state.pending = true;
  settleControls();
  elements.tool.setAttribute("aria-busy", "true");
  try {
    await work();
  } catch (error) {
    message(failureText(error));
  } finally {
    state.pending = false;
    settleControls();
    elements.tool.removeAttribute("aria-busy");
  }
}

function failureText(error) {
  return isProtectionFailure(error) ? TEXT.protectedPdf : TEXT.failed;
}

// Draws `page` into `canvas` at `scale`, by default with the page's own rotation.
async function render(page, canvas, scale, rotation = page.rotate) {
  return drawPage(page, canvas, { scale, rotation });
}

// Saves the copy and shows `resultText`; the host's report of where the file
// went follows that line while it is still shown.
async function download(data, suffix, resultText) {
  const name = outputName(state.file.name, suffix);
  let said = null;
  const onReport = (report) => {
    elements.status.textContent = state.said === said ? `${resultText} ${report}` : report;
  };
  await transfer(new Blob([data], { type: "application/pdf" }), { name, action: "save", onReport });
  message(resultText);
  said = state.said;
  return name;
}

function forgetFile() {
  state.opening += 1;
  state.file = null;
  state.bytes = null;
  // Destroying the loading task also ends an opening still under way.
  state.loadingTask?.destroy();
  state.loadingTask = null;
  state.rendered = null;
  state.original = null;
  state.pages = [];
  if (elements.workspace) elements.workspace.hidden = true;
  elements.pages?.replaceChildren();
}

// Opens the chosen file with the tool's own steps.
async function openFile() {
  forgetFile();
  const chosen = elements.file.files[0];
  if (!chosen) {
    message("");
    return;
  }
  try {
    await openChosen(chosen);
  } catch (error) {
    // Nothing of a file that failed to open stays in use.
    forgetFile();
    throw error;
  }
}

async function openChosen(chosen) {
  const opening = state.opening;
  message(TEXT.opening);
  const bytes = new Uint8Array(await chosen.arrayBuffer());
  // PDF.js takes over the buffer it is given; the module keeps its own.
  const loadingTask = openDocument({ data: bytes.slice() });
  state.loadingTask = loadingTask;
  state.rendered = await loadingTask.promise;
  state.bytes = bytes;
  await tool.loaded?.(bytes);
  state.file = chosen;
  if (elements.workspace) elements.workspace.hidden = false;
  tool.opened(chosen, opening);
}

export { busy, download, elements, failureText, forgetFile, message, openFile, render, settleControls, state, useTool };
