#pragma once
// The functions every page of the window can call.
#include "clipboard/clipboard_export.h"
#include "core/failure.h"
#include "platform/browser_window.h"

namespace folvento {

// kwaShareBegin(name), kwaShareChunk(base64), kwaShareCommit(), kwaShareCancel()
// and kwaCloseViewer(). The window and exporter must outlive the window's run.
Status bindHostFunctions(platform::BrowserWindow& window, clipboard::ClipboardExport& exporter);

}  // namespace folvento
