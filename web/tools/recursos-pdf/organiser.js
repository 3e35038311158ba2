// The page organiser: a card for every page, moves, turns and removals of one
// page or of several chosen at once, undo, and a copy with the new
// arrangement, its bookmarks, links and labels kept. This module holds the
// edits and wires the list, its thumbnails, the pointer and the selection's
// controls to them.

import { keepingFocus } from "../../comun/keep-focus.js";
import { startAssembly } from "../../comun/document-assembly.js";
import { loadPdf } from "../../comun/pdf-loading.js";
import { busy, download, elements, failureText, message, state } from "./editor-core.js";
import { moved, normalAngle, removed, turned } from "./editor-rules.js";
import { cardButton, editorButton } from "./organiser-card.js";
import { createPageList } from "./organiser-list.js";
import { wirePointer } from "./organiser-pointer.js";
import {
  clickedSelection,
  createHistory,
  inOrder,
  movedToGap,
  movedToPosition,
  positionsFromRange,
  restoredFrom,
  selectionActions,
  selectionSummary,
  snapshotOf,
  withoutChosen,
} from "./organiser-rules.js";
import { createThumbnails } from "./organiser-thumbnails.js";

const TEXT = {
  thumbnail: (number, count) => `Preparando miniatura ${number} de ${count}…`,
  pageCount: (count) => `${count} páginas en el PDF de salida.`,
  arranged: (count) => `PDF descargado con ${count} páginas.`,
  badPosition: (count) => `Escribe una posición del 1 al ${count}.`,
};

const { PDFDocument, degrees, ParseSpeeds } = window.PDFLib;

// The selection's controls, on the organiser's page only.
const controls = {
  actions: document.getElementById("actions"),
  undo: document.getElementById("undo"),
  chooseForm: document.getElementById("choose-pages"),
  range: document.getElementById("page-range"),
  summary: document.getElementById("selection-summary"),
  turn: document.getElementById("turn-selection"),
  remove: document.getElementById("remove-selection"),
  moveForm: document.getElementById("move-pages"),
  position: document.getElementById("move-position"),
  move: document.getElementById("move-selection"),
};

// What belongs to one opening: the chosen pages, the undo steps, the list
// and its thumbnails, and the listeners, all ended together.
let session = null;

function startSession(opening) {
  session?.abort.abort();
  const abort = new AbortController();
  session = {
    opening,
    abort,
    selection: new Set(),
    anchor: null,
    moving: null,
    history: createHistory(),
    // The entries in source order, for undo to find them by index.
    bySource: state.pages.slice(),
    // Output position of each entry, made again after each change.
    positions: null,
    // The first thumbnails are counted in the status line until the view is drawn.
    announcing: true,
    started: 0,
    quiet: state.said,
  };
  const { signal } = abort;
  const isCurrent = () => session?.abort === abort && state.opening === opening;
  session.thumbnails = createThumbnails({
    rendered: state.rendered,
    isCurrent,
    positionOf,
    viewStart: () => session.pages.viewStart(),
    onStart: () => announce(() => TEXT.thumbnail((session.started += 1), state.original.getPageCount())),
    onIdle: () => {
      announce(() => TEXT.pageCount(state.pages.length));
      session.announcing = false;
    },
    // The output copies pages as objects; a page that cannot be drawn leaves
    // its box empty and the list usable.
    onFailure: (error) => {
      if (isCurrent()) message(failureText(error));
    },
  });
  signal.addEventListener("abort", () => session.thumbnails.stop());
  session.pages = createPageList({
    list: elements.pages,
    entries: () => state.pages,
    stateOf: (entry) => ({ selected: session.selection.has(entry), moving: session.moving?.has(entry) ?? false }),
    press: pressCardButton,
    shown: (entry) => session.thumbnails.shown(entry),
    hidden: (entry) => session.thumbnails.hidden(entry),
    coveredBelow,
    signal,
  });
  wirePointer({
    list: elements.pages,
    workspace: elements.workspace,
    pages: session.pages,
    clicked: choose,
    moving: (entry) => (session.selection.has(entry) ? inOrder(state.pages, session.selection) : [entry]),
    dragging: (entries) => {
      session.moving = entries;
      session.pages.render();
    },
    dropped: (entries, gap) => edit(() => ({ list: movedToGap(state.pages, new Set(entries), gap) })),
    coveredBelow,
    signal,
  });
}

