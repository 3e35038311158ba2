// Leaving a page while `unfinished()` says work would be lost asks first:
// the browser (or the window) puts its own question before going.
export function askBeforeLeaving(unfinished) {
  window.addEventListener("beforeunload", (event) => {
    if (!unfinished()) return;
    event.preventDefault();
    // Older engines ask only when a value is returned.
    event.returnValue = "";
  });
}
