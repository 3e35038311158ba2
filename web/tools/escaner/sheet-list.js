// The sheets in page order and the panel that edits the current one: its
// heading, mode, corner tools, the switch between the corner editor and the
// result, reordering, removing and the list of page buttons.

import { afterRemoval, pageHeading, pageLabel } from "./scan-rules.js";
import { full } from "./geometry.js";
import { locate, result, turn } from "./sheet.js";

const TEXT = {
  cropFound: "Recorte detectado.",
  cropMissing: "No se detectaron bordes claros. Ajusta las esquinas.",
  showResult: "Ver resultado",
  showPhoto: "Volver a la foto",
};

// `elements`: the panels and controls named below (`corners` the corner
// editor's area). `editor` draws the corner editor, `isBusy()` says whether
// the page is locked, `report(text)` shows a result, `emptyFocus` takes the
// focus when the last sheet goes, and `onChange()` hears of every change to
// the sheets that the PDF would show.
function createSheetList(elements, { signal, editor, isBusy, report, emptyFocus, onChange }) {
  const { edit, output, heading, filter, detect, full: whole, rotate, corners, toggle, after, up, down, remove, pages } = elements;
  // Disabled while the page is busy.
  const locked = [filter, detect, whole, rotate, toggle, up, down, remove];
  const sheets = [];
  let current = 0;
  // Whether the result is shown instead of the corner editor.
  let showing = false;

  const currentSheet = () => sheets[current];

  function drawResult() {
    const image = result(sheets[current]);
    after.width = image.width;
    after.height = image.height;
    after.getContext("2d").drawImage(image, 0, 0);
  }

  function rebuildPageList() {
    const buttons = sheets.map((_, index) => {
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.index = String(index);
      button.textContent = pageLabel(index);
      button.setAttribute("aria-current", index === current ? "true" : "false");
      const item = document.createElement("li");
      item.append(button);
      return item;
    });
    pages.replaceChildren(...buttons);
  }

  function refreshControls() {
    const busy = isBusy();
    for (const control of locked) control.disabled = busy;
    if (!busy && sheets.length > 0) {
      up.disabled = current === 0;
      down.disabled = current === sheets.length - 1;
    }
  }

  function redraw() {
    rebuildPageList();
    const empty = sheets.length === 0;
    edit.hidden = empty;
    output.hidden = empty;
    if (!empty) {
      heading.textContent = pageHeading(current, sheets.length);
      filter.value = sheets[current].mode;
      corners.hidden = showing;
      after.hidden = !showing;
      toggle.textContent = showing ? TEXT.showPhoto : TEXT.showResult;
      toggle.setAttribute("aria-pressed", showing ? "true" : "false");
      if (showing) drawResult();
      else editor.draw();
    }
    refreshControls();
  }

  function showEditor() {
    showing = false;
    redraw();
  }

  // The actions below work on the current sheet; with none they do nothing.
  function redetect() {
    const sheet = currentSheet();
    if (!sheet) return;
    report(locate(sheet) ? TEXT.cropFound : TEXT.cropMissing);
    onChange();
    showEditor();
  }

  function useWholePhoto() {
    const sheet = currentSheet();
    if (!sheet) return;
    sheet.points = full();
    onChange();
    showEditor();
  }

  function turnSheet() {
    const sheet = currentSheet();
    if (!sheet) return;
    turn(sheet);
    onChange();
    redraw();
  }

  function chooseMode() {
    const sheet = currentSheet();
    if (!sheet) return;
    sheet.mode = filter.value;
    onChange();
    showing = true;
    redraw();
  }

  function toggleView() {
    if (sheets.length === 0) return;
    showing = !showing;
    redraw();
  }

  function move(step) {
    const target = current + step;
    if (target < 0 || target >= sheets.length) return;
    [sheets[current], sheets[target]] = [sheets[target], sheets[current]];
    current = target;
    onChange();
    redraw();
    // At either end the pressed button turns off and would drop the focus.
    const [pressed, other] = step < 0 ? [up, down] : [down, up];
    if (pressed.disabled && document.activeElement !== other) other.focus();
  }

  function removeSheet() {
    if (sheets.length === 0) return;
    sheets.splice(current, 1);
    current = afterRemoval(current, sheets.length);
    onChange();
    showEditor();
    // With the last sheet the editor hides around the pressed button; the
    // focus goes to `emptyFocus` instead of being lost.
    if (sheets.length === 0 && [remove, document.body].includes(document.activeElement)) emptyFocus.focus();
  }

  function choosePage(event) {
    const button = event.target.closest("button[data-index]");
    if (!button || isBusy()) return;
    current = Number(button.dataset.index);
    showEditor();
  }

  // Added sheets go to the end; the last one added becomes current.
  function append(added) {
    if (added.length === 0) return;
    sheets.push(...added);
    current = sheets.length - 1;
    showing = false;
    onChange();
  }

  const on = (target, type, listener) => target.addEventListener(type, listener, { signal });
  on(detect, "click", redetect);
  on(whole, "click", useWholePhoto);
  on(rotate, "click", turnSheet);
  on(filter, "change", chooseMode);
  on(toggle, "click", toggleView);
  on(up, "click", () => move(-1));
  on(down, "click", () => move(1));
  on(remove, "click", removeSheet);
  on(pages, "click", choosePage);

  return {
    all: () => [...sheets],
    append,
    count: () => sheets.length,
    current: currentSheet,
    redraw,
    refreshControls,
  };
}

export { createSheetList };
