#include "app/viewer_run.h"

#include <memory>
#include <optional>
#include <thread>

#include "app/dropped_file_forwarder.h"
#include "app/start_file.h"
#include "core/cleanup.h"
#include "core/close_request_queue.h"
#include "platform/browser_window.h"
#include "server/asset_server.h"
#include "server/loopback_listener.h"
#include "server/run_token.h"

namespace folvento {
namespace {

constexpr const char* windowFailureText =
    "No se pudo abrir la ventana. Comprueba que Microsoft Edge WebView2 Runtime esté instalado.";

platform::WindowSettings windowSettings(const std::filesystem::path& cacheFolder, const std::string& address) {
    return {
        .title = "Folvento PDF",
        .outerWidth = 1060,
        .outerHeight = 780,
        .userDataFolder = cacheFolder / "FolventoPDF" / "WebView2",
        .allowedOrigin = "http://" + address,
    };
}

}  // namespace

Status runViewer(const std::string& startPath, const ViewerHooks& hooks) {
    CleanupStack cleanups;

    // The start file is checked before any socket or window exists.
    FOLVENTO_ASSIGN_OR_RETURN(std::optional<ServedFile> startFile, openStartFile(startPath));
    cleanups.add([&] { startFile.reset(); });

    FOLVENTO_ASSIGN_OR_RETURN(server::LoopbackListener listener, server::LoopbackListener::open());
    cleanups.add([&] { listener.close(); });

    FOLVENTO_ASSIGN_OR_RETURN(std::string token, server::drawRunToken());
    const std::string urlPrefix = "/" + token + "/";
    const std::string address = listener.address();
    CloseRequestQueue closeRequests;
    auto droppedFiles = std::make_shared<server::DroppedFileSlot>();

    FOLVENTO_ASSIGN_OR_RETURN(std::unique_ptr<server::AssetServer> assetServer,
                              server::AssetServer::create(
                                  server::ServerConfig{
                                      .address = address,
                                      .urlPrefix = urlPrefix,
                                      .closeRequests = &closeRequests,
                                      .startFile = startFile,
                                      .droppedFiles = droppedFiles,
                                  },
                                  std::move(listener)));
    cleanups.add([&] { assetServer.reset(); });  // closes listener and connections
    assetServer->start();

    const std::string startUrl = "http://" + address + urlPrefix;
    FOLVENTO_ASSIGN_OR_RETURN(std::filesystem::path cacheFolder, platform::userCacheFolder());

    auto created = platform::createBrowserWindow(windowSettings(cacheFolder, address));
    if (!created) return fail(windowFailureText);
    std::unique_ptr<platform::BrowserWindow> window = std::move(*created);
    cleanups.add([&] { window.reset(); });

    std::thread closeWatcher([&] {
        if (closeRequests.waitForRequestOrDone()) window->requestClose();
    });
    cleanups.add([&] {
        closeRequests.raiseDone();
        closeWatcher.join();
    });

    DroppedFileForwarder dropForwarder(droppedFiles, [&](const std::string& event, const std::string& detail) {
        window->notifyPage(event, detail);
    });
    window->onFileDropped([&](const std::filesystem::path& path) { dropForwarder.forward(path); });

    auto bound = window->bind("kwaCloseViewer", 0, [&](const std::vector<std::string>&) -> Status {
        window->requestClose();
        return {};
    });
    if (!bound) {
        window->requestClose();
        return bound;
    }

    window->navigate(startUrl);
    if (hooks.startUrlReady) hooks.startUrlReady(startUrl);
    window->run();
    return {};
}

}  // namespace folvento
