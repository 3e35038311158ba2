#include "app/host_functions.h"

#include "platform/page_bridge_names.h"

namespace folvento {

Status bindHostFunctions(platform::BrowserWindow& window, clipboard::ClipboardExport& exporter) {
    using Arguments = std::vector<std::string>;
    FOLVENTO_TRY(window.bind(pageBridge::shareBegin, 1, [&](const Arguments& arguments) { return exporter.begin(arguments[0]); }));
    FOLVENTO_TRY(window.bind(pageBridge::shareChunk, 1, [&](const Arguments& arguments) { return exporter.appendChunk(arguments[0]); }));
    FOLVENTO_TRY(window.bind(pageBridge::shareCommit, 0, [&](const Arguments&) { return exporter.commit(window.nativeHandle()); }));
    FOLVENTO_TRY(window.bind(pageBridge::shareCancel, 0, [&](const Arguments&) -> Status {
        exporter.cancel();
        return {};
    }));
    FOLVENTO_TRY(window.bind(pageBridge::closeViewer, 0, [&](const Arguments&) -> Status {
        window.requestClose();  // processed by the message loop after this call returns
        return {};
    }));
    return {};
}

}  // namespace folvento
