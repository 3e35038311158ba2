/*
 * Turns a stop signal or the end of standard input into a close request, with one detached thread
 * waiting for each.
 */
#include <csignal>
#include <thread>
#include <unistd.h>

#include "app/stop_requests.h"

namespace folvento {
namespace {

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
    return signals;
}

}  // namespace

void prepareStopRequests() {
    const sigset_t signals = stopSignals();
    // Threads started later inherit this mask; sigwait needs the signals blocked, or their default
    // action could end the process first.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void forwardStopRequests(CloseRequestQueue& closeRequests) {
    std::thread([&closeRequests] {
        const sigset_t signals = stopSignals();
        int received = 0;
        sigwait(&signals, &received);
        closeRequests.tryPut();
    }).detach();
    std::thread([&closeRequests] {
        char buffer[256];
        // The input is discarded; zero (end of input) or an error ends the loop.
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
        closeRequests.tryPut();
    }).detach();
}

}  // namespace folvento