// Progress lines go on only while nothing else was said since the last one:
// an edit's count line or a download's result stays.
function announce(text) {
  if (!session.announcing || state.said !== session.quiet) return;
  message(text());
  session.quiet = state.said;
}

const coveredBelow = () => controls.actions?.getBoundingClientRect().height ?? 0;

function positionOf(entry) {
  session.positions ??= new Map(state.pages.map((listed, at) => [listed, at]));
  return session.positions.get(entry);
}

// ---- Edits ------------------------------------------------------------------

// Runs `change` as a job: it gives { list } (the new output list; the same
// one when nothing moved) and may turn entries itself, or gives null when it
// cannot act. A change is recorded for undo and shown at once.
function edit(change, { reveal = null } = {}) {
  return busy(async () => {
    const before = snapshotOf(state.pages, session.selection);
    const result = change();
    if (!result) return;
    if (result.list === state.pages && !result.turned) return;
    session.history.record(before);
    setList(result.list);
    if (reveal !== null) session.pages.reveal(reveal());
    else session.pages.render();
    settleSelection();
    message(TEXT.pageCount(state.pages.length));
  });
}

function setList(list) {
  state.pages = list;
  session.positions = null;
  // Removed pages leave the selection.
  for (const entry of session.selection) if (positionOf(entry) === undefined) session.selection.delete(entry);
  if (session.anchor && positionOf(session.anchor) === undefined) session.anchor = null;
}

const turnAll = (entries) => {
  for (const entry of entries) entry.angle = turned(entry.angle);
  return { list: state.pages, turned: true };
};

// A page button of the card showing `entry`: the change, then the focus on
// the same button of the card at the page's new place (or at the removed
// page's place), or else on a usable one of that card, so the keyboard can
// go on pressing.
function pressCardButton(entry, kind, symbol) {
  let focusAt = null;
  return edit(
    () => {
      const at = positionOf(entry);
      if (at === undefined) return null;
      if (kind === "earlier" || kind === "later") {
        const offset = kind === "earlier" ? -1 : 1;
        const list = moved(state.pages, at, offset);
        focusAt = list === state.pages ? at : at + offset;
        return { list };
      }
      focusAt = at;
      if (kind === "turn") return turnAll([entry]);
      const list = removed(state.pages, at);
      focusAt = Math.min(at, list.length - 1);
      return { list };
    },
    { reveal: () => focusAt },
  ).then(() => {
    if (focusAt === null) return;
    const card = session.pages.cardAt(focusAt);
    // After a removal the focus never lands on the next card's ✕: a second
    // Enter would remove another page.
    if (card) cardButton(card, kind === "remove" ? "↑" : symbol)?.focus();
  });
}

function undo() {
  return busy(async () => {
    const step = session.history.take();
    if (!step) return;
    const { list, selection } = restoredFrom(step, session.bySource);
    session.selection = selection;
    setList(list);
    session.pages.render();
    settleSelection();
    message(TEXT.pageCount(state.pages.length));
  });
}

// ---- The selection ----------------------------------------------------------

function choose(entry, modifiers) {
  ({ selection: session.selection, anchor: session.anchor } = clickedSelection(state.pages, session, entry, modifiers));
  session.pages.render();
  settleSelection();
}

// The selection's controls as the selection and the list now allow.
function settleSelection(summary = selectionSummary(session.selection.size)) {
  const can = selectionActions(session.selection.size, state.pages.length);
  controls.turn.disabled = !can.turn;
  controls.remove.disabled = !can.remove;
  controls.move.disabled = !can.move;
  controls.undo.disabled = session.history.size === 0;
  controls.position.max = String(state.pages.length);
  controls.summary.textContent = summary;
}

