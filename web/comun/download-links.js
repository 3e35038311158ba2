// A tool page's download link (an a[download] holding a blob: address) stays
// a link, so a browser without the host still saves it; a person's click on
// it leaves through `transfer`, like every other file a page makes, so the
// host's report of where it stored the file comes back the same way.
import { transfer } from "../device.js";

const TEXT = {
  failed: "No se pudo guardar el archivo.",
};

async function saveLinked(link, statusLine) {
  // Read now: the page may clear its result, revoking the address, meanwhile.
  const name = link.download;
  const address = link.href;
  try {
    const blob = await (await fetch(address)).blob();
    await transfer(blob, { name, action: "save", ...(statusLine ? { statusLine } : {}) });
  } catch (error) {
    // The host's refusals are Spanish; the browser's own errors (a fetch
    // that failed, say) are not, and give the page's own text.
    const hostsWords = error?.name === "Error" && error.message;
    if (statusLine) statusLine.textContent = hostsWords || TEXT.failed;
  }
}

// Sends a person's clicks on `link` through `transfer`, with the host's report
// on `statusLine`. Listeners the page added to the link before this one (the
// name following a field) run first. Only a person's click or key: `transfer`
// saves through a link of its own, clicked from code, which must go its
// native way, and a click the mobile save hook took is left to it.
function routeDownloadLink(link, { statusLine = null, signal } = {}) {
  link.addEventListener(
    "click",
    (event) => {
      if (!event.isTrusted || event.defaultPrevented || event.button !== 0) return;
      if (!link.href.startsWith("blob:")) return;
      event.preventDefault();
      saveLinked(link, statusLine);
    },
    { signal },
  );
}

export { routeDownloadLink };
