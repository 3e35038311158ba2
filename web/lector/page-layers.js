// What lies over the page canvas, lined up with it at every zoom: the text
// layer (mouse selection, Ctrl+A, Ctrl+C), the matches of the last search,
// and the page's links. External links ask first and open in the desktop's
// browser through the host; the window itself never leaves the reader.

import { TextLayer } from "../comun/pdf-engine.js";
import { HOST_CALLS, callHost, hostOffers } from "../comun/host-bridge.js";
import { matchBoxes } from "./match-boxes.js";
import { keepSelectionToRuns } from "./text-selection.js";

const TEXT = {
  question: "¿Abrir este enlace en el navegador?",
  openLink: "Abrir",
  cancel: "Cancelar",
  internalLink: "Enlace dentro del documento",
  notAllowed: "Este enlace no se puede abrir: solo se abren direcciones web (http, https) y de correo (mailto).",
  nowhere: "Este enlace no lleva a ninguna página del documento.",
  externalLink: (address) => `Enlace a ${address}`,
};

const OPENABLE = new Set(["http:", "https:", "mailto:"]);
const NAMED_STEPS = { NextPage: 1, PrevPage: -1 };

function openableAddress(address) {
  try {
    return OPENABLE.has(new URL(address).protocol);
  } catch {
    return false;
  }
}

// A link's rectangle on the page, in CSS pixels, clipped by the layer.
function placeOn(element, rect, viewport) {
  const [x1, y1, x2, y2] = viewport.convertToViewportRectangle(rect);
  element.style.left = `${Math.min(x1, x2)}px`;
  element.style.top = `${Math.min(y1, y2)}px`;
  element.style.width = `${Math.abs(x2 - x1)}px`;
  element.style.height = `${Math.abs(y2 - y1)}px`;
}

function isField(element) {
  if (!element) return false;
  if (element.isContentEditable) return true;
  if (element.tagName === "TEXTAREA" || element.tagName === "SELECT") return true;
  return element.tagName === "INPUT" && !["button", "checkbox", "radio", "reset", "submit"].includes(element.type);
}

