// The organiser's list of cards. Only the rows in and near the view have
// cards, each placed by the script at its row and column of a grid of
// fixed-size cells, and the list is as high as all the rows: a list of
// thousands of pages lays out, scrolls and changes at the cost of a
// screenful. The cards keep output order in the document, so reading and
// Tab order follow the pages, and a focused card is never taken out and put
// back (that would drop the keyboard's focus): the others move around it.

import { cardEntry, emptyCard, makeCard, showCard } from "./organiser-card.js";
import { cardCorner, gridLayout, rowSpan, rowsInBand, spanCovers } from "./organiser-rules.js";

// Viewport heights above and below the view that must have cards: the
// thumbnails' margin, so a card is there when its drawing is wanted.
const NEAR_VIEW = 2;
// When the cards no longer reach that far, they are laid out again this far,
// so that scrolling changes them once a screenful or so, not every row.
const CARDS_AHEAD = 3;
// Until a card has been measured.
const FIRST_GUESS_HEIGHT = 220;

// `list`: the ol. `entries()`: the output list. `stateOf(entry)`: { selected,
// moving }. `press(entry, kind, symbol)`: a page button. `shown(entry)` and
// `hidden(entry)`: a card came or went. `coveredBelow()`: pixels at the
// bottom of the viewport hidden under the sticky controls.
function createPageList({ list, entries, stateOf, press, shown, hidden, coveredBelow, signal }) {
  const cards = new Map();
  // Cards out of the list, ready for other pages.
  const spare = [];
  const pressCard = (card, kind, symbol) => {
    const entry = cardEntry(card);
    if (entry) press(entry, kind, symbol);
  };
  let cardHeight = null;
  let layout = null;
  // The rows that have cards now.
  let band = null;
  let scheduled = 0;

  const measures = () => {
    const style = getComputedStyle(list);
    return {
      columnGap: parseFloat(style.columnGap) || 0,
      rowGap: parseFloat(style.rowGap) || 0,
      minWidth: parseFloat(style.getPropertyValue("--card-min-width")) || 200,
    };
  };
  let spacing = measures();

  // Style is written only when it changes: a write, even of the same value,
  // has the list laid out again.
  const written = new Map();
  function setStyle(property, value) {
    if (written.get(property) === value) return;
    written.set(property, value);
    list.style.setProperty(property, value);
  }

  function layoutNow() {
    layout = gridLayout({ width: list.clientWidth, cardHeight: cardHeight ?? FIRST_GUESS_HEIGHT, count: entries().length, ...spacing });
    setStyle("--card-width", `${layout.cardWidth}px`);
    setStyle("height", `${layout.height}px`);
    return layout;
  }

  // Puts `wanted` (cards in output order) into the list, the focused one
  // staying where it is.
  function place(wanted) {
    if (wanted.length === 0) return;
    const focused = wanted.findIndex((card) => card.contains(document.activeElement));
    const fixed = Math.max(0, focused);
    if (wanted[fixed].parentNode !== list) list.prepend(wanted[fixed]);
    for (let i = fixed - 1; i >= 0; i -= 1) {
      if (wanted[i].nextSibling !== wanted[i + 1]) list.insertBefore(wanted[i], wanted[i + 1]);
    }
    for (let i = fixed + 1; i < wanted.length; i += 1) {
      if (wanted[i - 1].nextSibling !== wanted[i]) list.insertBefore(wanted[i], wanted[i - 1].nextSibling);
    }
  }

  // Moves `card` to the cell of output `position` (from 0).
  function putInCell(card, position) {
    const { x, y } = cardCorner(layout, position);
    const transform = `translate(${x}px, ${y}px)`;
    if (card.cell !== transform) card.style.transform = card.cell = transform;
  }

  // The rows that need cards: those already shown while they still reach
  // far enough, else a wider band around the view.
  function rowsToShow(grid, previous) {
    const { top } = list.getBoundingClientRect();
    const around = (screens) => rowsInBand(grid, -top - innerHeight * screens, innerHeight - top + innerHeight * screens);
    const sameGrid = previous?.columns === grid.columns && previous?.pitchY === grid.pitchY;
    if (sameGrid && band !== null && spanCovers(band, around(NEAR_VIEW))) return rowSpan(grid, band.firstRow, band.lastRow);
    return around(CARDS_AHEAD);
  }

  // Cards for the rows near the view, each brought up to date.
  function render() {
    cancelAnimationFrame(scheduled);
    scheduled = 0;
    const all = entries();
    const previous = layout;
    band = rowsToShow(layoutNow(), previous);
    // Cards of pages that left the band go first, so theirs can be used again.
    const inBand = new Set(all.slice(band.from, band.to));
    for (const [entry, card] of cards) {
      if (inBand.has(entry)) continue;
      card.remove();
      cards.delete(entry);
      hidden(entry);
      emptyCard(card);
      spare.push(card);
    }
    const wanted = [];
    const arrived = [];
    for (let at = band.from; at < band.to; at += 1) {
      const entry = all[at];
      let card = cards.get(entry);
      if (!card) {
        card = spare.pop() ?? makeCard(pressCard);
        cards.set(entry, card);
        arrived.push(entry);
      }
      showCard(card, entry, { position: at + 1, count: all.length, ...stateOf(entry) });
      putInCell(card, at);
      wanted.push(card);
    }
    place(wanted);
    for (const entry of arrived) shown(entry);
    // Every card is as high as the first: once it is known, the rows are
    // counted again with it.
    if (cardHeight === null && wanted.length > 0) {
      cardHeight = wanted[0].offsetHeight;
      render();
    }
  }

  function schedule() {
    if (scheduled === 0) scheduled = requestAnimationFrame(render);
  }

  // Scrolls the page as little as needed for the card at output `position`
  // (from 0) to be in view above the sticky controls, then shows its row.
  function reveal(position) {
    const top = list.getBoundingClientRect().top + cardCorner(layout ?? layoutNow(), position).y;
    const bottom = top + layout.cardHeight;
    const visibleBottom = innerHeight - coveredBelow();
    if (top < 0) scrollBy(0, top);
    else if (bottom > visibleBottom) scrollBy(0, Math.min(top, bottom - visibleBottom));
    render();
  }

  // The first output position (from 0) whose row is in view.
  function viewStart() {
    const { top } = list.getBoundingClientRect();
    const { columns, pitchY } = layout ?? layoutNow();
    return Math.max(0, Math.floor(-top / pitchY)) * columns;
  }

  addEventListener("scroll", schedule, { passive: true, signal });
  addEventListener("resize", schedule, { signal });
  // The column width follows the list's width; the card height the fonts.
  let width = list.clientWidth;
  const resized = new ResizeObserver(() => {
    if (list.clientWidth === width) return;
    width = list.clientWidth;
    spacing = measures();
    cardHeight = null;
    schedule();
  });
  resized.observe(list);
  signal.addEventListener("abort", () => {
    cancelAnimationFrame(scheduled);
    resized.disconnect();
  });

  return {
    render,
    reveal,
    viewStart,
    // The card showing output `position` (from 0), if it has one now.
    cardAt: (position) => cards.get(entries()[position]) ?? null,
    entryOf: (card) => cardEntry(card),
    // The grid as laid out now, and its top left corner in the viewport.
    geometry: () => ({ layout: layout ?? layoutNow(), origin: list.getBoundingClientRect() }),
  };
}

export { createPageList };
