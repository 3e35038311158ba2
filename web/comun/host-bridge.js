// The names the desktop host and the pages share, kept here only: the events
// the host raises on a page and the functions it binds into every page. The
// host's own copy of these names is host/platform/page_bridge_names.h.

import { hostFailure } from "./transfer-rules.js";

// Raised on `window` with a `detail` object.
const HOST_EVENTS = Object.freeze({
  // The host stored a download itself: { name, path } or { name, error }.
  download: "folvento-descarga",
  // A file dropped from outside the window, which the Linux view never hands
  // to the page: { name, size, url } or { name, error: true }.
  fileDropped: "folvento-archivo-soltado",
});

// Each returns a promise that resolves with null or rejects with the host's text.
const HOST_CALLS = Object.freeze({
  shareBegin: "kwaShareBegin",
  shareChunk: "kwaShareChunk",
  shareCommit: "kwaShareCommit",
  shareCancel: "kwaShareCancel",
  saveBegin: "kwaSaveBegin",
  saveChunk: "kwaSaveChunk",
  saveCommit: "kwaSaveCommit",
  saveCancel: "kwaSaveCancel",
  closeViewer: "kwaCloseViewer",
  openLink: "kwaOpenLink",
});

// True where the host has bound `name` (a browser without the host has none).
function hostOffers(name) {
  return typeof window[name] === "function";
}

async function callHost(name, ...args) {
  try {
    return await window[name](...args);
  } catch (reason) {
    throw hostFailure(reason);
  }
}

export { HOST_CALLS, HOST_EVENTS, callHost, hostOffers };
