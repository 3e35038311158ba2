// The organiser's thumbnails, drawn only for cards in or near the view, one
// at a time through the shared `render`. A card that leaves before its
// drawing is done has that drawing cancelled; drawn ones are kept, and only
// beyond a few hundred are the farthest released, to be drawn again if
// their card comes back.

import { cancelDrawing } from "../../comun/pdf-engine.js";
import { render } from "./editor-core.js";
import { thumbnailScale } from "./editor-rules.js";
import { createDrawingQueue, drawingRank } from "./organiser-rules.js";

// Two viewport heights above and below the view count as near.
const NEAR_VIEW_MARGIN = "200% 0px";
// A drawn thumbnail of 104 × 78 costs the renderer some 75 KB: about 30 MB.
const KEEP_DRAWN = 400;

// `rendered`: the PDF.js document. `isCurrent()`: whether its opening is
// still the page's. `positionOf(entry)` (from 0, undefined once removed) and
// `viewStart()` order the drawings; `onStart`, `onIdle` and `onFailure` as
// for the drawing queue.
function createThumbnails({ rendered, isCurrent, positionOf, viewStart, onStart, onIdle, onFailure }) {
  const entryOfBox = new WeakMap();
  // The drawing under way, so that a card leaving the view can call it off
  // while its page is still being fetched.
  let drawing = null;
  const canvasOf = (entry) => entry.thumbnail.firstChild;

  async function draw(entry) {
    const current = { entry, cancelled: false };
    drawing = current;
    try {
      const page = await rendered.getPage(entry.index + 1);
      try {
        // The card left the view, or another file was opened, meanwhile.
        if (current.cancelled || !isCurrent()) return false;
        const natural = page.getViewport({ scale: 1 });
        return (await render(page, canvasOf(entry), thumbnailScale(natural.width, natural.height))) !== null;
      } finally {
        page.cleanup();
      }
    } finally {
      drawing = null;
    }
  }

  const queue = createDrawingQueue({
    draw,
    cancel(entry) {
      if (drawing?.entry === entry) drawing.cancelled = true;
      cancelDrawing(canvasOf(entry));
    },
    release(entry) {
      const canvas = canvasOf(entry);
      canvas.width = 0;
      canvas.height = 0;
    },
    rank: (entry) => drawingRank(positionOf(entry), viewStart()),
    keep: KEEP_DRAWN,
    onStart,
    onIdle,
    onFailure,
  });

  const observer = new IntersectionObserver(
    (records) => {
      for (const { target, isIntersecting } of records) {
        const entry = entryOfBox.get(target);
        if (!entry) continue;
        if (isIntersecting) queue.want(entry);
        else queue.unwant(entry);
      }
      // Every card observed is reported once at first: when none of them is
      // near the view, the drawing is idle from the start.
      queue.check();
    },
    { rootMargin: NEAR_VIEW_MARGIN },
  );

  return {
    // A card for `entry` is in the list now.
    shown(entry) {
      entryOfBox.set(entry.thumbnail, entry);
      observer.observe(entry.thumbnail);
    },
    // Its card is gone: it is no longer wanted.
    hidden(entry) {
      observer.unobserve(entry.thumbnail);
      queue.unwant(entry);
    },
    stop() {
      observer.disconnect();
      queue.stop();
    },
  };
}

export { createThumbnails };
