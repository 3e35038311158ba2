// One card of the organiser's list: its caption, the page's thumbnail box and
// the four page buttons, and bringing them up to date with the card's output
// position, the list's length and the selection. Each write is made only
// when what it shows changed, so a card that only stays where it was costs
// nothing.

import { addedTurn, buttonsDisabled } from "./editor-rules.js";

const TEXT = {
  caption: (position, index) => `${position}. Página original ${index + 1}`,
  earlier: (position) => `Adelantar página ${position}`,
  later: (position) => `Retrasar página ${position}`,
  turn: (position) => `Girar página ${position}`,
  remove: (position) => `Borrar página ${position}`,
  selected: "Seleccionada",
};

// [kind (also its key in buttonsDisabled), symbol, accessible name]
const BUTTONS = [
  ["earlier", "↑", TEXT.earlier],
  ["later", "↓", TEXT.later],
  ["turn", "↻", TEXT.turn],
  ["remove", "✕", TEXT.remove],
];

// One page button: its symbol shown, its name given to assistive technology
// and as a tooltip; `action` runs on each press.
function editorButton(name, symbol, action, disabled) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = symbol;
  button.setAttribute("aria-label", name);
  button.title = name;
  button.disabled = disabled;
  button.addEventListener("click", action);
  return button;
}

// The box that holds a page's thumbnail; its size is fixed by the style
// sheet, so a finished drawing never moves anything around it.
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

// An empty card; `press(card, kind, symbol)` runs a page button. Cards are
// used again for other pages as the list scrolls (fewer elements made and
// thrown away), so a button asks at each press which page its card shows.
function makeCard(press) {
  const card = document.createElement("li");
  card.className = "card";
  const caption = document.createElement("strong");
  // A tick to the eye, a word to a screen reader.
  const mark = document.createElement("span");
  mark.className = "selected-mark";
  const tick = document.createElement("span");
  tick.setAttribute("aria-hidden", "true");
  tick.textContent = "✓";
  const word = document.createElement("span");
  word.className = "visually-hidden";
  word.textContent = TEXT.selected;
  mark.append(tick, word);
  mark.hidden = true;
  const slot = thumbnailBox();
  const row = document.createElement("div");
  row.className = "row";
  const buttons = BUTTONS.map(([kind, symbol]) => editorButton("", symbol, () => press(card, kind, symbol), false));
  row.append(...buttons);
  card.append(caption, mark, slot, row);
  card.shown = { entry: null, slot, box: slot, position: 0, count: 0, selected: false, moving: false, turn: null, caption, mark, buttons };
  return card;
}

// Brings `card` up to date for `entry`: output `position` (from 1) in a list
// of `count`, whether it is chosen and whether it is being dragged.
function showCard(card, entry, { position, count, selected, moving }) {
  const shown = card.shown;
  if (shown.entry !== entry) {
    entry.thumbnail ??= thumbnailBox();
    shown.box.replaceWith(entry.thumbnail);
    Object.assign(shown, { entry, box: entry.thumbnail, position: 0, turn: null });
  }
  if (shown.position !== position) {
    shown.caption.textContent = TEXT.caption(position, entry.index);
    BUTTONS.forEach(([, , name], i) => {
      const label = name(position);
      shown.buttons[i].setAttribute("aria-label", label);
      shown.buttons[i].title = label;
    });
    card.setAttribute("aria-posinset", String(position));
  }
  if (shown.position !== position || shown.count !== count) {
    const disabled = buttonsDisabled(position, count);
    BUTTONS.forEach(([kind], i) => {
      shown.buttons[i].disabled = disabled[kind];
    });
    card.setAttribute("aria-setsize", String(count));
  }
  if (shown.selected !== selected) {
    card.classList.toggle("is-selected", selected);
    shown.mark.hidden = !selected;
  }
  if (shown.moving !== moving) card.classList.toggle("is-moving", moving);
  // The thumbnail was drawn with the source's rotation; the user's turns are
  // shown by turning it.
  const turn = addedTurn(entry);
  if (shown.turn !== turn) entry.thumbnail.firstChild.style.transform = `rotate(${turn}deg)`;
  Object.assign(shown, { position, count, selected, moving, turn });
}

// Takes the page out of `card`, to be used for another: its thumbnail box
// leaves with it, the card keeping an empty one in its place.
function emptyCard(card) {
  const { shown } = card;
  if (shown.entry === null) return;
  shown.box.replaceWith(shown.slot);
  Object.assign(shown, { entry: null, box: shown.slot });
}

// The page `card` shows, or null.
const cardEntry = (card) => card.shown.entry;

// The card's page button of `symbol`, or else its first usable one.
function cardButton(card, symbol) {
  const { buttons } = card.shown;
  return buttons.find((button) => button.textContent === symbol && !button.disabled) ?? buttons.find((button) => !button.disabled) ?? null;
}

export { cardButton, cardEntry, editorButton, emptyCard, makeCard, showCard };
