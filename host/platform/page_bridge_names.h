#pragma once
// The names the host and the pages share: the events the host raises on a
// page and the functions it binds into every page. The pages' own copy is
// web/comun/host-bridge.js; the two change together.

namespace folvento::pageBridge {

// Raised on the page's window with a JSON detail.
inline constexpr const char* downloadEvent = "folvento-descarga";
inline constexpr const char* fileDroppedEvent = "folvento-archivo-soltado";

// Bound into every page before the first navigation.
inline constexpr const char* shareBegin = "kwaShareBegin";
inline constexpr const char* shareChunk = "kwaShareChunk";
inline constexpr const char* shareCommit = "kwaShareCommit";
inline constexpr const char* shareCancel = "kwaShareCancel";
inline constexpr const char* saveBegin = "kwaSaveBegin";
inline constexpr const char* saveChunk = "kwaSaveChunk";
inline constexpr const char* saveCommit = "kwaSaveCommit";
inline constexpr const char* saveCancel = "kwaSaveCancel";
inline constexpr const char* closeViewer = "kwaCloseViewer";
inline constexpr const char* openLink = "kwaOpenLink";

}  // namespace folvento::pageBridge