function chooseFromField() {
  const { positions, error } = positionsFromRange(controls.range.value, state.pages.length);
  controls.range.toggleAttribute("aria-invalid", Boolean(error));
  if (error) {
    settleSelection(error);
    return;
  }
  session.selection = new Set(positions.map((at) => state.pages[at]));
  session.anchor = state.pages[positions[0]];
  session.pages.reveal(positions[0]);
  settleSelection();
}

function moveToField() {
  const position = Number(controls.position.value);
  const valid = Number.isInteger(position) && position >= 1 && position <= state.pages.length;
  controls.position.toggleAttribute("aria-invalid", !valid);
  if (!valid) {
    settleSelection(TEXT.badPosition(state.pages.length));
    return;
  }
  const chosen = session.selection;
  edit(() => ({ list: movedToPosition(state.pages, chosen, position) }), {
    reveal: () => positionOf(inOrder(state.pages, chosen)[0]),
  });
}

// Ctrl+Z undoes the last change, except in a text field, which keeps its own.
function isTextField(target) {
  return target instanceof HTMLElement && (target.isContentEditable || (target.matches("input, textarea") && target.type !== "file"));
}

// The controls live as long as the page; what they act on is the current
// session's.
function wireControls() {
  const whileOpen = (work) => (event) => {
    event?.preventDefault?.();
    if (session && state.file) work();
  };
  controls.chooseForm.addEventListener("submit", whileOpen(chooseFromField));
  controls.moveForm.addEventListener("submit", whileOpen(() => keepingFocus(controls.move, moveToField, controls.position)));
  controls.turn.addEventListener("click", whileOpen(() => edit(() => turnAll(session.selection))));
  controls.remove.addEventListener(
    "click",
    whileOpen(() => keepingFocus(controls.remove, () => edit(() => ({ list: withoutChosen(state.pages, session.selection) })), controls.range)),
  );
  controls.undo.addEventListener("click", whileOpen(() => keepingFocus(controls.undo, undo, controls.range)));
  document.addEventListener("keydown", (event) => {
    if (!session || !state.file || isTextField(event.target)) return;
    if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "z") {
      event.preventDefault();
      undo();
    } else if (event.key === "Escape" && session.selection.size > 0 && !session.moving) {
      session.selection = new Set();
      session.pages.render();
      settleSelection();
    }
  });
}

// ---- Showing and downloading ------------------------------------------------

// Lays the list out again from the output list and says how many pages it has.
function showPages() {
  if (!session) return;
  session.pages.render();
  settleSelection();
  message(TEXT.pageCount(state.pages.length));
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

// The organiser's steps on an opened file: the pdf-lib document and one entry
// per page, then the list and, as their cards come near the view, the
// thumbnails.
let wired = false;
const organiser = {
  async loaded(bytes) {
    // Parsed in slices of 500 objects, so a document of thousands of pages
    // never holds the page for long (pdf-lib's default slices are smaller
    // still, and their waits add a second to 10,000 pages).
    state.original = await loadPdf(bytes, { parseSpeed: ParseSpeeds.Medium });
    state.pages = state.original.getPages().map((page, index) => {
      const startAngle = normalAngle(page.getRotation().angle);
      return { index, angle: startAngle, startAngle, thumbnail: null };
    });
  },
  opened(chosen, opening) {
    if (!wired) {
      wireControls();
      wired = true;
    }
    startSession(opening);
    controls.range.value = "";
    controls.position.value = "";
    controls.range.removeAttribute("aria-invalid");
    controls.position.removeAttribute("aria-invalid");
    // The list is usable now; the status line counts the first thumbnails.
    session.pages.render();
    settleSelection();
  },
  job: arrange,
  ready: () => state.pages.length > 0,
};

export { arrange, editorButton, organiser, showPages };
