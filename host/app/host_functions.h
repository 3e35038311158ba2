#pragma once
// The functions every page of the window can call.
#include <functional>
#include <string>

#include "app/download_stream.h"
#include "clipboard/clipboard_export.h"
#include "core/failure.h"
#include "platform/browser_window.h"

namespace folvento {

// Hands an address the link rules accepted to whatever opens it outside the window.
using LinkOpener = std::function<Status(const std::string& url)>;

// kwaShareBegin(name), kwaShareChunk(base64), kwaShareCommit(), kwaShareCancel(),
// the same four as kwaSave… for a file streamed into the download folder,
// kwaCloseViewer() and kwaOpenLink(url), which refuses what the link rules
// refuse before `openLink` sees it. The window, exporter and stream must
// outlive the window's run.
Status bindHostFunctions(platform::BrowserWindow& window, clipboard::ClipboardExport& exporter, DownloadStream& stream,
                         LinkOpener openLink);

}  // namespace folvento
