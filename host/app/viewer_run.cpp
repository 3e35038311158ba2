#include "app/viewer_run.h"

#include <memory>
#include <optional>
#include <thread>

#include "app/dropped_file_forwarder.h"
#include "app/host_functions.h"
#include "app/start_file.h"
#include "clipboard/clipboard_export.h"
#include "core/cleanup.h"
#include "core/close_request_queue.h"
#include "core/start_thread.h"
#include "platform/browser_window.h"
#include "platform/file_clipboard.h"
#include "server/asset_server.h"
#include "server/loopback_listener.h"
#include "server/run_token.h"

namespace folvento {
namespace {

// Everything the run acquires. Declared before the clean-up stack, so that
// the clean-up steps, which refer to these, run while they still exist.
struct ViewerResources {
    std::optional<ServedFile> startFile;
    std::optional<server::LoopbackListener> listener;
    CloseRequestQueue closeRequests;
    std::shared_ptr<server::DroppedFileSlot> droppedFiles = std::make_shared<server::DroppedFileSlot>();
    std::unique_ptr<server::AssetServer> assetServer;
    std::unique_ptr<platform::BrowserWindow> window;
    std::thread closeWatcher;
    std::unique_ptr<clipboard::ClipboardExport> exporter;
    std::unique_ptr<DroppedFileForwarder> dropForwarder;
};

platform::WindowSettings windowSettings(const std::filesystem::path& cacheFolder, const std::string& address,
                                        const ViewerHooks& hooks) {
    return {
        .title = "Folvento PDF",
        .outerWidth = 1060,
        .outerHeight = 780,
        .userDataFolder = cacheFolder / "FolventoPDF" / "WebView2",
        .allowedOrigin = "http://" + address,
        .printToFileForTests = hooks.printToFile,
        .pageEventSentForTests = hooks.pageEventSent,
    };
}

}  // namespace

Status runViewer(const std::string& startPath, const ViewerHooks& hooks) {
    ViewerResources held;
    CleanupStack cleanups;

    // The start file is checked before any socket or window exists.
    FOLVENTO_ASSIGN_OR_RETURN(held.startFile, openStartFile(startPath));
    cleanups.add([&] { held.startFile.reset(); });

    FOLVENTO_ASSIGN_OR_RETURN(held.listener, server::LoopbackListener::open());
    cleanups.add([&] { held.listener->close(); });

    FOLVENTO_ASSIGN_OR_RETURN(std::string token, server::drawRunToken());
    const std::string urlPrefix = "/" + token + "/";
    const std::string address = held.listener->address();

    server::ServerConfig config{
        .address = address,
        .urlPrefix = urlPrefix,
        .closeRequests = &held.closeRequests,
        .startFile = held.startFile,
        .droppedFiles = held.droppedFiles,
        .findAsset = assets::find,
        .limits = {},
    };
    FOLVENTO_ASSIGN_OR_RETURN(held.assetServer, server::AssetServer::create(std::move(config), std::move(*held.listener)));
    cleanups.add([&] { held.assetServer.reset(); });  // closes its listener and every connection
    // Once serving, its result is not looked at; but without its thread the
    // window would wait for pages that never come.
    FOLVENTO_TRY(held.assetServer->start());

    const std::string startUrl = "http://" + address + urlPrefix;
    FOLVENTO_ASSIGN_OR_RETURN(std::filesystem::path cacheFolder, platform::userCacheFolder());

    auto created = platform::createBrowserWindow(windowSettings(cacheFolder, address, hooks));
    if (!created) return fail(platform::windowUnavailableText());
    held.window = std::move(*created);
    cleanups.add([&] { held.window.reset(); });

    FOLVENTO_ASSIGN_OR_RETURN(held.closeWatcher, startThread([&] {
        if (held.closeRequests.waitForRequestOrDone()) held.window->requestClose();
    }));
    cleanups.add([&] {
        held.closeRequests.raiseDone();
        held.closeWatcher.join();
    });

    held.exporter = std::make_unique<clipboard::ClipboardExport>(platform::userCacheFolder, platform::putFileOnClipboard);
    cleanups.add([&] { held.exporter->cancel(); });

    held.dropForwarder = std::make_unique<DroppedFileForwarder>(
        held.droppedFiles, [&](const std::string& event, const std::string& detail) { held.window->notifyPage(event, detail); });
    held.window->onFileDropped([&](const std::filesystem::path& path) { held.dropForwarder->forward(path); });

    if (auto bound = bindHostFunctions(*held.window, *held.exporter); !bound) {
        held.window->requestClose();
        return bound;
    }

    held.window->navigate(startUrl);
    if (hooks.startUrlReady) hooks.startUrlReady(startUrl);
    held.window->run();
    return {};
}

}  // namespace folvento
