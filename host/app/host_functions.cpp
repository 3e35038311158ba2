#include "app/host_functions.h"

namespace folvento {

Status bindHostFunctions(platform::BrowserWindow& window, clipboard::ClipboardExport& exporter) {
    using Arguments = std::vector<std::string>;
    FOLVENTO_TRY(window.bind("kwaShareBegin", 1, [&](const Arguments& arguments) { return exporter.begin(arguments[0]); }));
    FOLVENTO_TRY(window.bind("kwaShareChunk", 1, [&](const Arguments& arguments) { return exporter.appendChunk(arguments[0]); }));
    FOLVENTO_TRY(window.bind("kwaShareCommit", 0, [&](const Arguments&) { return exporter.commit(window.nativeHandle()); }));
    FOLVENTO_TRY(window.bind("kwaShareCancel", 0, [&](const Arguments&) -> Status {
        exporter.cancel();
        return {};
    }));
    FOLVENTO_TRY(window.bind("kwaCloseViewer", 0, [&](const Arguments&) -> Status {
        window.requestClose();  // processed by the message loop after this call returns
        return {};
    }));
    return {};
}

}  // namespace folvento
