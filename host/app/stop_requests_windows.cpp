/*
 * Turns console events and the end of standard input into close requests. The console handler
 * takes no context argument, so it finds the queue through an atomic pointer.
 */
#include <windows.h>

#include <atomic>
#include <thread>

#include "app/stop_requests.h"

namespace folvento {
namespace {

std::atomic<CloseRequestQueue*> consoleRequests{nullptr};

BOOL WINAPI onConsoleEvent(DWORD) {
    if (CloseRequestQueue* queue = consoleRequests.load()) queue->tryPut();
    // TRUE marks the event as handled, so Ctrl+C does not reach the default handler, which would
    // end the process.
    return TRUE;
}

}  // namespace

void prepareStopRequests() {}

void forwardStopRequests(CloseRequestQueue& closeRequests) {
    // Stored before the handler is installed, so its first event already finds the queue.
    consoleRequests.store(&closeRequests);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    std::thread([&closeRequests] {
        HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        char buffer[256];
        DWORD got = 0;
        while (input != nullptr && input != INVALID_HANDLE_VALUE && ::ReadFile(input, buffer, sizeof buffer, &got, nullptr) &&
               got > 0) {
        }
        closeRequests.tryPut();
    }).detach();
}

}  // namespace folvento
