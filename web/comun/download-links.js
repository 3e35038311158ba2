// Download links that a tool page offers (an a[download] holding a blob:
// address) leave through `transfer`, like every other file a page makes, so
// the Linux host's report of where it stored the file reaches the page's
// status line. Loaded as a module beside the page's own scripts, which may be
// classic scripts that cannot import it.
import { transfer } from "../device.js";

const TEXT = {
  failed: "No se pudo guardar el archivo.",
};

// The status line nearest the link: a page with several reports on the one
// beside the button the user pressed.
function statusLineOf(link) {
  for (let area = link.parentElement; area; area = area.parentElement) {
    const line = area.querySelector('[role="status"]');
    if (line) return line;
  }
  return null;
}

async function saveLinked(link) {
  // Read now: the page may clear its result, revoking the address, meanwhile.
  const name = link.download;
  const address = link.href;
  const statusLine = statusLineOf(link);
  try {
    const blob = await (await fetch(address)).blob();
    await transfer(blob, { name, action: "save", ...(statusLine ? { statusLine } : {}) });
  } catch (error) {
    if (statusLine) statusLine.textContent = error?.message || TEXT.failed;
  }
}

// Only a person's click or key: `transfer` saves through a link of its own,
// clicked from code, which must go its native way.
document.addEventListener("click", (event) => {
  if (!event.isTrusted || event.defaultPrevented || event.button !== 0) return;
  const link = event.target instanceof Element ? event.target.closest("a[download]") : null;
  if (!link || !link.href.startsWith("blob:")) return;
  event.preventDefault();
  saveLinked(link);
});
