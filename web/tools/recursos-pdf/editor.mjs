// The page organiser and the PDF compressor: one module for both pages, which
// says which tool it is in its body's data-mode ("ordenar" or "comprimir").

import { keepingFocus } from "../../comun/keep-focus.js";
import { busy, download, elements, message, openFile, render, settleControls, state, useTool } from "./editor-core.js";
import { compress, compressor, formatSize } from "./compressor.js";
import { arrange, editorButton, organiser, showPages } from "./organiser.js";

function start() {
  const tool = state.mode === "ordenar" ? organiser : compressor;
  useTool(tool);
  elements.file.addEventListener("change", () => busy(openFile));
  elements.run.addEventListener("click", () => keepingFocus(elements.run, () => busy(tool.job)));
  settleControls();
}

start();

export { arrange, busy, compress, download, editorButton, formatSize, message, render, showPages };
