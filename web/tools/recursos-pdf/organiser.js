// The page organiser: a thumbnail of every page, moves, turns and removals,
// and a copy with the new arrangement, its bookmarks, links and labels kept.

import { startAssembly } from "../../comun/document-assembly.js";
import { loadPdf } from "../../comun/pdf-loading.js";
import { busy, download, elements, failureText, message, render, state } from "./editor-core.js";
import { addedTurn, buttonsDisabled, moved, normalAngle, removed, thumbnailScale, turned } from "./editor-rules.js";

const TEXT = {
  thumbnail: (number, count) => `Preparando miniatura ${number} de ${count}…`,
  pageCount: (count) => `${count} páginas en el PDF de salida.`,
  caption: (position, index) => `${position}. Página original ${index + 1}`,
  earlier: (position) => `Adelantar página ${position}`,
  later: (position) => `Retrasar página ${position}`,
  turn: (position) => `Girar página ${position}`,
  remove: (position) => `Borrar página ${position}`,
  arranged: (count) => `PDF descargado con ${count} páginas.`,
};

const { PDFDocument, degrees } = window.PDFLib;

function thumbnailBox() {
  const box = document.createElement("div");
  box.className = "thumbnail";
  const canvas = document.createElement("canvas");
  // Empty until drawn, instead of a blank canvas of the default size.
  canvas.width = 0;
  canvas.height = 0;
  box.append(canvas);
  return box;
}

async function drawThumbnails(opening) {
  const { rendered } = state;
  // In source order; entries are found by index, whatever the user did since.
  const boxes = state.pages.map((entry) => entry.thumbnail);
  // Progress lines go on only while nothing else was said since the last one:
  // an edit's count line or a download's result stays.
  let quiet = state.said;
  const progress = (text) => {
    if (state.said !== quiet) return;
    message(text);
    quiet = state.said;
  };
  try {
    for (const [i, box] of boxes.entries()) {
      progress(TEXT.thumbnail(i + 1, boxes.length));
      const page = await rendered.getPage(i + 1);
      try {
        const natural = page.getViewport({ scale: 1 });
        await render(page, box.firstChild, thumbnailScale(natural.width, natural.height));
      } finally {
        page.cleanup();
      }
      // Another opening began; its own drawing takes over.
      if (state.opening !== opening) return;
    }
    progress(TEXT.pageCount(state.pages.length));
  } catch (error) {
    // Another opening destroyed the document under the drawing.
    if (state.opening !== opening) return;
    // The output copies pages as objects; a page that cannot be drawn leaves
    // its box empty and the list usable.
    message(failureText(error));
  }
}

function editorButton(name, symbol, action, disabled) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = symbol;
  button.setAttribute("aria-label", name);
  button.title = name;
  button.disabled = disabled;
  button.addEventListener("click", () =>
    busy(async () => {
      const kept = action();
      showPages();
      keepFocus(kept, symbol);
    }),
  );
  return button;
}

// The list was rebuilt under the pressed button: the focus goes to the same
// button of the card at output position `at` (from 0), or to a usable one
// of that card, so the keyboard can go on pressing.
function keepFocus(at, symbol) {
  const row = elements.pages.children[at]?.querySelector(".row");
  if (!row) return;
  const buttons = [...row.children];
  (buttons.find((b) => b.textContent === symbol && !b.disabled) ?? buttons.find((b) => !b.disabled))?.focus();
}

const moveEntry = (at, offset) => {
  state.pages = moved(state.pages, at, offset);
  return at + offset;
};
const turnEntry = (entry, at) => {
  entry.angle = turned(entry.angle);
  return at;
};
const removeEntry = (at) => {
  state.pages = removed(state.pages, at);
  return Math.min(at, state.pages.length - 1);
};

function showPages() {
  const count = state.pages.length;
  const items = state.pages.map((entry, at) => {
    const position = at + 1;
    const item = document.createElement("li");
    const caption = document.createElement("strong");
    caption.textContent = TEXT.caption(position, entry.index);
    entry.thumbnail.firstChild.style.transform = `rotate(${addedTurn(entry)}deg)`;
    const row = document.createElement("div");
    row.className = "row";
    const disabled = buttonsDisabled(position, count);
    row.append(
      editorButton(TEXT.earlier(position), "↑", () => moveEntry(at, -1), disabled.earlier),
      editorButton(TEXT.later(position), "↓", () => moveEntry(at, 1), disabled.later),
      editorButton(TEXT.turn(position), "↻", () => turnEntry(entry, at), disabled.turn),
      editorButton(TEXT.remove(position), "✕", () => removeEntry(at), disabled.remove),
    );
    item.append(caption, entry.thumbnail, row);
    return item;
  });
  elements.pages.replaceChildren(...items);
  message(TEXT.pageCount(count));
}

async function arrange() {
  const output = await PDFDocument.create();
  const entries = state.pages.slice();
  const assembly = startAssembly(output);
  const copies = assembly.add(
    state.original,
    entries.map((entry) => entry.index),
  );
  assembly.finish();
  copies.forEach((copy, at) => copy.setRotation(degrees(entries[at].angle)));
  await download(await output.save(), "ordenado", TEXT.arranged(entries.length));
}

// The organiser's steps on an opened file: the pdf-lib document, one entry
// per page, the list, then the thumbnails.
const organiser = {
  async loaded(bytes) {
    state.original = await loadPdf(bytes);
    state.pages = state.original.getPages().map((page, index) => {
      const startAngle = normalAngle(page.getRotation().angle);
      return { index, angle: startAngle, startAngle, thumbnail: thumbnailBox() };
    });
  },
  opened(chosen, opening) {
    showPages();
    // Drawn after the list is usable, one page at a time, so a long
    // document can already be rearranged while its thumbnails appear.
    drawThumbnails(opening);
  },
  job: arrange,
  ready: () => state.pages.length > 0,
};

export { arrange, editorButton, organiser, showPages };
