// The host's start file, asked for by the page's first script (early-start.js)
// before any module ran.

const early = () => globalThis.folventoEarlyStart?.startFile;

// Resolves to { name, bytes } (bytes a promise of the file's Uint8Array), or
// to null when there is no start file, the host gave no answer, or a file the
// user chose or dropped came first. Every call gets the same answer.
function askForStartFile() {
  return early()?.answer ?? Promise.resolve(null);
}

// A file the user chose or dropped replaces the start file: its bytes are
// not fetched, or no longer.
function giveUpStartFile() {
  early()?.giveUp.abort();
}

export { askForStartFile, giveUpStartFile };
