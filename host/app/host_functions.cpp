/*
 * Connects the names a page can call to the clipboard exporter, the download stream, the window
 * and the link opener. Each handler passes its text on and returns the resulting Status, and the
 * first binding that fails ends the setup. Apart from the link opener, which is moved into its
 * handler, the handlers hold references to the caller's objects.
 */
#include "app/host_functions.h"

#include "app/link_rules.h"
#include "platform/page_bridge_names.h"

namespace folvento {

Status bindHostFunctions(platform::BrowserWindow& window, clipboard::ClipboardExport& exporter, DownloadStream& stream,
                         LinkOpener openLink) {
    using Arguments = std::vector<std::string>;
    // The number is how many arguments the handler reads: 1 where it uses arguments[0], 0 where it
    // ignores the list.
    FOLVENTO_TRY(window.bind(pageBridge::shareBegin, 1, [&](const Arguments& arguments) { return exporter.begin(arguments[0]); }));
    FOLVENTO_TRY(window.bind(pageBridge::shareChunk, 1, [&](const Arguments& arguments) { return exporter.appendChunk(arguments[0]); }));
    // The native handle is asked for at each commit, not once while binding.
    FOLVENTO_TRY(window.bind(pageBridge::shareCommit, 0, [&](const Arguments&) { return exporter.commit(window.nativeHandle()); }));
    FOLVENTO_TRY(window.bind(pageBridge::shareCancel, 0, [&](const Arguments&) -> Status {
        exporter.cancel();
        return {};
    }));
    FOLVENTO_TRY(window.bind(pageBridge::saveBegin, 1, [&](const Arguments& arguments) { return stream.begin(arguments[0]); }));
    FOLVENTO_TRY(window.bind(pageBridge::saveChunk, 1, [&](const Arguments& arguments) { return stream.appendChunk(arguments[0]); }));
    FOLVENTO_TRY(window.bind(pageBridge::saveCommit, 0, [&](const Arguments&) { return stream.commit(); }));
    FOLVENTO_TRY(window.bind(pageBridge::saveCancel, 0, [&](const Arguments&) -> Status {
        stream.cancel();
        return {};
    }));
    FOLVENTO_TRY(window.bind(pageBridge::closeViewer, 0, [&](const Arguments&) -> Status {
        window.requestClose();  // processed by the message loop after this call returns
        return {};
    }));
    // The window itself never follows the link: its navigation stays on its own origin.
    FOLVENTO_TRY(window.bind(pageBridge::openLink, 1, [openLink = std::move(openLink)](const Arguments& arguments) -> Status {
        // A refused address returns here with its error text, so openLink is not called for it.
        FOLVENTO_TRY(checkExternalLink(arguments[0]));
        return openLink(arguments[0]);
    }));
    return {};
}

}  // namespace folvento
