#pragma once
// Test builds only: the page's window.print() writes a PDF file instead of
// opening GTK's print dialog, which nothing would answer under a test display.
#include <webkit2/webkit2.h>

#include <filesystem>

#include "core/failure.h"

namespace folvento::platform::linux_gtk {

// Every print of `view` goes to `output` (replaced each time), on A4 sheets.
Status printToFile(WebKitWebView* view, const std::filesystem::path& output);

}  // namespace folvento::platform::linux_gtk
