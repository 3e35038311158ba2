#pragma once
// Hands an address to the program the desktop opens such addresses with (the
// user's browser, or mail program for mailto:), outside the window, which
// never navigates away from its own pages.
#include <string>

#include "core/failure.h"

namespace folvento::platform {

inline constexpr const char* linkNotOpenedText = "No se pudo abrir el enlace en el navegador.";

// `url` is an address the host's link rules accepted; it reaches the desktop
// unchanged. Returns once the desktop has taken it, not when the browser shows it.
Status openInDefaultBrowser(const std::string& url);

}  // namespace folvento::platform
