// The pointer on the organiser's cards: a click chooses pages (Shift for a
// run, Ctrl or ⌘ to add or remove one), a drag moves them. Dragging a chosen
// card moves every chosen page with it; dragging another moves that one. A
// marker shows where they will land, and the page scrolls while the pointer
// is held near the top of the view or above the sticky controls.

import { dropAt } from "./organiser-rules.js";

// Pixels the pointer travels before a press becomes a drag.
const DRAG_THRESHOLD = 6;
// The band at the view's edges that scrolls, and the fastest scroll a frame.
const SCROLL_EDGE = 64;
const SCROLL_STEP = 28;

// `list` and `workspace` (the marker's positioned box); `pages` (the list
// module: entryOf, geometry); `clicked(entry, { shift, toggle })`;
// `moving(entry)`: the entries a drag from it moves; `dragging(set|null)`: the
// drag began or ended; `dropped(entries, gap)`; `coveredBelow()`.
function wirePointer({ list, workspace, pages, clicked, moving, dragging, dropped, coveredBelow, signal }) {
  const marker = document.createElement("div");
  marker.className = "drop-marker";
  marker.hidden = true;
  workspace.append(marker);
  signal.addEventListener("abort", () => marker.remove());

  let press = null;
  let drag = null;
  let swallowClick = false;

  const cardOf = (target) => (target.closest("button") ? null : target.closest("#pages > li"));

  list.addEventListener(
    "pointerdown",
    (event) => {
      if (event.button !== 0 || event.pointerType === "touch") return;
      const card = cardOf(event.target);
      const entry = card && pages.entryOf(card);
      if (entry) press = { entry, pointerId: event.pointerId, startX: event.clientX, startY: event.clientY };
    },
    { signal },
  );

  addEventListener(
    "pointermove",
    (event) => {
      if (drag && event.pointerId === drag.pointerId) {
        drag.x = event.clientX;
        drag.y = event.clientY;
        showDrop();
        return;
      }
      if (!press || event.pointerId !== press.pointerId) return;
      if (Math.hypot(event.clientX - press.startX, event.clientY - press.startY) < DRAG_THRESHOLD) return;
      begin(event);
    },
    { signal },
  );

  addEventListener("pointerup", (event) => finish(event, true), { signal });
  addEventListener("pointercancel", (event) => finish(event, false), { signal });
  addEventListener(
    "keydown",
    (event) => {
      if (drag && event.key === "Escape") {
        event.preventDefault();
        end(false);
      }
    },
    { signal },
  );

  list.addEventListener(
    "click",
    (event) => {
      // The click that ends a drag is not a choice.
      if (swallowClick) {
        swallowClick = false;
        return;
      }
      const card = cardOf(event.target);
      const entry = card && pages.entryOf(card);
      if (entry) clicked(entry, { shift: event.shiftKey, toggle: event.ctrlKey || event.metaKey });
    },
    { signal },
  );

  function begin(event) {
    const entries = moving(press.entry);
    drag = { pointerId: press.pointerId, entries, x: event.clientX, y: event.clientY, gap: null, frame: 0 };
    press = null;
    list.setPointerCapture?.(drag.pointerId);
    list.classList.add("is-dragging");
    dragging(new Set(entries));
    showDrop();
    drag.frame = requestAnimationFrame(scrollNearEdges);
  }

  function finish(event, drop) {
    if (press && event.pointerId === press.pointerId) press = null;
    if (!drag || event.pointerId !== drag.pointerId) return;
    swallowClick = true;
    // A click only follows a release over the element the press began on.
    setTimeout(() => (swallowClick = false));
    end(drop);
  }

  function end(drop) {
    const { entries, gap, frame, pointerId } = drag;
    drag = null;
    cancelAnimationFrame(frame);
    if (list.hasPointerCapture?.(pointerId)) list.releasePointerCapture(pointerId);
    list.classList.remove("is-dragging");
    marker.hidden = true;
    dragging(null);
    if (drop && gap !== null) dropped(entries, gap);
  }

  // Where the pointer would drop the pages, and the marker there.
  function showDrop() {
    const { layout, origin } = pages.geometry();
    if (layout.count === 0) return;
    const target = dropAt(layout, drag.x - origin.left, drag.y - origin.top);
    drag.gap = target.gap;
    const column = target.position % layout.columns;
    const row = Math.floor(target.position / layout.columns);
    const edge = column * layout.pitchX + (target.after ? layout.cardWidth + layout.columnGap / 2 : -layout.columnGap / 2);
    const box = workspace.getBoundingClientRect();
    marker.style.left = `${origin.left - box.left + edge}px`;
    marker.style.top = `${origin.top - box.top + row * layout.pitchY}px`;
    marker.style.height = `${layout.cardHeight}px`;
    marker.hidden = false;
  }

  // Held near the top of the view or just above the sticky controls, the
  // pointer scrolls the page, faster the nearer the edge.
  function scrollNearEdges() {
    if (!drag) return;
    const bottom = innerHeight - coveredBelow();
    let step = 0;
    if (drag.y < SCROLL_EDGE) step = -SCROLL_STEP * (1 - Math.max(0, drag.y) / SCROLL_EDGE);
    else if (drag.y > bottom - SCROLL_EDGE) step = SCROLL_STEP * Math.min(1, (drag.y - (bottom - SCROLL_EDGE)) / SCROLL_EDGE);
    if (step !== 0) {
      scrollBy(0, Math.round(step));
      showDrop();
    }
    drag.frame = requestAnimationFrame(scrollNearEdges);
  }
}

export { wirePointer };
