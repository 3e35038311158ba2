// folvento-serve: the asset server without a window, for tests and
// benchmarks. Prints the start URL as its first line and serves until SIGTERM,
// the end of its standard input, or a close request from a page.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "app/serving.h"
#include "core/cleanup.h"
#include "core/close_request_queue.h"

namespace {

using namespace folvento;

Status serve(Serving& held, const std::string& startPath) {
    // Signals are taken by one thread only; blocked before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, signal);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CleanupStack cleanups;
    FOLVENTO_TRY(startServing(held, cleanups, startPath));
    CloseRequestQueue& closeRequests = held.closeRequests;

    std::cout << held.startUrl << std::endl;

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
    static Serving held;  // outlives the waiting threads
    auto outcome = serve(held, argc > 1 ? argv[1] : "");
    if (!outcome) {
        std::cerr << outcome.error().text() << std::endl;
        return 1;
    }
    std::fflush(stdout);
    std::_Exit(0);  // the waiting threads are still blocked
}
