#pragma once
// Which addresses a page may have the desktop open outside the window: web
// pages and mail, nothing that runs, reads local files or starts another program.
#include <cstddef>
#include <string_view>

#include "core/failure.h"

namespace folvento {

inline constexpr std::size_t maxLinkBytes = 4096;

inline constexpr const char* linkSchemeRefusedText = "Solo se pueden abrir enlaces http, https o mailto.";
inline constexpr const char* linkMalformedText = "La dirección del enlace no es válida.";

// Accepts an absolute http:, https: or mailto: address (scheme in any letter
// case) of at most maxLinkBytes, written only with characters a URL carries
// unescaped, every "%" starting an escape, and http(s) naming a host.
Status checkExternalLink(std::string_view address);

}  // namespace folvento
