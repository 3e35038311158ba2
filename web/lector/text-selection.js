// Mouse selection in a text layer of absolutely placed runs. Dragging past a
// run's end into empty space would let the browser carry the selection to
// the end of the layer; an empty block placed right after the run where the
// selection ends catches the pointer instead.

export function keepSelectionToRuns(layer) {
  const end = document.createElement("div");
  end.className = "end-of-content";
  let previous = null;

  const reset = () => {
    end.style.width = "";
    end.style.height = "";
    layer.append(end);
    layer.classList.remove("selecting");
  };

  layer.addEventListener("pointerdown", () => layer.classList.add("selecting"));
  document.addEventListener("pointerup", reset);
  document.addEventListener("selectionchange", () => {
    const selection = document.getSelection();
    if (selection.rangeCount === 0 || !selection.getRangeAt(0).intersectsNode(layer)) {
      previous = null;
      reset();
      return;
    }
    layer.classList.add("selecting");
    const range = selection.getRangeAt(0);
    // Which end moves: the start when the other end stayed where it was.
    const startMoves =
      previous !== null &&
      (range.compareBoundaryPoints(Range.END_TO_END, previous) === 0 ||
        range.compareBoundaryPoints(Range.START_TO_END, previous) === 0);
    let anchor = startMoves ? range.startContainer : range.endContainer;
    if (anchor.nodeType === Node.TEXT_NODE) anchor = anchor.parentNode;
    if (anchor !== layer && layer.contains(anchor) && anchor.parentElement) {
      end.style.width = layer.style.width;
      end.style.height = layer.style.height;
      anchor.parentElement.insertBefore(end, startMoves ? anchor : anchor.nextSibling);
    }
    previous = range.cloneRange();
  });
  return {
    // After the layer's runs were replaced: the block goes back at its end.
    restore: reset,
  };
}
