// The Windows browser view (Microsoft Edge WebView2) is not part of this
// build: its SDK does not come from the package sources these machines use.
// Until a WebView2 backend implements BrowserWindow here, the viewer ends
// with this text instead of opening a stand-in window.
#include "platform/browser_window.h"

namespace folvento::platform {

std::string windowUnavailableText() {
    return "No se pudo abrir la ventana. Esta compilación de Folvento PDF no incluye la vista web "
           "Microsoft Edge WebView2 que necesita la ventana.";
}

Result<std::unique_ptr<BrowserWindow>> createBrowserWindow(const WindowSettings&) {
    return fail(windowUnavailableText());
}

// A Windows session always has its desktop.
Status openDisplay() { return {}; }

// Handles are created not inheritable, and reg.exe is started with its three
// standard streams only, so there is nothing to mark here.
void keepDescriptorsFromHelpers() {}

}  // namespace folvento::platform
