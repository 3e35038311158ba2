// The reader's first step, a classic script the parser runs as it reaches
// it, ahead of the style sheets: module scripts wait for the whole document
// and then for the main thread, which the first layout holds for tens of
// milliseconds. It starts the PDF.js worker, whose 1.4 MB script is then
// fetched and compiled while the page loads, and asks the host for the start
// file ("estado", then its bytes, "documento"). The modules take both from
// `folventoEarlyStart` (comun/early-worker.js, lector/early-start-file.js).
"use strict";

(() => {
  const root = document.baseURI;

  const worker = new Worker(new URL("vendor/pdf-worker.min.js", root), { type: "module" });
  const started = { worker, failed: false };
  // Settles when the script has run (the worker's first message, its "ready")
  // or has failed to load.
  started.loaded = new Promise((resolve, reject) => {
    worker.addEventListener("message", () => resolve(), { once: true });
    worker.addEventListener(
      "error",
      () => {
        started.failed = true;
        reject(new Error("The PDF.js worker did not load."));
      },
      { once: true },
    );
  });
  started.loaded.catch(() => {});

  // { name, bytes } (bytes a promise of the file's Uint8Array), or null when
  // there is no start file, the host gave no answer, or a file the user chose
  // or dropped came first (the signal aborted).
  async function askHost(signal) {
    let name;
    try {
      const answer = await fetch(new URL("estado", root));
      if (!answer.ok) return null;
      name = await answer.text();
    } catch {
      return null;
    }
    if (name === "" || signal.aborted) return null;
    const bytes = fetch(new URL("documento", root), { signal }).then(async (answer) => {
      if (!answer.ok) throw new Error(`The start file answered ${answer.status}.`);
      return new Uint8Array(await answer.arrayBuffer());
    });
    // Read by whoever takes the answer; unread bytes fail quietly.
    bytes.catch(() => {});
    return { name, bytes };
  }

  const giveUp = new AbortController();
  globalThis.folventoEarlyStart = { worker: started, startFile: { giveUp, answer: askHost(giveUp.signal) } };
})();
