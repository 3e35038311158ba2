// folvento-serve: the asset server without a window, for tests and
// benchmarks. Prints the start URL as its first line and serves until SIGTERM,
// the end of its standard input, or a close request from a page.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

#include "app/start_file.h"
#include "core/cleanup.h"
#include "core/close_request_queue.h"
#include "server/asset_server.h"
#include "server/loopback_listener.h"
#include "server/run_token.h"

namespace {

using namespace folvento;

// Declared before the clean-up stack, so the clean-up steps find them alive.
struct ServeResources {
    std::optional<ServedFile> startFile;
    std::optional<server::LoopbackListener> listener;
    CloseRequestQueue closeRequests;
    std::unique_ptr<server::AssetServer> assetServer;
};

Status serve(ServeResources& held, const std::string& startPath) {
    CleanupStack cleanups;
    FOLVENTO_ASSIGN_OR_RETURN(held.startFile, openStartFile(startPath));
    cleanups.add([&] { held.startFile.reset(); });
    FOLVENTO_ASSIGN_OR_RETURN(held.listener, server::LoopbackListener::open());
    cleanups.add([&] { held.listener->close(); });
    FOLVENTO_ASSIGN_OR_RETURN(std::string token, server::drawRunToken());
    const std::string address = held.listener->address();
    CloseRequestQueue& closeRequests = held.closeRequests;

    // Signals are taken by one thread only; blocked before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, signal);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    FOLVENTO_ASSIGN_OR_RETURN(held.assetServer,
                              server::AssetServer::create(
                                  server::ServerConfig{
                                      .address = address,
                                      .urlPrefix = "/" + token + "/",
                                      .closeRequests = &closeRequests,
                                      .startFile = held.startFile,
                                      .droppedFiles = std::make_shared<server::DroppedFileSlot>(),
                                      .findAsset = assets::find,
                                      .limits = {},
                                  },
                                  std::move(*held.listener)));
    cleanups.add([&] { held.assetServer.reset(); });
    FOLVENTO_TRY(held.assetServer->start());

    std::cout << "http://" << address << "/" << token << "/" << std::endl;

    // These threads block for the life of the process; exiting ends them.
    std::thread([&closeRequests, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        closeRequests.tryPut();
    }).detach();
    std::thread([&closeRequests] {
        char buffer[256];
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
        closeRequests.tryPut();
    }).detach();

    closeRequests.waitForRequestOrDone();
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    static ServeResources held;  // outlives the waiting threads
    auto outcome = serve(held, argc > 1 ? argv[1] : "");
    if (!outcome) {
        std::cerr << outcome.error().text() << std::endl;
        return 1;
    }
    std::fflush(stdout);
    std::_Exit(0);  // the waiting threads are still blocked
}
