import assert from "node:assert/strict";
import { test } from "node:test";
import { viewerStep } from "../../web/lector/reader-keys.js";

const free = { inField: false, onSheet: false, atTop: true, atBottom: true };
const sheet = { ...free, onSheet: true };
const scrolled = { ...sheet, atTop: false, atBottom: false };
const field = { ...free, inField: true };

// [what, key, where, step]
const cases = [
  ["PageDown anywhere but a field", { key: "PageDown" }, free, "next"],
  ["PageUp", { key: "PageUp" }, sheet, "previous"],
  ["Home", { key: "Home" }, free, "first"],
  ["End", { key: "End" }, free, "last"],
  ["Home inside a field moves its caret", { key: "Home" }, field, null],
  ["Shift + End selects, it does not turn pages", { key: "End", shiftKey: true }, free, null],
  ["arrows turn pages only on the page area", { key: "ArrowRight" }, free, null],
  ["ArrowRight on the page area", { key: "ArrowRight" }, sheet, "next"],
  ["ArrowLeft on the page area", { key: "ArrowLeft" }, sheet, "previous"],
  ["ArrowDown scrolls a tall page first", { key: "ArrowDown" }, scrolled, null],
  ["ArrowDown at the bottom turns", { key: "ArrowDown" }, sheet, "next"],
  ["ArrowUp at the top turns", { key: "ArrowUp" }, sheet, "previous"],
  ["ArrowLeft with Alt is the browser's", { key: "ArrowLeft", altKey: true }, sheet, null],
  ["Ctrl + plus", { key: "+", ctrlKey: true }, free, "zoomIn"],
  ["Ctrl + plus on a US layout (=)", { key: "=", ctrlKey: true }, free, "zoomIn"],
  ["Ctrl + Shift + plus", { key: "+", ctrlKey: true, shiftKey: true }, free, "zoomIn"],
  ["Ctrl + minus, also from a field", { key: "-", ctrlKey: true }, field, "zoomOut"],
  ["Ctrl + 0 fits", { key: "0", ctrlKey: true }, free, "fit"],
  ["Ctrl + Alt + plus is someone else's", { key: "+", ctrlKey: true, altKey: true }, free, null],
  ["plus alone types", { key: "+" }, free, null],
  ["Ctrl + PageDown switches tabs elsewhere", { key: "PageDown", ctrlKey: true }, free, null],
];

test("keys map to viewer steps", () => {
  for (const [what, key, where, step] of cases) assert.equal(viewerStep(key, where), step, what);
});
