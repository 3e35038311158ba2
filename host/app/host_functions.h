#pragma once
// The functions every page of the window can call.
#include <functional>
#include <string>

#include "clipboard/clipboard_export.h"
#include "core/failure.h"
#include "platform/browser_window.h"

namespace folvento {

// Hands an address the link rules accepted to whatever opens it outside the window.
using LinkOpener = std::function<Status(const std::string& url)>;

// kwaShareBegin(name), kwaShareChunk(base64), kwaShareCommit(), kwaShareCancel(),
// kwaCloseViewer() and kwaOpenLink(url), which refuses what the link rules
// refuse before `openLink` sees it. The window and exporter must outlive the
// window's run.
Status bindHostFunctions(platform::BrowserWindow& window, clipboard::ClipboardExport& exporter, LinkOpener openLink);

}  // namespace folvento
