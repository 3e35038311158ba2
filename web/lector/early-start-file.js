// The host's start file, asked for as soon as the page starts: its name, then
// its bytes, fetched while the engine and the rest of the page still load.
// This module imports nothing, so the request does not wait for them.

let started = null;

function fetchBytes(url, signal) {
  return fetch(url, { signal }).then(async (answer) => {
    if (!answer.ok) throw new Error(`The start file answered ${answer.status}.`);
    return new Uint8Array(await answer.arrayBuffer());
  });
}

// Resolves to { name, bytes } (bytes a promise of the file's Uint8Array), or
// to null when there is no start file, the host gave no answer, or a file the
// user chose or dropped came first (the signal aborted).
async function askHost(signal) {
  let name;
  try {
    const answer = await fetch(new URL("estado", document.baseURI));
    if (!answer.ok) return null;
    name = await answer.text();
  } catch {
    return null;
  }
  if (name === "" || signal.aborted) return null;
  const bytes = fetchBytes(new URL("documento", document.baseURI), signal);
  // Read by whoever takes the answer; unread bytes fail quietly.
  bytes.catch(() => {});
  return { name, bytes };
}

// Asks the host once, at the first call; every call gets the same answer.
function askForStartFile() {
  if (!started) {
    const giveUp = new AbortController();
    started = { giveUp, answer: askHost(giveUp.signal) };
  }
  return started.answer;
}

// A file the user chose or dropped replaces the start file: its bytes are
// not fetched, or no longer.
function giveUpStartFile() {
  started?.giveUp.abort();
}

export { askForStartFile, giveUpStartFile };