// `resolve(dest)` gives { pageNumber, view } or null; `showDestination`
// shows it; `showStatus` writes the reader's status line; `step(offset)` and
// `goTo(number)` turn pages for named actions.
export function connectPageLayers({ resolve, showDestination, showStatus, step, goTo }) {
  const frame = document.getElementById("page-frame");
  const textLayer = document.getElementById("text-layer");
  const matchLayer = document.getElementById("match-layer");
  const linkLayer = document.getElementById("link-layer");
  let query = "";
  // Scroll the first match into view after the next filling.
  let revealMatch = false;
  let shown = null;
  let textLayerTask = null;
  passClicksWhileMarking(frame);
  const question = linkQuestion(showStatus);
  const selection = keepSelectionToRuns(textLayer);

  function clear() {
    textLayerTask?.cancel();
    textLayerTask = null;
    shown = null;
    for (const layer of [textLayer, matchLayer, linkLayer]) {
      layer.replaceChildren();
      layer.hidden = true;
    }
  }

  // The page is laid out at `viewport`: the layers take its size at once, and
  // their content comes with `fill`.
  function lay(pdfPage, viewport) {
    clear();
    frame.style.setProperty("--scale-factor", String(viewport.scale));
    // Asked for now: the worker reads them while the page is painted.
    const content = Promise.all([pdfPage.getTextContent(), pdfPage.getAnnotations({ intent: "display" })]);
    content.catch(() => {});
    shown = { pdfPage, viewport, text: null, content };
  }

  async function fill(pdfPage, viewport, isCurrent) {
    if (shown?.pdfPage !== pdfPage) return;
    const mine = shown;
    let text;
    let annotations;
    try {
      [text, annotations] = await mine.content;
    } catch {
      // A page whose text or links cannot be read is still shown.
      return;
    }
    if (!isCurrent() || shown !== mine) return;
    mine.text = text;
    showLinks(annotations, viewport);
    drawMatches();
    const task = new TextLayer({ textContentSource: text, container: textLayer, viewport });
    textLayerTask = task;
    textLayer.hidden = false;
    try {
      await task.render();
    } catch {
      // Cancelled by the next page, or text PDF.js could not lay out.
      return;
    }
    if (shown === mine) selection.restore();
  }

  function showLinks(annotations, viewport) {
    const links = annotations.filter((annotation) => annotation.subtype === "Link" && Array.isArray(annotation.rect));
    for (const annotation of links) {
      const link = document.createElement("a");
      link.href = "#";
      placeOn(link, annotation.rect, viewport);
      if (annotation.url || annotation.unsafeUrl) {
        const address = annotation.url ?? annotation.unsafeUrl;
        link.setAttribute("aria-label", TEXT.externalLink(address));
        link.title = address;
        link.addEventListener("click", (event) => {
          event.preventDefault();
          if (annotation.url && openableAddress(annotation.url)) question.ask(annotation.url);
          else showStatus(TEXT.notAllowed);
        });
      } else {
        link.setAttribute("aria-label", TEXT.internalLink);
        link.addEventListener("click", (event) => {
          event.preventDefault();
          followInternal(annotation);
        });
      }
      linkLayer.append(link);
    }
    linkLayer.hidden = links.length === 0;
  }

  async function followInternal(annotation) {
    if (annotation.dest) {
      const target = await resolve(annotation.dest);
      if (target) showDestination(target);
      else showStatus(TEXT.nowhere);
      return;
    }
    const { action } = annotation;
    if (action in NAMED_STEPS) step(NAMED_STEPS[action]);
    else if (action === "FirstPage") goTo(1);
    else if (action === "LastPage") goTo(Number.POSITIVE_INFINITY);
  }

  function drawMatches() {
    matchLayer.replaceChildren();
    if (!shown?.text || query === "") {
      matchLayer.hidden = true;
      return;
    }
    const found = matchBoxes(query, shown.text.items, shown.viewport.transform);
    found.forEach((runs, index) => {
      for (const run of runs) {
        const box = document.createElement("div");
        if (index === 0) box.className = "current";
        box.style.left = `${run.left}px`;
        box.style.top = `${run.top}px`;
        box.style.width = `${run.width}px`;
        box.style.height = `${run.height}px`;
        if (Math.abs(run.angle) > 0.5) box.style.transform = `rotate(${run.angle}deg)`;
        box.style.transformOrigin = "0 0";
        matchLayer.append(box);
      }
    });
    matchLayer.hidden = found.length === 0;
    if (revealMatch && found.length > 0) matchLayer.firstChild.scrollIntoView({ block: "center", inline: "nearest" });
    revealMatch = false;
  }

  // The query of the last search, highlighted on every page shown from now;
  // `reveal` brings the first match of the next drawn page into view.
  function showMatches(newQuery, { reveal = false } = {}) {
    query = String(newQuery ?? "").trim();
    revealMatch = reveal;
    // A page about to be drawn shows them itself.
    if (!reveal) drawMatches();
  }

  window.addEventListener("keydown", (event) => {
    const selectAll = (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "a";
    if (!selectAll || textLayer.hidden || isField(document.activeElement)) return;
    event.preventDefault();
    const range = document.createRange();
    range.selectNodeContents(textLayer);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  });

  return { lay, fill, clear, showMatches };
}

// While hidden areas are marked or the table mode is open, their clicks on
// the canvas go through the layers. (Watched here: a style rule asking the
// page for those states slowed every change of the page down.)
function passClicksWhileMarking(frame) {
  const mask = document.getElementById("mask");
  const tablePanel = document.getElementById("table-panel");
  const settle = () => {
    const marking = mask?.getAttribute("aria-pressed") === "true" || (tablePanel !== null && !tablePanel.hidden);
    frame.classList.toggle("passes-clicks", marking);
  };
  const watcher = new MutationObserver(settle);
  if (mask) watcher.observe(mask, { attributes: true, attributeFilter: ["aria-pressed"] });
  if (tablePanel) watcher.observe(tablePanel, { attributes: true, attributeFilter: ["hidden"] });
  settle();
}

// The question asked before an external link leaves for the browser.
function linkQuestion(showStatus) {
  const dialog = document.createElement("dialog");
  dialog.className = "link-question";
  dialog.setAttribute("aria-label", TEXT.question);
  const asking = document.createElement("p");
  asking.textContent = TEXT.question;
  const address = document.createElement("p");
  address.className = "address";
  const open = document.createElement("button");
  open.type = "button";
  open.textContent = TEXT.openLink;
  const cancel = document.createElement("button");
  cancel.type = "button";
  cancel.textContent = TEXT.cancel;
  const row = document.createElement("div");
  row.className = "row";
  row.append(open, cancel);
  dialog.append(asking, address, row);
  document.body.append(dialog);
  let pending = null;

  open.addEventListener("click", () => {
    const url = pending;
    dialog.close();
    if (!url) return;
    if (hostOffers(HOST_CALLS.openLink)) {
      callHost(HOST_CALLS.openLink, url).catch((failure) => showStatus(failure.message));
    } else {
      window.open(url, "_blank", "noopener,noreferrer");
    }
  });
  cancel.addEventListener("click", () => dialog.close());
  dialog.addEventListener("close", () => (pending = null));

  return {
    ask(url) {
      pending = url;
      address.textContent = url;
      dialog.showModal();
      cancel.focus();
    },
  };
}
